#include "game/PlayerFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char *const DataFolders[] = {"skin", "sound"};
const char *const LockName = ".lock";
// Where earlier versions recorded the checksum of each copy they made.
const char *const RecordName = ".installed-data";
// The default files are small: a larger file in their place is the player's own.
constexpr qint64 ReadLimit = 16 << 20;
// What marks the temporary name of a link this program makes: ".1.bmp.sdvigunki-link-" and a
// random number.
const char *const TemporaryMark = ".sdvigunki-link-";

QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return Fd; }
    bool isOpen() const { return Fd >= 0; }

private:
    int Fd;
};

// The whole of a regular file at name in the folder dirFd, never through a link and never
// waiting on a pipe; nothing when there is no such file or it is larger than ReadLimit.
std::optional<QByteArray> ReadRegularFile(int dirFd, const QByteArray &name)
{
    const Descriptor fd(
        ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > ReadLimit)
        return std::nullopt;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QByteArray content = file.read(ReadLimit + 1);
    if (file.error() != QFileDevice::NoError || content.size() > ReadLimit)
        return std::nullopt;
    return content;
}

// The checksums in .installed-data, by the name of the file in the folder ("skin/1.bmp").
QHash<QByteArray, QByteArray> ReadRecord(int folderFd)
{
    QHash<QByteArray, QByteArray> sums;
    const std::optional<QByteArray> record = ReadRegularFile(folderFd, RecordName);
    if (!record)
        return sums;
    for (const QByteArray &line : record->split('\n')) {
        // sha256sum's form: 64 hexadecimal digits, two spaces, the name.
        if (line.size() > 66 && line.mid(64, 2) == "  ")
            sums.insert(line.mid(66), line.left(64).toLower());
    }
    return sums;
}

// Whether a file found in place of a default one is an earlier version's copy the player never
// changed.
bool UnchangedCopy(const QByteArray &copy, const QByteArray &installed,
                   const QByteArray &recordedSum)
{
    if (copy == installed || installed.startsWith(copy))
        return true;
    return !recordedSum.isEmpty() &&
           QCryptographicHash::hash(copy, QCryptographicHash::Sha256).toHex() == recordedSum;
}

// Whether target is the link this program makes for the default file name ("skin/1.bmp"),
// into the data folder of any installation.
bool OurLink(const QString &target, const QString &name)
{
    return target.startsWith(u'/') && target.endsWith(QStringLiteral("/share/sdvigunki/") + name);
}

// Puts a link to target in place of what is at name in the folder dirFd, in one step: the link
// is made under a new unique name and renamed over it.
bool ReplaceByLink(int dirFd, const QByteArray &name, const QByteArray &target)
{
    for (int attempt = 0;; ++attempt) {
        const QByteArray temp = '.' + name + TemporaryMark +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (::symlinkat(target.constData(), dirFd, temp.constData()) != 0) {
            if (errno == EEXIST && attempt < 10)
                continue;
            return false;
        }
        if (::renameat(dirFd, temp.constData(), dirFd, name.constData()) == 0)
            return true;
        const int renameError = errno;
        ::unlinkat(dirFd, temp.constData(), 0);
        errno = renameError;
        return false;
    }
}

// Whether the entry name of the folder dirFd is a temporary link that a start killed before it
// renamed it left: a link at a name with our mark, or at the name earlier versions gave theirs
// (".1.bmp.", a hexadecimal number, ".new") leading to an installation's file.
bool LeftTemporaryLink(int dirFd, const QByteArray &name)
{
    static const QRegularExpression ours(QStringLiteral("^\\.(.+)\\.sdvigunki-link-[0-9a-f]+$"));
    static const QRegularExpression earlier(QStringLiteral("^\\.(.+)\\.[0-9a-f]+\\.new$"));
    const QString shown = QFile::decodeName(name);
    const bool marked = ours.match(shown).hasMatch();
    const QRegularExpressionMatch old = earlier.match(shown);
    struct stat status;
    if ((!marked && !old.hasMatch()) ||
        ::fstatat(dirFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(status.st_mode))
        return false;
    if (marked)
        return true;
    char buffer[4096];
    const ssize_t size = ::readlinkat(dirFd, name.constData(), buffer, sizeof buffer);
    const QString target = QFile::decodeName(QByteArray(buffer, size > 0 ? size : 0));
    return target.startsWith(u'/') && target.contains(QStringLiteral("/share/sdvigunki/")) &&
           target.endsWith(u'/' + old.captured(1));
}

// Makes the folder path with the folders on its way, taking its name as the bytes it is.
bool MakeFolders(const QByteArray &path)
{
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end < 0)
            break;
    }
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

