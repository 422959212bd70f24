#pragma once

#include <QString>
#include <functional>

struct HiveKey;
class RegistryChange;

// The registry accessor: a short-lived object through which one handler opens a key under
// HKEY_LOCAL_MACHINE, reads or writes its values and closes it again.
//
// The keys live in one hive file, $XDG_CONFIG_HOME/sdvigunki/registry.reg, in the text syntax of
// registry export files (HiveText), read and saved by HiveFile: every operation sees the file as
// it is now, every write is a read-modify-write of it under the writers' lock, saved atomically.
// Besides the failures named below, an operation fails as HiveFile does: a file that is not a
// regular file, too large, damaged or in use by another copy. DeleteKey moves a damaged file
// aside to registry.reg.damaged.
class TRegistry
{
public:
    TRegistry() = default;
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // Key paths are relative to HKEY_LOCAL_MACHINE, with "\" between the names, such as
    // "Software\Brelkon". Opening with canCreate creates the key and any missing key above it.
    // Returns whether the key is open afterwards: not for a name that cannot be a key's, a key
    // that is not there, or one whose creation the system refused to save; the reads and writes
    // after it then behave as they do without an open key. A file that cannot be used fails as for
    // every operation. After either no key is open.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();

    // Value names compare without regard to ASCII case.
    bool ValueExists(const QString &name) const;
    // A missing value, an empty one or no open key reads as "". REG_SZ and REG_EXPAND_SZ give
    // their text up to the first zero byte; any other type fails with "Invalid data type for '%s'".
    QString ReadString(const QString &name) const;
    // A REG_DWORD gives its signed number; a missing value, no open key or data longer than four
    // bytes fails with "Failed to get data for '%s'", another type with "Invalid data type for
    // '%s'".
    int ReadInteger(const QString &name) const;
    // Creates or replaces the value, whatever type it had; fails with "Failed to set data for '%s'"
    // when there is no open key or the hive cannot be saved, with why in its details when a save
    // (this one, or the open that was to create the key) was refused.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);

    // Several values that belong together, as one change: change reads and writes the open key
    // as it is now, under the writers' lock, and what it wrote is saved once, all of it or none.
    // A failure raised inside change saves nothing; a save that fails raises "Failed to set data
    // for '%s'" naming the first value written.
    void Change(const std::function<void(RegistryChange &)> &change);

    // Opens the key, creating it and any missing key above it, and makes change on it: the
    // creation and what change writes are one save, as Change makes them. Seeding uses it, so
    // that a large file without the key is saved once.
    void OpenKeyAndChange(const QString &key, const std::function<void(RegistryChange &)> &change);

    // Deletes the key with all its values and subkeys. Reports whether it was deleted: false when
    // there was no such key, as there is none without a settings folder. A deletion the system
    // refuses (a folder that may not be written, a full disk) fails with "Settings file %s could
    // not be cleared; it was left as it was".
    bool DeleteKey(const QString &key);

    // The hive file: $XDG_CONFIG_HOME/sdvigunki/registry.reg, or ~/.config/sdvigunki/registry.reg
    // when that variable is unset or not an absolute path. Fails when neither gives a folder.
    static QString HivePath();
    // Makes HivePath use folder in place of ~/.config: a build tree's own, so that its runs
    // leave the player's settings alone. Set once, before the first use.
    static void UseConfigFolder(const QString &folder);

private:
    QString OpenPath;  // the open key's path, empty while none is open
    QString NotOpened; // why the last open could not create its key, when it could not
};

// The open key's values during one TRegistry::Change; reads and writes behave as TRegistry's.
class RegistryChange
{
public:
    bool ValueExists(const QString &name) const;
    QString ReadString(const QString &name) const;
    int ReadInteger(const QString &name) const;
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);

private:
    friend class TRegistry;
    explicit RegistryChange(HiveKey *key, const QString &notOpened = QString())
        : Key(key), NotOpened(notOpened)
    {
    }
    void Wrote(const QString &name);

    HiveKey *Key; // null when the key is gone or none is open
    QString NotOpened;
    bool Written = false;
    QString FirstWritten;
};
