#include "Registry.h"

#include "PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

constexpr quint32 RegSz = 1;
constexpr quint32 RegExpandSz = 2;
constexpr quint32 RegBinary = 3;
constexpr quint32 RegDword = 4;

const QString RootName = QStringLiteral("HKEY_LOCAL_MACHINE");

// As deep as a registry's keys go; a deeper section line is damage, and the nesting it would
// build is never made.
constexpr int MaxKeyDepth = 512;

// A larger settings file is refused before it is read.
constexpr qint64 MaxHiveSize = 16 * 1024 * 1024;

// Names compare as the registry compares them: ASCII letters without regard to case, the rest
// exactly.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// A name as an index key: it shares the stored name and hashes as it compares, so a hive of
// many thousand values indexes them without a folded copy of each.
struct IndexName {
    QString Name;
    bool operator==(const IndexName &other) const { return SameName(Name, other.Name); }
};

size_t qHash(const IndexName &key, size_t seed)
{
    size_t hash = 0;
    for (QChar c : key.Name) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u += 32;
        hash = hash * 31 + u;
    }
    // Mixed, since similar names give neighbouring sums and would crowd the table.
    return ::qHash(hash, seed);
}

struct HiveValue {
    QString Name; // empty for the key's default value
    quint32 Type;
    QByteArray Data;
    QByteArray Before = {}; // the comment and blank lines above it in the file
};

} // namespace

// Values and subkeys are found through an index by folded name, so that a hive of many
// thousand values still reads in a moment.
struct HiveKey {
    QString Name;
    std::deque<HiveValue> Values = {};
    std::vector<HiveKey> Subkeys = {};
    QHash<IndexName, std::size_t> ValueIndex = {};
    QHash<IndexName, std::size_t> SubkeyIndex = {};
    bool Indexed = false;   // whether ValueIndex holds every value, built at the first look-up
    bool Listed = false;    // whether the file gave it a section of its own
    QByteArray Before = {}; // the comment and blank lines above its section
};

