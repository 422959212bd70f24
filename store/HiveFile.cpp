#include "store/HiveFile.h"

#include "platform/CommandHold.h"
#include "platform/PlatformError.h"
#include "platform/RegularFile.h"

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
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

const QString HiveFile::TemporaryMarker = QStringLiteral(".sdvigunki-save-");

namespace
{

// The coarsest tick of the file times Linux filesystems keep (FAT's two seconds), in nanoseconds.
constexpr qint64 TimestampTick = 2'000'000'000;

qint64 Nanoseconds(time_t seconds, long nanoseconds)
{
    return qint64(seconds) * 1'000'000'000 + nanoseconds;
}

// The time of day as file times give it.
qint64 Now()
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now.tv_sec, now.tv_nsec);
}

// A state of the hive file: its identity and its change time, which a program that puts the
// modification time back (touch -r, cp -p, rsync -t --inplace) cannot put back.
struct HiveState {
    FileIdentity Identity;
    qint64 Changed = 0;
    bool operator==(const HiveState &) const = default;
};

HiveState StateOf(const struct stat &status)
{
    return {IdentityOf(status), Nanoseconds(status.st_ctim.tv_sec, status.st_ctim.tv_nsec)};
}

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
    explicit OpenedHive(const QString &path) : OpenedAt(Now()), Path(path)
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
        struct stat status;
        if (::fstat(File.handle(), &status) == 0)
            State = StateOf(status);
    }

    bool IsOpen() const { return File.isOpen(); }
    // It is there but cannot be read (no right to read it, say): it is no empty hive, and is
    // never replaced or moved aside, since it may hold everything the player had.
    bool Unreadable = false;
    FileIdentity Identity;
    HiveState State;
    qint64 OpenedAt; // a moment before anything of it was looked at

    // Whether the file holds text, byte for byte.
    bool Holds(const QByteArray &text) const
    {
        if (!IsOpen() || Identity.Size != text.size())
            return false;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        qsizetype at = 0;
        for (;;) {
            const ssize_t got =
                ::pread(File.handle(), buffer.data(), std::size_t(buffer.size()), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 || at + got > text.size() ||
                std::memcmp(buffer.constData(), text.constData() + at, std::size_t(got)) != 0)
                return false;
            if (got == 0)
                return at == text.size();
            at += got;
        }
    }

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
//
// A change within one tick of the filesystem's clock may leave the file's times as they were: a
// file whose times are not older than the moment it was read by more than a tick is compared
// with the text kept before the parse is trusted, as git does with "racily clean" files.
class HiveCache
{
public:
    // The parse of the file in that state, if kept; damagedLine tells a damaged one.
    std::shared_ptr<Hive> Find(const QString &path, const OpenedHive &file, int &damagedLine)
    {
        if (!Matches(path, file))
            return nullptr;
        damagedLine = DamagedLine;
        return Parsed;
    }
    // The same, no longer kept: the caller may change it.
    std::shared_ptr<Hive> Take(const QString &path, const OpenedHive &file)
    {
        std::shared_ptr<Hive> parsed;
        if (Matches(path, file) && DamagedLine == 0)
            parsed = std::move(Parsed);
        Clear();
        // Still in a reader's hands it cannot be changed.
        return parsed && parsed.use_count() == 1 ? parsed : nullptr;
    }
    // readAt: a moment before the file in that state was looked at.
    void Keep(const QString &path, const HiveState &state, qint64 readAt,
              std::shared_ptr<Hive> parsed, int damagedLine = 0)
    {
        Path = path;
        State = state;
        ReadAt = readAt;
        Parsed = std::move(parsed);
        DamagedLine = damagedLine;
    }
    void Clear() { Keep(QString(), {}, 0, nullptr); }

private:
    QString Path;
    HiveState State;
    qint64 ReadAt = 0;
    std::shared_ptr<Hive> Parsed; // null for a damaged file
    int DamagedLine = 0;

    bool Matches(const QString &path, const OpenedHive &file)
    {
        if (Path.isEmpty() || Path != path || !file.IsOpen() || State != file.State)
            return false;
        const qint64 latest = std::max(
            Nanoseconds(State.Identity.ModifiedSeconds, State.Identity.ModifiedNanoseconds),
            State.Changed);
        if (latest < ReadAt - TimestampTick)
            return true;
        if (!Parsed || !file.Holds(Parsed->Text))
            return false;
        ReadAt = file.OpenedAt;
        return true;
    }
};
HiveCache Cache;

// The name of the user who owns the file at path, or its number.
QString OwnerOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    const passwd *owner = ::getpwuid(status.st_uid);
    return owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid);
}

QString UserName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
}