class Preparation
{
public:
    Preparation(const QString &dataFolder, const QByteArray &folder,
                std::chrono::milliseconds lockWait)
        : DataFolder(dataFolder), FolderName(folder), Folder(QFile::decodeName(folder)),
          LockWait(lockWait)
    {
    }

    QStringList Run()
    {
        if (!MakeFolders(FolderName))
            return {QStringLiteral("could not make the folder %1").arg(Folder)};
        // The folder itself may be a link of the player's; what is inside it is looked at
        // without following any.
        const Descriptor folderFd(
            ::open(FolderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folderFd.isOpen())
            return {QStringLiteral("could not open the folder %1: %2").arg(Folder, Reason())};
        const QString lockPath = Folder + u'/' + QLatin1String(LockName);
        // Only the player may open it, since whoever can read it can hold its lock.
        const Descriptor lock(::openat(folderFd.get(), LockName,
                                       O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                       0600));
        if (!lock.isOpen())
            return {QStringLiteral("could not lock %1 (%2), so the folder was not prepared")
                        .arg(lockPath, Reason())};
        struct stat status;
        if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
            return {QStringLiteral("could not lock %1 (not a regular file), so the folder was "
                                   "not prepared")
                        .arg(lockPath)};
        // Earlier versions let others read it.
        if ((status.st_mode & 077) != 0 && status.st_uid == ::geteuid())
            ::fchmod(lock.get(), 0600);
        // The kernel drops the lock when its holder ends in any way, so a launch killed here
        // keeps no other waiting. A holder that does not end (another start stopped with
        // Ctrl+Z, another user) keeps this one waiting only so long: the game then starts with
        // what is there.
        QDeadlineTimer deadline(LockWait);
        while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK && !deadline.hasExpired()) {
                QThread::msleep(20);
                continue;
            }
            if (errno == EWOULDBLOCK)
                return {QStringLiteral("could not lock %1 within %2 seconds (another start "
                                       "holds it), so the folder was not prepared")
                            .arg(lockPath)
                            .arg(std::chrono::duration<double>(LockWait).count())};
            if (errno != EINTR)
                return {QStringLiteral("could not lock %1 (%2), so the folder was not prepared")
                            .arg(lockPath, Reason())};
        }

        Record = ReadRecord(folderFd.get());
        for (const char *subfolder : DataFolders)
            PrepareSubfolder(folderFd.get(), subfolder);
        // Once every copy it listed is a link or the player's, the record has served.
        if (!Record.isEmpty() && Failures.isEmpty() && ::unlinkat(folderFd.get(), RecordName, 0))
            Failures << QStringLiteral("could not remove %1/%2: %3")
                            .arg(Folder, QLatin1String(RecordName), Reason());
        return Failures;
    }

