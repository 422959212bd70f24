#pragma once

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens fileName for reading only if it is a regular file. A pipe, device or socket fails at
// once: the open does not wait for a writer, and nothing is read from a device that never ends.
// False when the file cannot be opened or is no regular file.
inline bool OpenRegularFile(QFile &file, const QString &fileName)
{
    struct stat status;
    const QByteArray name = QFile::encodeName(fileName);
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The file may have been replaced since: the open must not block, and fstat says what was
    // really opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
