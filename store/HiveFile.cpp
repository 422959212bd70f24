#include "HiveFile.h"

#include "PlatformError.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const QString HiveFile::TemporaryMarker = QStringLiteral(".sdvigunki-save-");

namespace
{

// How long a write waits for another copy of the game to finish its own.
constexpr std::chrono::seconds LockWait{5};
// How often the lock is tried again meanwhile.
constexpr std::chrono::milliseconds LockRetry{5};

[[noreturn]] void ThrowDamaged(const QString &path, int line)
{
    throw EPlatformError(
        QStringLiteral("Settings file %1 is damaged at line %2").arg(path).arg(line));
}

[[noreturn]] void ThrowTooLarge(const QString &path)
{
    throw EPlatformError(QStringLiteral("Settings file %1 is too large").arg(path));
}

[[noreturn]] void ThrowInUse(const QString &path)
{
    throw EPlatformError(
        QStringLiteral("Settings file %1 is in use by another copy of the game").arg(path));
}

// The hive file opened for reading as it is now. Opening never waits on a pipe, and anything
// but a regular file of at most MaxHiveSize bytes is refused before a byte of it is read.
class OpenedHive
{
public:
    explicit OpenedHive(const QString &path) : Path(path)
    {
        const RegularFileOpen opened = OpenRegularFile(File, path);
        if (opened.Outcome == RegularFileOpen::NotRegular)
            throw EPlatformError(
                QStringLiteral("Settings file %1 is not a regular file").arg(path));
        Unreadable = opened.Outcome == RegularFileOpen::Unreadable;
        if (!opened.IsOpen())
            return;
        if (opened.Identity.Size > MaxHiveSize)
            ThrowTooLarge(path);
        Identity = opened.Identity;
    }

    bool IsOpen() const { return File.isOpen(); }
    bool Unreadable = false; // it is there but cannot be read
    FileIdentity Identity;

    // Fills the hive; a missing or empty file is an empty hive, and so is one that cannot be
    // read. Returns the damaged line, or 0. The hive keeps the text, which a save copies.
    int Parse(Hive &hive)
    {
        QByteArray text;
        if (IsOpen() && !ReadAll(text))
            Unreadable = true;
        return ParseHive(text, hive);
    }

private:
    QString Path;
    QFile File;

    // The file may have grown since it was looked at; it is read no further than the limit.
    bool ReadAll(QByteArray &text)
    {
        text.resize(Identity.Size + 1);
        qsizetype size = 0;
        for (;;) {
            if (size == text.size()) {
                if (size > MaxHiveSize)
                    ThrowTooLarge(Path);
                text.resize(std::min<qsizetype>(size * 2 + 4096, MaxHiveSize + 1));
            }
            const ssize_t got =
                ::read(File.handle(), text.data() + size, std::size_t(text.size() - size));
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                text.clear();
                return false;
            }
            size += got;
        }
        text.resize(size);
        return true;
    }
};

// The last hive parsed, reused while its file stays the same. Only one parse is ever kept, and
// a change takes it out while it works on it, so that a save never holds two. Everything runs
// on the one user-interface thread.
class HiveCache
{
public:
    // The parse of the file in that state, if kept; damagedLine tells a damaged one.
    std::shared_ptr<Hive> Find(const QString &path, const FileIdentity &identity,
                               int &damagedLine) const
    {
        if (!Matches(path, identity))
            return nullptr;
        damagedLine = DamagedLine;
        return Parsed;
    }
    // The same, no longer kept: the caller may change it.
    std::shared_ptr<Hive> Take(const QString &path, const FileIdentity &identity)
    {
        std::shared_ptr<Hive> parsed;
        if (Matches(path, identity) && DamagedLine == 0)
            parsed = std::move(Parsed);
        Clear();
        // Still in a reader's hands it cannot be changed.
        return parsed && parsed.use_count() == 1 ? parsed : nullptr;
    }
    void Keep(const QString &path, const FileIdentity &identity, std::shared_ptr<Hive> parsed,
              int damagedLine = 0)
    {
        Path = path;
        Identity = identity;
        Parsed = std::move(parsed);
        DamagedLine = damagedLine;
    }
    void Clear() { Keep(QString(), {}, nullptr); }

private:
    QString Path;
    FileIdentity Identity;
    std::shared_ptr<Hive> Parsed; // null for a damaged file
    int DamagedLine = 0;

    bool Matches(const QString &path, const FileIdentity &identity) const
    {
        return !Path.isEmpty() && Path == path && Identity == identity;
    }
};
HiveCache Cache;