namespace
{

// A line break in a name would end its line in the hive file.
bool StorableName(const QString &name)
{
    return !name.contains(u'\n') && !name.contains(u'\r');
}

// The full path of a key given relative to HKEY_LOCAL_MACHINE, or an empty list when the path
// holds a name that cannot be a key's.
QStringList KeyNames(const QString &key)
{
    const QStringList names = key.split(u'\\');
    for (const QString &name : names)
        if (name.isEmpty() || !StorableName(name))
            return {};
    return QStringList{RootName} + names;
}

HiveKey *FindSubkey(HiveKey &key, const QString &name)
{
    const auto found = key.SubkeyIndex.constFind(IndexName{name});
    return found == key.SubkeyIndex.cend() ? nullptr : &key.Subkeys[*found];
}

HiveKey *FindKey(HiveKey &root, const QStringList &names)
{
    HiveKey *key = &root;
    for (const QString &name : names) {
        key = FindSubkey(*key, name);
        if (!key)
            return nullptr;
    }
    return key;
}

HiveKey &CreateKey(HiveKey &root, const QStringList &names)
{
    HiveKey *key = &root;
    for (const QString &name : names) {
        HiveKey *sub = FindSubkey(*key, name);
        if (!sub) {
            key->SubkeyIndex.insert(IndexName{name}, key->Subkeys.size());
            key->Subkeys.push_back(HiveKey{name});
            sub = &key->Subkeys.back();
        }
        key = sub;
    }
    return *key;
}

bool RemoveKey(HiveKey &root, const QStringList &names)
{
    HiveKey *parent = FindKey(root, names.first(names.size() - 1));
    if (!parent)
        return false;
    const auto found =
        std::find_if(parent->Subkeys.begin(), parent->Subkeys.end(),
                     [&](const HiveKey &sub) { return SameName(sub.Name, names.last()); });
    if (found == parent->Subkeys.end())
        return false;
    parent->Subkeys.erase(found);
    parent->SubkeyIndex.clear();
    for (std::size_t i = 0; i < parent->Subkeys.size(); ++i)
        parent->SubkeyIndex.insert(IndexName{parent->Subkeys[i].Name}, i);
    return true;
}

// The index of a key's values is built at its first look-up, so that reading a large hive costs
// no index for the keys that are never used. A name given twice keeps the place of its first
// line and the data of its last, and the lines above both.
void IndexValues(HiveKey &key)
{
    if (key.Indexed)
        return;
    key.Indexed = true;
    std::deque<HiveValue> values;
    for (HiveValue &value : key.Values) {
        const auto found = key.ValueIndex.constFind(IndexName{value.Name});
        if (found == key.ValueIndex.cend()) {
            key.ValueIndex.insert(IndexName{value.Name}, values.size());
            values.push_back(std::move(value));
        } else {
            HiveValue &old = values[*found];
            old.Type = value.Type;
            old.Data = std::move(value.Data);
            old.Before += value.Before;
        }
    }
    key.Values = std::move(values);
}

HiveValue *FindValue(HiveKey &key, const QString &name)
{
    IndexValues(key);
    const auto found = key.ValueIndex.constFind(IndexName{name});
    return found == key.ValueIndex.cend() ? nullptr : &key.Values[*found];
}

// A value already there keeps its place, the case of its name and the lines above it.
void SetValue(HiveKey &key, const HiveValue &value)
{
    if (HiveValue *old = FindValue(key, value.Name)) {
        old->Type = value.Type;
        old->Data = value.Data;
    } else {
        key.ValueIndex.insert(IndexName{value.Name}, key.Values.size());
        key.Values.push_back(value);
    }
}

// The file's text around its keys: the blank lines above the header and the comment and blank
// lines after the last value.
struct HiveContent {
    HiveKey Root{QString()}; // above HKEY_LOCAL_MACHINE, the one root a hive holds
    QByteArray Leading;
    QByteArray Trailing;
    int DamagedLine = 0;
    bool Unreadable = false;
};

// Shorter data reads as if padded with zero bytes.
quint32 DwordOf(const QByteArray &data)
{
    quint32 number = 0;
    for (qsizetype i = 0; i < data.size() && i < 4; ++i)
        number |= quint32(uchar(data[i])) << (8 * i);
    return number;
}

QByteArray DwordBytes(quint32 number)
{
    QByteArray data(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        data[i] = char(number >> (8 * i));
    return data;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Bare hex digits only: no sign, no "0x", no spaces inside.
bool ParseHexNumber(QStringView text, int maxDigits, quint32 &number)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    number = 0;
    for (QChar c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        number = number * 16 + quint32(digit);
    }
    return true;
}

// Reads a "..." string at pos, where only \\ and \" are escapes; pos ends past the closing quote.
bool ReadQuoted(QStringView line, qsizetype &pos, QString &text)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    qsizetype from = ++pos; // the start of the run of plain characters
    for (; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == u'"') {
            text += line.sliced(from, pos - from);
            ++pos;
            return true;
        }
        if (c == u'\\') {
            if (pos + 1 == line.size() || (line[pos + 1] != u'\\' && line[pos + 1] != u'"'))
                return false;
            text += line.sliced(from, pos - from);
            from = ++pos; // the escaped character starts the next run
        }
    }
    return false;
}

class HiveParser
{
public:
    explicit HiveParser(const QByteArray &text) : Text(text) {}

    // Fills hive from the text; returns the 1-based number of the first line that does not
    // parse, or 0 when all of them did. Comment and blank lines are kept with the value or
    // section below them, and those above the header or after the last value with the hive.
    int Parse(HiveContent &hive)
    {
        bool headerSeen = false;
        HiveKey *section = nullptr;
        QString line;
        while (NextLine(line)) {
            if (line.isEmpty() || (headerSeen && line.startsWith(u';'))) {
                Pending += RawLine() + '\n';
            } else if (!headerSeen) {
                if (line != u"REGEDIT4")
                    return LineNumber;
                headerSeen = true;
                hive.Leading = std::exchange(Pending, {});
            } else if (line.startsWith(u'[')) {
                section = ParseSection(line, hive.Root);
                if (!section)
                    return LineNumber;
            } else if (!section || !ParseValue(line, *section)) {
                return LineNumber;
            }
        }
        if (headerSeen)
            hive.Trailing = std::exchange(Pending, {});
        return NotUtf8 ? LineNumber : 0;
    }

private:
    QByteArrayView Text;
    qsizetype Next = 0;     // where the next line starts
    QByteArrayView Current; // the line last read
    int LineNumber = 0;     // of the line last read
    bool NotUtf8 = false;
    QByteArray Pending; // comment and blank lines not yet given to what follows them

