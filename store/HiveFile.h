#pragma once

#include "store/HiveText.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// A save that the system refused (no folder, no right to write, a full disk). It never leaves the
// store: the registry accessor catches it and tells it as the operation that failed says (a key
// not opened, or an EPlatformError in that operation's words). Every other failure of the hive
// file is an EPlatformError with a text for the player.
class HiveNotSaved : public std::runtime_error
{
public:
    explicit HiveNotSaved(const QString &why)
        : std::runtime_error("The settings file could not be saved"), Why(why)
    {
    }
    // What could not be done, naming the file in the way, why, and what the player can do.
    QString why() const { return Why; }

private:
    QString Why;
};

// The hive file: its text read from a regular file of at most MaxHiveSize bytes, a parsed copy
// kept while the file stays the same, and changes made under the writers' lock and saved
// atomically.
//
// A save keeps what the old file had (owner and group, mode, ACL, extended attributes) or is
// not made; an owner or group the system does not let the player give stays the player's, with
// the group's rights dropped where the group changes. With the hive a symbolic link, the link
// stays and the file it leads to is replaced. A kept parse is compared with the file before it is
// trusted while the file's times are within a tick of the moment it was read.
//
// Failures: "Settings file %s is not a regular file", "... cannot be read", "... is too large",
// "... is damaged at line %d", "... is in use by another copy of the game", "... would be too
// large" (a save past the limits), each as an EPlatformError; HiveNotSaved when the system
// refuses a save.
class HiveFile
{
public:
    explicit HiveFile(const QString &path) : Path(path) {}

    // The hive as it is now, to read. A missing file is empty.
    std::shared_ptr<Hive> Read() const;

    // One read-modify-write of the hive as it is now, under the writers' lock: change reports
    // whether it made anything to save. A failure inside change saves nothing. With putAside, a
    // file that is no usable hive (damaged, too large, not a regular file) is moved aside to
    // registry.reg.damaged instead; one that cannot be read stays where it is. Returns whether
    // the file was saved or moved.
    bool Change(const std::function<bool(Hive &)> &change, bool putAside = false) const;

    // The temporary files a save makes beside the hive are named so: the hive's name, this
    // marker, and six random letters and digits.
    static const QString TemporaryMarker;

private:
    QString Path;
};