// Why a save could not be made and what the player can do about it: what failed (naming the
// file), the system's reason (error) and, where the player may mend it, how. inTheWay is the
// file or folder that refused.
QString Refusal(const QString &what, const QString &inTheWay, int error)
{
    switch (error) {
    case EACCES:
    case EPERM: {
        const QString owner = OwnerOf(inTheWay);
        if (owner == UserName())
            return QStringLiteral("%1: %2 may not be written. Give yourself the right to (chmod "
                                  "u+w '%2'), then try again.")
                .arg(what, inTheWay);
        return QStringLiteral("%1: %2 belongs to %3, and you have no right to it. Give it back "
                              "to yourself (sudo chown -R %4 '%2'), then try again.")
            .arg(what, inTheWay, owner.isEmpty() ? QStringLiteral("another user") : owner,
                 UserName());
    }
    case ENOSPC:
        return QStringLiteral("%1: the disk is full. Make room on it, then try again.").arg(what);
    case EDQUOT:
        return QStringLiteral("%1: your disk quota is used up. Make room within it, then try "
                              "again.")
            .arg(what);
    case EFBIG:
        return QStringLiteral("%1: the file would pass the file size limit (ulimit -f). Raise "
                              "the limit, then try again.")
            .arg(what);
    case EROFS:
        return QStringLiteral("%1: %2 is on a read-only filesystem.").arg(what, inTheWay);
    case EEXIST:
    case ENOTDIR:
        return QStringLiteral("%1: %2 is in the way, and it is no folder. Move it away, then "
                              "try again.")
            .arg(what, inTheWay);
    default:
        return QStringLiteral("%1: %2.").arg(what, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Makes folder and the folders above it; the refusal when it cannot.
QString MakeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return QString();
    const QString parent = QFileInfo(folder).path();
    if (parent != folder)
        if (const QString refused = MakeFolder(parent); !refused.isEmpty())
            return refused;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || QFileInfo(folder).isDir())
        return QString();
    const int error = errno;
    return Refusal(QStringLiteral("The settings folder %1 cannot be made").arg(folder),
                   error == EEXIST ? folder : parent, error);
}

// The writers' turn: an advisory lock on a lock file beside the hive. The kernel drops it when
// its holder ends in any way, so a killed writer never keeps the others waiting. Another copy
// that holds it is waited for a few seconds at most; meanwhile the windows go on painting, but
// our commands are held (CommandHold), so none of them runs inside a save by any path. The lock
// file is taken through whatever access it allows: a lock needs none, and one left by a copy run
// as another user (sudo -E) may be root's.
class WriterLock
{
public:
    explicit WriterLock(const QString &hivePath)
    {
        const QString folder = QFileInfo(hivePath).path();
        Refused = MakeFolder(folder);
        if (!Refused.isEmpty())
            return;
        const QString lockPath = hivePath + ".lock";
        const QByteArray lockName = QFile::encodeName(lockPath);
        Fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const int writeError = errno;
        if (Fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            Fd = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) {
            Refused =
                errno == ENOENT
                    ? Refusal(QStringLiteral("No lock file can be made in %1").arg(folder), folder,
                              writeError)
                    : Refusal(QStringLiteral("The lock file %1 cannot be opened").arg(lockPath),
                              lockPath, errno);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        std::optional<CommandHold> hold;
        while (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                TimedOut = errno == EWOULDBLOCK;
                if (!TimedOut)
                    Refused =
                        Refusal(QStringLiteral("The lock file %1 cannot be locked").arg(lockPath),
                                lockPath, errno);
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
    QString Refused;       // why it could not be taken otherwise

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

// An ACL (as the system.posix_acl_access attribute holds it: a 4-byte header, then 8-byte entries
// of a 16-bit tag and 16-bit permissions, little-endian) without the rights of the file's group.
QByteArray WithoutGroupRights(QByteArray acl)
{
    constexpr char GroupObject = 0x04; // ACL_GROUP_OBJ
    for (qsizetype entry = 4; entry + 8 <= acl.size(); entry += 8)
        if (acl[entry] == GroupObject && acl[entry + 1] == 0)
            acl[entry + 2] = acl[entry + 3] = 0;
    return acl;
}

// Gives the new file fd what the old one at oldName had, so that a save grants nobody more than
// before: owner and group, mode, ACL and every other extended attribute. The ACL that the new file
// took from its folder's default ACL goes first, as the old file may have had none. An owner or a
// group the system does not let the player give (another user's file, root's after sudo, a group
// the player is not in) stays the player's: the rights of the file's group then go, and the save
// is still made, so that no record is lost to it. Fails when anything else cannot be given, so
// that the old file stays; only the security attributes, which the system sets on every new file
// itself and a player may not be allowed to set, are kept where the system lets them be.
bool KeepAttributes(int fd, const char *oldName, const struct stat &old)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            return false;
        if (made.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
            return false;
    }
    if (::fstat(fd, &made) != 0)
        return false;
    const bool groupKept = made.st_gid == old.st_gid;
    mode_t mode = old.st_mode & 07777;
    if (!groupKept)
        mode &= ~mode_t(S_ISGID | S_IRWXG);
    if (made.st_uid != old.st_uid)
        mode &= ~mode_t(S_ISUID);
    if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(fd, mode) != 0)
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
        if (!groupKept && std::strcmp(name, "system.posix_acl_access") == 0)
            value = WithoutGroupRights(value);
        if (::fsetxattr(fd, name, value.constData(), std::size_t(value.size()), 0) != 0 &&
            std::strncmp(name, "security.", 9) != 0)
            return false;
    }
    return true;
}

// Writes the text to a new file beside the hive, flushed to the disk, and renames it over the
// hive, so that a crash leaves the old file or the new one, never a torn one. A hive that is a
// link has its target replaced, and a file of the player's own that the player made read-only is
// not replaced either. The new file keeps what the old one had (KeepAttributes). A write past the
// system's file size limit fails as on a full disk: the program ignores SIGXFSZ. Returns why it
// could not be saved, or nothing when it was; written is then the saved file's identity, and
// writtenAt a moment before it took the hive's place.
QString WriteAtomically(const QString &path, const QByteArray &text, HiveState &written,
                        qint64 &writtenAt)
{
    const QFileInfo target = SaveTarget(path);
    const QString folder = target.path();
    const QByteArray targetName = QFile::encodeName(target.filePath());
    struct stat old;
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && old.st_uid == ::geteuid() && !(old.st_mode & S_IWUSR))
        return QStringLiteral("The settings file %1 is read-only. Make it writable again (chmod "
                              "u+w '%1'), then try again.")
            .arg(target.filePath());
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(targetName);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Refusal(QStringLiteral("No new settings file can be made in %1").arg(folder), folder,
                       errno);
    QString refused;
    if (exists && !KeepAttributes(fd, targetName.constData(), old))
        refused = Refusal(QStringLiteral("The new settings file cannot be given the mode, ACL "
                                         "and attributes of %1")
                              .arg(target.filePath()),
                          target.filePath(), errno);
    else if (!WriteAll(fd, text) || ::fsync(fd) != 0)
        refused =
            Refusal(QStringLiteral("The new settings file cannot be written in %1").arg(folder),
                    folder, errno);
    if (::close(fd) != 0 && refused.isEmpty())
        refused =
            Refusal(QStringLiteral("The new settings file cannot be written in %1").arg(folder),
                    folder, errno);
    writtenAt = Now();
    if (refused.isEmpty() && std::rename(temporary.constData(), targetName.constData()) != 0)
        refused = Refusal(
            QStringLiteral("The settings file %1 cannot be replaced").arg(target.filePath()),
            folder, errno);
    struct stat status;
    if (!refused.isEmpty())
        ::unlink(temporary.constData());
    else if (::stat(targetName.constData(), &status) == 0)
        written = StateOf(status);
    return refused;
}

} // namespace