    // The line last read as it stands, without the CR of a CRLF ending.
    QByteArray RawLine() const
    {
        return (Current.endsWith('\r') ? Current.chopped(1) : Current).toByteArray();
    }

    // The next line without surrounding blanks; false at the end of the text or at a line that
    // is not UTF-8.
    // What follows the last line break is no line of its own.
    bool NextLine(QString &line)
    {
        if (Next >= Text.size())
            return false;
        qsizetype end = Text.indexOf('\n', Next);
        if (end < 0)
            end = Text.size();
        Current = Text.sliced(Next, end - Next);
        Next = end + 1;
        ++LineNumber;
        if (!Current.isValidUtf8()) {
            NotUtf8 = true;
            return false;
        }
        line = QString::fromUtf8(Current).trimmed();
        return true;
    }

    // Only HKEY_LOCAL_MACHINE is kept, and a "[-...]" deletion is no key at all. A key listed
    // twice keeps its first section; the lines above the second go on to what follows.
    HiveKey *ParseSection(const QString &line, HiveKey &root)
    {
        if (!line.endsWith(u']') || line.count(u'\\') >= MaxKeyDepth)
            return nullptr;
        const QStringList names = line.sliced(1, line.size() - 2).split(u'\\');
        if (!SameName(names.first(), RootName) || names.contains(QString()))
            return nullptr;
        HiveKey &key = CreateKey(root, names);
        if (!key.Listed) {
            key.Listed = true;
            key.Before = std::exchange(Pending, {});
        }
        return &key;
    }

    bool ParseValue(const QString &line, HiveKey &key)
    {
        HiveValue value{QString(), 0, {}};
        qsizetype pos = 0;
        if (line.startsWith(u'@'))
            pos = 1;
        else if (!ReadQuoted(line, pos, value.Name))
            return false;
        if (pos == line.size() || line[pos] != u'=')
            return false;
        const QStringView data = QStringView(line).sliced(pos + 1);
        if (data.startsWith(u'"')) {
            qsizetype end = 0;
            QString text;
            if (!ReadQuoted(data, end, text) || end != data.size())
                return false;
            value.Type = RegSz;
            value.Data = text.toUtf8();
            value.Data += '\0';
            value.Data.squeeze(); // the conversion leaves room for three bytes a character
        } else if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
            quint32 number;
            if (!ParseHexNumber(data.sliced(6), 8, number))
                return false;
            value.Type = RegDword;
            value.Data = DwordBytes(number);
        } else if (data.startsWith(u"hex:", Qt::CaseInsensitive)) {
            value.Type = RegBinary;
            if (!ReadBytes(data.sliced(4).toString(), value.Data))
                return false;
        } else if (data.startsWith(u"hex(", Qt::CaseInsensitive)) {
            const qsizetype close = data.indexOf(u"):");
            if (close < 0 || !ParseHexNumber(data.sliced(4, close - 4), 8, value.Type) ||
                !ReadBytes(data.sliced(close + 2).toString(), value.Data))
                return false;
        } else {
            return false;
        }
        value.Before = std::exchange(Pending, {});
        key.Values.push_back(std::move(value));
        key.Indexed = false;
        return true;
    }

    // Hex bytes between commas; a line ending in "\" goes on on the next line, which regedit
    // writes for long data.
    bool ReadBytes(QString segment, QByteArray &data)
    {
        for (;;) {
            const bool goesOn = segment.endsWith(u'\\');
            if (goesOn)
                segment.chop(1);
            QStringList bytes = segment.split(u',');
            // "01,02,\" before a continuation, and no bytes at all
            if (bytes.last().trimmed().isEmpty() && (goesOn || bytes.size() == 1))
                bytes.removeLast();
            for (const QString &byte : bytes) {
                quint32 number;
                if (!ParseHexNumber(byte.trimmed(), 2, number))
                    return false;
                data += char(number);
            }
            if (!goesOn)
                return true;
            if (!NextLine(segment) || segment.isEmpty())
                return false;
        }
    }
};

