#include "platform/FileIdentity.h"

#include <QFile>

FileIdentity IdentityOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec};
}

std::optional<FileIdentity> IdentityOf(const QString &fileName)
{
    struct stat status;
    // Any failure of stat, such as a denied folder, also gives none.
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}