std::shared_ptr<Hive> HiveFile::Read() const
{
    OpenedHive file(Path);
    int damagedLine = 0;
    std::shared_ptr<Hive> hive;
    if (file.IsOpen())
        hive = Cache.Find(Path, file, damagedLine);
    if (!hive && !damagedLine) {
        Cache.Clear(); // one parse at a time
        hive = std::make_shared<Hive>();
        damagedLine = file.Parse(*hive);
        if (file.Unreadable)
            ThrowUnreadable(Path);
        if (damagedLine)
            hive.reset();
        if (file.IsOpen())
            Cache.Keep(Path, file.State, file.OpenedAt, hive, damagedLine);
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
            throw HiveNotSaved(lock.Refused);
        Cache.Clear();
        if (std::rename(QFile::encodeName(Path).constData(),
                        QFile::encodeName(Path + ".damaged").constData()) != 0)
            throw HiveNotSaved(
                Refusal(QStringLiteral("The settings file %1 cannot be moved aside").arg(Path),
                        QFileInfo(Path).path(), errno));
        return true;
    };
    std::shared_ptr<Hive> hive;
    HiveState state;
    qint64 readAt = 0;
    bool opened = false;
    bool unreadable = false;
    try {
        OpenedHive file(Path);
        if (file.IsOpen())
            hive = Cache.Take(Path, file);
        if (!hive) {
            Cache.Clear(); // one parse at a time
            hive = std::make_shared<Hive>();
            if (const int damagedLine = file.Parse(*hive))
                ThrowDamaged(Path, damagedLine);
        }
        state = file.State;
        readAt = file.OpenedAt;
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
            Cache.Keep(Path, state, readAt, std::move(hive));
        return false;
    }
    if (lock.TimedOut)
        ThrowInUse(Path);
    if (!lock.Held())
        throw HiveNotSaved(lock.Refused);
    const QByteArray text = HiveText(*hive);
    if (text.size() > MaxHiveSize || HiveItems(hive->Root) > MaxHiveItems)
        throw EPlatformError(
            QStringLiteral("Settings file %1 would be too large: over 16 MB or 200,000 keys and "
                           "values; it was left as it was")
                .arg(Path));
    HiveState written;
    qint64 writtenAt = 0;
    if (const QString refused = WriteAtomically(Path, text, written, writtenAt); !refused.isEmpty())
        throw HiveNotSaved(refused);
    Cache.Keep(Path, written, writtenAt, std::move(hive));
    return true;
}