[[noreturn]] void ThrowDamaged(int line)
{
    throw EPlatformError(QStringLiteral("Settings file %1 is damaged at line %2")
                             .arg(TRegistry::HivePath())
                             .arg(line));
}

[[noreturn]] void ThrowTooLarge(const QString &path)
{
    throw EPlatformError(QStringLiteral("Settings file %1 is too large").arg(path));
}

// What tells one state of the file from another.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    time_t ModifiedSeconds = 0;
    long ModifiedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

FileIdentity IdentityOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec};
}

// The hive file opened for reading as it is now. Opening never waits on a pipe, and anything
// but a regular file of at most MaxHiveSize bytes is refused before a byte of it is read.
class HiveFile
{
public:
    explicit HiveFile(const QString &path)
        : Path(path),
          Fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        if (Fd < 0) {
            Unreadable = errno != ENOENT && errno != ENOTDIR;
            return;
        }
        struct stat status;
        if (::fstat(Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            Close();
            throw EPlatformError(
                QStringLiteral("Settings file %1 is not a regular file").arg(path));
        }
        if (status.st_size > MaxHiveSize) {
            Close();
            ThrowTooLarge(path);
        }
        Identity = IdentityOf(status);
    }
    ~HiveFile() { Close(); }
    HiveFile(const HiveFile &) = delete;
    HiveFile &operator=(const HiveFile &) = delete;

    bool IsOpen() const { return Fd >= 0; }
    bool Unreadable = false; // it is there but cannot be opened
    FileIdentity Identity;

    // A missing or empty file is an empty hive, and so is one that cannot be read.
    HiveContent Parse()
    {
        HiveContent hive;
        hive.Unreadable = Unreadable;
        QByteArray text;
        if (IsOpen() && !ReadAll(text))
            hive.Unreadable = true;
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        hive.DamagedLine = HiveParser(text).Parse(hive);
        return hive;
    }

private:
    QString Path;
    int Fd;

    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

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
            const ssize_t got = ::read(Fd, text.data() + size, std::size_t(text.size() - size));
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

// The last hive parsed, reused while its file stays the same. Everything runs on the one
// user-interface thread.
struct HiveCache {
    QString Path;
    FileIdentity Identity;
    std::shared_ptr<HiveContent> Hive;
};
HiveCache Cache;

// The hive as it is now, for an operation that only reads. An unreadable file has nothing to
// read; writes refuse it instead, so they never replace what they could not see.
std::shared_ptr<HiveContent> CurrentHive()
{
    const QString path = TRegistry::HivePath();
    HiveFile file(path);
    std::shared_ptr<HiveContent> hive;
    if (file.IsOpen() && Cache.Hive && Cache.Path == path && Cache.Identity == file.Identity) {
        hive = Cache.Hive;
    } else {
        hive = std::make_shared<HiveContent>(file.Parse());
        if (file.IsOpen())
            Cache = {path, file.Identity, hive};
    }
    if (hive->DamagedLine)
        ThrowDamaged(hive->DamagedLine);
    return hive;
}

QByteArray Quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

// Whether the quoted form gives the data back byte for byte: UTF-8 without line breaks or zero
// bytes, ended by exactly one zero byte.
bool Quotable(const QByteArray &data)
{
    if (!data.endsWith('\0'))
        return false;
    const QByteArray text = data.chopped(1);
    return !text.contains('\0') && !text.contains('\n') && !text.contains('\r') &&
           QString::fromUtf8(text).toUtf8() == text;
}

QByteArray ValueText(const HiveValue &value)
{
    QByteArray line = value.Name.isEmpty() ? QByteArray("@=") : Quoted(value.Name) + '=';
    if (value.Type == RegSz && Quotable(value.Data))
        return line + Quoted(QString::fromUtf8(value.Data.chopped(1))) + '\n';
    if (value.Type == RegDword && value.Data.size() == 4)
        return line +
               "dword:" + QByteArray::number(DwordOf(value.Data), 16).rightJustified(8, '0') + '\n';
    line += value.Type == RegBinary ? QByteArray("hex:")
                                    : "hex(" + QByteArray::number(value.Type, 16) + "):";
    QByteArray text;
    for (qsizetype i = 0; i < value.Data.size(); ++i) {
        QByteArray byte = value.Data.sliced(i, 1).toHex();
        if (i + 1 < value.Data.size())
            byte += ',';
        // Lines stay within 80 columns, as regedit keeps them.
        if (line.size() + byte.size() > 77) {
            text += line + "\\\n";
            line = "  ";
        }
        line += byte;
    }
    return text + line + '\n';
}

// Keys that only lead to their subkeys need no section of their own unless the file gave them
// one. A new section gets a blank line above it.
void AppendKey(QByteArray &text, HiveKey &key, const QString &path)
{
    IndexValues(key); // a name given twice is written once
    if (key.Listed || !key.Values.empty() || key.Subkeys.empty()) {
        text += key.Listed ? key.Before : QByteArray("\n");
        text += "[" + path.toUtf8() + "]\n";
        for (const HiveValue &value : key.Values)
            text += value.Before + ValueText(value);
    }
    for (HiveKey &sub : key.Subkeys)
        AppendKey(text, sub, path + u'\\' + sub.Name);
}

// Saves the hive and keeps it as the parsed copy of the file it becomes.
bool SaveHive(const QString &path, HiveContent hive)
{
    QByteArray text = hive.Leading + "REGEDIT4\n";
    for (HiveKey &key : hive.Root.Subkeys)
        AppendKey(text, key, key.Name);
    text += hive.Trailing;
    QSaveFile file(path);
    // Flushed before the commit, which in Qt 6.4 overlooks a failure of its own final flush
    // (disk full) and would replace the hive with a torn one.
    struct stat status;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        ::fstat(file.handle(), &status) != 0 || !file.commit())
        return false;
    Cache = {path, IdentityOf(status), std::make_shared<HiveContent>(std::move(hive))};
    return true;
}