// The writers' turn: an advisory lock on a lock file beside the hive. The kernel drops it when
// its holder ends in any way, so a killed writer never keeps the others waiting. Another copy
// that holds it is waited for a few seconds at most; meanwhile the windows go on painting and
// timers go on, but no key or click is taken, so no handler of the player's runs inside a save.
class WriterLock
{
public:
    explicit WriterLock(const QString &hivePath)
    {
        if (!QDir().mkpath(QFileInfo(hivePath).path()))
            return;
        Fd = ::open(QFile::encodeName(hivePath + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0666);
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        while (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                TimedOut = errno == EWOULDBLOCK;
                ::close(Fd);
                Fd = -1;
                break;
            }
            WaitAMoment();
        }
    }
    ~WriterLock()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;
    bool Held() const { return Fd >= 0; }
    bool TimedOut = false; // another copy held it all the while

private:
    int Fd = -1;

    static void WaitAMoment()
    {
        if (!QCoreApplication::instance()) {
            ::usleep(std::chrono::microseconds(LockRetry).count());
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(LockRetry, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

// A writer killed in the middle of a save leaves its temporary file; with the lock held no
// other save is under way, so every file of that name is left over. Nothing else is touched.
void RemoveLeftovers(const QString &hivePath)
{
    const QFileInfo hive(hivePath);
    const QDir folder = hive.dir();
    const QString pattern = hive.fileName() + HiveFile::TemporaryMarker + "??????";
    for (const QString &name : folder.entryList({pattern}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

QByteArray TemporaryName(const QByteArray &target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + QFile::encodeName(HiveFile::TemporaryMarker);
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

bool WriteAll(int fd, const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.constData() + done, std::size_t(text.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Writes the text to a new file beside the hive, flushed to the disk, and renames it over the
// hive, so that a crash leaves the old file or the new one, never a torn one. A hive that is a
// link has its target replaced, and a file that may not be written is not replaced either.
bool WriteAtomically(const QString &path, const QByteArray &text, FileIdentity &written)
{
    QFileInfo target(path);
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    const QByteArray targetName = QFile::encodeName(target.filePath());
    struct stat old;
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return false;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(targetName);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat status;
    bool saved = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, text) &&
                 ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
    saved = ::close(fd) == 0 && saved;
    saved = saved && std::rename(temporary.constData(), targetName.constData()) == 0;
    if (!saved)
        ::unlink(temporary.constData());
    else
        written = IdentityOf(status);
    return saved;
}

} // namespace

std::shared_ptr<Hive> HiveFile::Read() const
{
    OpenedHive file(Path);
    int damagedLine = 0;
    std::shared_ptr<Hive> hive;
    if (file.IsOpen())
        hive = Cache.Find(Path, file.Identity, damagedLine);
    if (!hive && !damagedLine) {
        Cache.Clear(); // one parse at a time
        hive = std::make_shared<Hive>();
        damagedLine = file.Parse(*hive);
        if (damagedLine)
            hive.reset();
        if (file.IsOpen() && !file.Unreadable)
            Cache.Keep(Path, file.Identity, hive, damagedLine);
    }
    if (damagedLine)
        ThrowDamaged(Path, damagedLine);
    return hive;
}

bool HiveFile::Change(const std::function<bool(Hive &)> &change, bool putAside) const
{
    const WriterLock lock(Path);
    if (lock.Held())
        RemoveLeftovers(Path);
    // A file that is no hive goes aside whole: nothing in it is lost and the next start seeds
    // afresh.
    const auto moveAside = [&] {
        if (lock.TimedOut)
            ThrowInUse(Path);
        if (!lock.Held())
            throw HiveNotSaved();
        Cache.Clear();
        return std::rename(QFile::encodeName(Path).constData(),
                           QFile::encodeName(Path + ".damaged").constData()) == 0;
    };
    std::shared_ptr<Hive> hive;
    FileIdentity identity;
    bool opened = false;
    bool readable = true;
    try {
        OpenedHive file(Path);
        if (file.IsOpen())
            hive = Cache.Take(Path, file.Identity);
        if (!hive) {
            Cache.Clear(); // one parse at a time
            hive = std::make_shared<Hive>();
            if (const int damagedLine = file.Parse(*hive))
                ThrowDamaged(Path, damagedLine);
        }
        identity = file.Identity;
        opened = file.IsOpen();
        readable = !file.Unreadable;
    } catch (const EPlatformError &) {
        if (!putAside)
            throw;
        return moveAside();
    }
    if (!change(*hive)) {
        if (opened && readable)
            Cache.Keep(Path, identity, std::move(hive));
        return false;
    }
    if (lock.TimedOut)
        ThrowInUse(Path);
    if (!lock.Held() || !readable)
        throw HiveNotSaved();
    const QByteArray text = HiveText(*hive);
    if (text.size() > MaxHiveSize || HiveItems(hive->Root) > MaxHiveItems)
        throw EPlatformError(
            QStringLiteral("Settings file %1 would be too large: over 16 MB or 200,000 keys and "
                           "values; it was left as it was")
                .arg(Path));
    FileIdentity written;
    if (!WriteAtomically(Path, text, written))
        throw HiveNotSaved();
    Cache.Keep(Path, written, std::move(hive));
    return true;
}
