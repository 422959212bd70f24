#include "HiveFile.h"

#include "CommandHold.h"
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
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

[[noreturn]] void ThrowUnreadable(const QString &path)
{
    throw EPlatformError(QStringLiteral("Settings file %1 cannot be read").arg(path));
}

[[noreturn]] void ThrowInUse(const QString &path)
{
    throw FileInUse(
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
    // It is there but cannot be read (no right to read it, say): it is no empty hive, and is
    // never replaced or moved aside, since it may hold everything the player had.
    bool Unreadable = false;
    FileIdentity Identity;

    // Fills the hive; a missing or empty file is an empty hive. Returns the damaged line, or 0.
    // The hive keeps the text, which a save copies.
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
// that holds it is waited for a few seconds at most; meanwhile the windows go on painting, but
// our commands are held (CommandHold), so none of them runs inside a save by any path.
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
        std::optional<CommandHold> hold;
        while (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                TimedOut = errno == EWOULDBLOCK;
                ::close(Fd);
                Fd = -1;
                break;
            }
            if (!hold)
                hold.emplace();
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

// The file a save replaces: the hive, or with the hive a symbolic link (a dotfiles folder, say),
// the file the link leads to, so that the link stays.
QFileInfo SaveTarget(const QString &hivePath)
{
    QFileInfo target(hivePath);
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target;
}

// A writer killed in the middle of a save leaves its temporary file beside the file it was to
// replace; with the lock held no other save is under way, so every file of that name is left
// over. Nothing else is touched.
void RemoveLeftovers(const QString &hivePath)
{
    const QFileInfo target = SaveTarget(hivePath);
    const QDir folder = target.dir();
    const QString pattern = target.fileName() + HiveFile::TemporaryMarker + "??????";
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

// The extended attributes of the file at name: their names, each ending in a zero byte. A
// filesystem without them gives none.
bool AttributeNames(const char *name, QByteArray &names)
{
    for (;;) {
        const ssize_t size = ::listxattr(name, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(size);
        const ssize_t got = ::listxattr(name, names.data(), std::size_t(size));
        if (got >= 0) {
            names.resize(got);
            return true;
        }
        if (errno != ERANGE) // ERANGE: it grew meanwhile
            return false;
    }
}

// The value of the extended attribute attribute of the file at name.
bool AttributeValue(const char *name, const char *attribute, QByteArray &value)
{
    for (;;) {
        const ssize_t size = ::getxattr(name, attribute, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size);
        const ssize_t got = ::getxattr(name, attribute, value.data(), std::size_t(size));
        if (got >= 0) {
            value.resize(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the new file fd what the old one at oldName had, so that a save changes nobody's access
// to it: owner and group, mode, ACL and every other extended attribute. The ACL that the new file
// took from its folder's default ACL goes first, as the old file may have had none. Fails when
// any of it cannot be given, so that the old file stays; only the security attributes, which the
// system sets on every new file itself and a player may not be allowed to set, are kept where
// the system lets them be.
bool KeepAttributes(int fd, const char *oldName, const struct stat &old)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    QByteArray names;
    if (!AttributeNames(oldName, names))
        return false;
    for (const char *name = names.constData(); name < names.constData() + names.size();
         name += std::strlen(name) + 1) {
        QByteArray value;
        if (!AttributeValue(oldName, name, value)) {
            if (errno == ENODATA) // removed meanwhile
                continue;
            return false;
        }
        if (::fsetxattr(fd, name, value.constData(), std::size_t(value.size()), 0) != 0 &&
            std::strncmp(name, "security.", 9) != 0)
            return false;
    }
    return true;
}

// Writes the text to a new file beside the hive, flushed to the disk, and renames it over the
// hive, so that a crash leaves the old file or the new one, never a torn one. A hive that is a
// link has its target replaced, and a file that may not be written is not replaced either. The
// new file keeps what the old one had (KeepAttributes). A write past the system's file size
// limit fails as on a full disk: the program ignores SIGXFSZ.
bool WriteAtomically(const QString &path, const QByteArray &text, FileIdentity &written)
{
    const QByteArray targetName = QFile::encodeName(SaveTarget(path).filePath());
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
    bool saved = (!exists || KeepAttributes(fd, targetName.constData(), old)) &&
                 WriteAll(fd, text) && ::fsync(fd) == 0 && ::fstat(fd, &status) == 0;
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
        if (file.Unreadable)
            ThrowUnreadable(Path);
        if (damagedLine)
            hive.reset();
        if (file.IsOpen())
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
        if (std::rename(QFile::encodeName(Path).constData(),
                        QFile::encodeName(Path + ".damaged").constData()) != 0)
            throw HiveNotSaved();
        return true;
    };
    std::shared_ptr<Hive> hive;
    FileIdentity identity;
    bool opened = false;
    bool unreadable = false;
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
        unreadable = file.Unreadable;
    } catch (const EPlatformError &) {
        if (!putAside)
            throw;
        return moveAside();
    }
    if (unreadable)
        ThrowUnreadable(Path);
    if (!change(*hive)) {
        if (opened)
            Cache.Keep(Path, identity, std::move(hive));
        return false;
    }
    if (lock.TimedOut)
        ThrowInUse(Path);
    if (!lock.Held())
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