// The writers' turn: an advisory lock on a lock file beside the hive. The kernel drops it when
// its holder ends in any way, so a killed writer never keeps the others waiting.
class WriterLock
{
public:
    explicit WriterLock(const QString &hivePath)
    {
        if (!QDir().mkpath(QFileInfo(hivePath).path()))
            return;
        Fd = ::open(QFile::encodeName(hivePath + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0666);
        while (Fd >= 0 && ::flock(Fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(Fd);
                Fd = -1;
            }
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

private:
    int Fd = -1;
};

// A writer killed in the middle of a save leaves its temporary file, named as QSaveFile names
// them; with the lock held no other save is under way, so every such file is left over.
void RemoveLeftovers(const QString &hivePath)
{
    const QFileInfo hive(hivePath);
    const QDir folder = hive.dir();
    for (const QString &name :
         folder.entryList({hive.fileName() + ".??????"}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

// One read-modify-write of the hive as it is now, under the writers' lock: change reports
// whether it made anything to save. Returns false when it did and the hive could not be saved.
bool ChangeHive(const std::function<bool(HiveKey &)> &change)
{
    const QString path = TRegistry::HivePath();
    const WriterLock lock(path);
    if (lock.Held())
        RemoveLeftovers(path);
    HiveContent hive = HiveFile(path).Parse();
    if (hive.DamagedLine)
        ThrowDamaged(hive.DamagedLine);
    if (!change(hive.Root))
        return true;
    return lock.Held() && !hive.Unreadable && SaveHive(path, std::move(hive));
}

HiveKey *OpenKeyIn(HiveKey &root, const QString &openPath)
{
    return openPath.isEmpty() ? nullptr : FindKey(root, KeyNames(openPath));
}

const HiveValue *ValueIn(HiveKey *key, const QString &name)
{
    return key ? FindValue(*key, name) : nullptr;
}

QString StringValue(HiveKey *key, const QString &name)
{
    const HiveValue *value = ValueIn(key, name);
    if (!value || value->Data.isEmpty())
        return QString();
    if (value->Type != RegSz && value->Type != RegExpandSz)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    const qsizetype end = value->Data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value->Data : value->Data.first(end));
}

int IntegerValue(HiveKey *key, const QString &name)
{
    const HiveValue *value = ValueIn(key, name);
    if (!value || value->Data.size() > 4)
        throw EPlatformError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (value->Type != RegDword)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return int(DwordOf(value->Data));
}

[[noreturn]] void ThrowNotSet(const QString &name)
{
    throw EPlatformError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void StoreValue(HiveKey *key, const HiveValue &value)
{
    if (!key || !StorableName(value.Name))
        ThrowNotSet(value.Name);
    SetValue(*key, value);
}

} // namespace

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    CloseKey();
    const QStringList names = KeyNames(key);
    if (names.isEmpty())
        return false;
    const bool opened =
        FindKey(CurrentHive()->Root, names) || (canCreate && ChangeHive([&](HiveKey &current) {
                                                    if (FindKey(current, names))
                                                        return false;
                                                    CreateKey(current, names);
                                                    return true;
                                                }));
    if (opened)
        OpenPath = key;
    return opened;
}

void TRegistry::CloseKey()
{
    OpenPath.clear();
}

bool TRegistry::ValueExists(const QString &name) const
{
    const auto hive = CurrentHive();
    return ValueIn(OpenKeyIn(hive->Root, OpenPath), name) != nullptr;
}

QString TRegistry::ReadString(const QString &name) const
{
    const auto hive = CurrentHive();
    return StringValue(OpenKeyIn(hive->Root, OpenPath), name);
}

int TRegistry::ReadInteger(const QString &name) const
{
    const auto hive = CurrentHive();
    return IntegerValue(OpenKeyIn(hive->Root, OpenPath), name);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    Change([&](RegistryChange &values) { values.WriteString(name, value); });
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    Change([&](RegistryChange &values) { values.WriteInteger(name, value); });
}

void TRegistry::Change(const std::function<void(RegistryChange &)> &change)
{
    // Without an open key there is nothing to lock or save: its writes fail as they come.
    if (OpenPath.isEmpty()) {
        RegistryChange values(nullptr);
        change(values);
        return;
    }
    QString firstWritten;
    const bool saved = ChangeHive([&](HiveKey &root) {
        RegistryChange values(OpenKeyIn(root, OpenPath));
        change(values);
        firstWritten = values.FirstWritten;
        return values.Written;
    });
    if (!saved)
        ThrowNotSet(firstWritten);
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QStringList names = KeyNames(key);
    QString path;
    try {
        path = HivePath();
    } catch (const EPlatformError &) {
        return false; // no settings folder, so no key to delete
    }
    if (names.isEmpty() || !QFile::exists(path))
        return false;
    const WriterLock lock(path);
    if (!lock.Held())
        return false;
    RemoveLeftovers(path);
    // A file that is no hive goes aside whole: nothing in it is lost and the next start seeds
    // afresh.
    const auto putAside = [&] {
        return std::rename(QFile::encodeName(path).constData(),
                           QFile::encodeName(path + ".damaged").constData()) == 0;
    };
    HiveContent hive;
    try {
        hive = HiveFile(path).Parse();
    } catch (const EPlatformError &) {
        return putAside(); // not a regular file, or too large
    }
    if (hive.DamagedLine)
        return putAside();
    return !hive.Unreadable && RemoveKey(hive.Root, names) && SaveHive(path, std::move(hive));
}

QString TRegistry::HivePath()
{
    // A relative XDG_CONFIG_HOME is to be ignored, and a home that is not an absolute path
    // gives no folder at all.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            throw EPlatformError(QStringLiteral("Cannot determine the settings folder: neither "
                                                "XDG_CONFIG_HOME nor HOME is an absolute path"));
        config = home + "/.config";
    }
    return QDir::cleanPath(config + "/sdvigunki/registry.reg");
}

bool RegistryChange::ValueExists(const QString &name) const
{
    return ValueIn(Key, name) != nullptr;
}

QString RegistryChange::ReadString(const QString &name) const
{
    return StringValue(Key, name);
}

int RegistryChange::ReadInteger(const QString &name) const
{
    return IntegerValue(Key, name);
}

void RegistryChange::WriteString(const QString &name, const QString &value)
{
    StoreValue(Key, HiveValue{name, RegSz, value.toUtf8() + '\0'});
    Wrote(name);
}

void RegistryChange::WriteInteger(const QString &name, int value)
{
    StoreValue(Key, HiveValue{name, RegDword, DwordBytes(quint32(value))});
    Wrote(name);
}

void RegistryChange::Wrote(const QString &name)
{
    if (!std::exchange(Written, true))
        FirstWritten = name;
}