private:
    const QString DataFolder;
    const QByteArray FolderName; // as the system names it
    const QString Folder;        // as the messages show it
    const std::chrono::milliseconds LockWait;
    QHash<QByteArray, QByteArray> Record;
    QStringList Failures;

    void PrepareSubfolder(int folderFd, const char *subfolder)
    {
        const QString path = Folder + u'/' + QLatin1String(subfolder);
        if (::mkdirat(folderFd, subfolder, 0777) != 0 && errno != EEXIST) {
            Failures << QStringLiteral("could not make the folder %1: %2").arg(path, Reason());
            return;
        }
        struct stat status;
        if (::fstatat(folderFd, subfolder, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            return; // the player's own, wherever it leads
        const Descriptor dirFd(
            ::openat(folderFd, subfolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dirFd.isOpen()) {
            Failures << QStringLiteral("could not open the folder %1: %2").arg(path, Reason());
            return;
        }
        RemoveLeftLinks(dirFd.get(), path);
        const QDir installed(DataFolder + u'/' + QLatin1String(subfolder));
        for (const QFileInfo &file : installed.entryInfoList(QDir::Files, QDir::Name))
            PrepareFile(dirFd.get(), QLatin1String(subfolder) + u'/' + file.fileName(),
                        file.absoluteFilePath());
    }

    // Removes the temporary links that starts killed while they made them left in the folder
    // dirFd, at path.
    void RemoveLeftLinks(int dirFd, const QString &path)
    {
        QList<QByteArray> left;
        if (DIR *dir = ::fdopendir(::dup(dirFd))) {
            while (const dirent *entry = ::readdir(dir)) {
                if (LeftTemporaryLink(dirFd, entry->d_name))
                    left << entry->d_name;
            }
            ::closedir(dir);
        }
        for (const QByteArray &name : left) {
            if (::unlinkat(dirFd, name.constData(), 0) != 0 && errno != ENOENT)
                Failures << QStringLiteral("could not remove %1/%2: %3")
                                .arg(path, QFile::decodeName(name), Reason());
        }
    }

    // Makes the file name ("skin/1.bmp") of the folder dirFd a link to the installed file,
    // unless the player has put something of their own there.
    void PrepareFile(int dirFd, const QString &name, const QString &installedFile)
    {
        const QByteArray base = QFile::encodeName(QFileInfo(name).fileName());
        const QByteArray target = QFile::encodeName(installedFile);
        struct stat status;
        bool made = false;
        if (::fstatat(dirFd, base.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                Failures
                    << QStringLiteral("could not look at %1/%2: %3").arg(Folder, name, Reason());
                return;
            }
            // Nothing there yet: the link made in one step never replaces what may have come
            // meanwhile.
            made = ::symlinkat(target.constData(), dirFd, base.constData()) == 0 || errno == EEXIST;
        } else if (S_ISLNK(status.st_mode)) {
            char buffer[4096];
            const ssize_t size = ::readlinkat(dirFd, base.constData(), buffer, sizeof buffer);
            const QByteArray current(buffer, size > 0 ? size : 0);
            // A link to another installation's file that is still there may be the player's
            // choice, or that installation's own start: it stays, so that two installations
            // never rewrite each other's links.
            if (current == target || !OurLink(QFile::decodeName(current), name) ||
                ::fstatat(dirFd, base.constData(), &status, 0) == 0 ||
                (errno != ENOENT && errno != ENOTDIR))
                return;
            made = ReplaceByLink(dirFd, base, target); // a removed installation's
        } else if (S_ISREG(status.st_mode)) {
            const std::optional<QByteArray> copy = ReadRegularFile(dirFd, base);
            QFile installed(installedFile);
            if (!copy || !installed.open(QIODevice::ReadOnly))
                return;
            if (!UnchangedCopy(*copy, installed.read(ReadLimit + 1),
                               Record.value(QFile::encodeName(name))))
                return;
            made = ReplaceByLink(dirFd, base, target);
        } else {
            return; // a folder or anything else of the player's
        }
        if (!made)
            Failures << QStringLiteral("could not link %1/%2 to %3: %4")
                            .arg(Folder, name, installedFile, Reason());
    }
};

} // namespace

QString InstalledDataFolder(const QString &programFile)
{
    const QString program = QFileInfo(programFile).canonicalFilePath();
    const QString tail = QStringLiteral("/lib/sdvigunki/sdvigunki");
    if (!program.endsWith(tail))
        return {};
    const QFileInfo data(program.chopped(tail.size()) + QStringLiteral("/share/sdvigunki"));
    return data.isDir() ? data.canonicalFilePath() : QString();
}

QString BuildTreeConfigFolder(const QString &programFile)
{
    const QString folder = QFileInfo(QFileInfo(programFile).canonicalFilePath()).path();
    if (!QFileInfo::exists(folder + QStringLiteral("/CMakeCache.txt")))
        return {};
    return folder + QStringLiteral("/config");
}

QByteArray PlayerFolderPath()
{
    // Taken as bytes: a name that is not valid UTF-8 (a KOI8-R folder) must stay the same name.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.startsWith('/'))
        return dataHome + "/sdvigunki";
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QByteArray("/") : home) + "/.local/share/sdvigunki";
}

bool InPlayerFolder()
{
    struct stat current, folder;
    return ::stat(".", &current) == 0 && ::stat(PlayerFolderPath().constData(), &folder) == 0 &&
           current.st_dev == folder.st_dev && current.st_ino == folder.st_ino;
}

QStringList PreparePlayerFolder(const QString &dataFolder, const QByteArray &folder,
                                std::chrono::milliseconds lockWait)
{
    return Preparation(dataFolder, folder, lockWait).Run();
}

bool EnterPlayerFolder()
{
    const QString dataFolder = InstalledDataFolder(QStringLiteral("/proc/self/exe"));
    if (dataFolder.isEmpty())
        return true;
    const QByteArray folder = PlayerFolderPath();
    for (const QString &failure : PreparePlayerFolder(dataFolder, folder))
        std::fprintf(stderr, "sdvigunki: %s\n", failure.toLocal8Bit().constData());
    if (::chdir(folder.constData()) != 0) {
        std::fprintf(stderr, "sdvigunki: could not start in %s: %s\n", folder.constData(),
                     std::strerror(errno));
        return false;
    }
    return true;
}
