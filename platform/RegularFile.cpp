#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Reads errno, so it must run straight after the failed call, before another call such as close
// can change it.
RegularFileOpen::Result Failure()
{
    return errno == ENOENT || errno == ENOTDIR ? RegularFileOpen::Missing
                                               : RegularFileOpen::Unreadable;
}

} // namespace

RegularFileOpen OpenRegularFile(QFile &file, const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status;
    if (::stat(name.constData(), &status) != 0)
        return {Failure(), {}};
    if (!S_ISREG(status.st_mode))
        return {RegularFileOpen::NotRegular, {}};
    // The file may have been replaced since: the open must not block, and fstat says what was
    // really opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {Failure(), {}};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return {RegularFileOpen::Unreadable, {}};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {RegularFileOpen::NotRegular, {}};
    }
    // On success the QFile owns fd and closes it; until then each early return must close it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {RegularFileOpen::Unreadable, {}};
    }
    // status was refilled by fstat, so the identity is the opened file's, even if the name was
    // replaced after stat.
    return {RegularFileOpen::Opened, IdentityOf(status)};
}
