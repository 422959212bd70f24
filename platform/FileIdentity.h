#pragma once

#include <QString>
#include <optional>
#include <sys/stat.h>

// What tells one state of a file from another: the same file (device and inode), of the same
// size, last modified at the same moment. A file replaced, rewritten or touched has another.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    time_t ModifiedSeconds = 0;
    long ModifiedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity IdentityOf(const struct stat &status);

// The identity of the file that fileName names now, links followed; none when nothing is there.
std::optional<FileIdentity> IdentityOf(const QString &fileName);
