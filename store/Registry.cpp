#include "Registry.h"

#include "PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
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

// How long a write waits for another copy of the program to finish its own.
constexpr int LockTimeoutMs = 10000;

struct TValue {
    QString Name; // empty for the key's default value
    quint32 Type;
    QByteArray Data;
};

// Names compare as the registry compares them: ASCII letters without regard to case, the rest
// exactly. This is the form they compare in.
QString foldedName(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return folded;
}

bool sameName(const QString &a, const QString &b)
{
    return foldedName(a) == foldedName(b);
}

// Values and subkeys are found through an index by folded name, so that a hive of many
// thousand values still reads in a moment.
struct TKey {
    QString Name;
    std::vector<TValue> Values;
    std::vector<TKey> Subkeys;
    QHash<QString, std::size_t> ValueIndex;
    QHash<QString, std::size_t> SubkeyIndex;
};

// A line break in a name would end its line in the hive file.
bool storableName(const QString &name)
{
    return !name.contains(u'\n') && !name.contains(u'\r');
}

// The full path of a key given relative to HKEY_LOCAL_MACHINE, or an empty list when the path
// holds a name that cannot be a key's.
QStringList keyNames(const QString &key)
{
    const QStringList names = key.split(u'\\');
    for (const QString &name : names)
        if (name.isEmpty() || !storableName(name))
            return {};
    return QStringList{RootName} + names;
}

TKey *findSubkey(TKey &key, const QString &name)
{
    const auto found = key.SubkeyIndex.constFind(foldedName(name));
    return found == key.SubkeyIndex.cend() ? nullptr : &key.Subkeys[*found];
}

TKey *findKey(TKey &root, const QStringList &names)
{
    TKey *key = &root;
    for (const QString &name : names) {
        key = findSubkey(*key, name);
        if (!key)
            return nullptr;
    }
    return key;
}

TKey &createKey(TKey &root, const QStringList &names)
{
    TKey *key = &root;
    for (const QString &name : names) {
        TKey *sub = findSubkey(*key, name);
        if (!sub) {
            key->SubkeyIndex.insert(foldedName(name), key->Subkeys.size());
            key->Subkeys.push_back(TKey{name, {}, {}, {}, {}});
            sub = &key->Subkeys.back();
        }
        key = sub;
    }
    return *key;
}

bool removeKey(TKey &root, const QStringList &names)
{
    TKey *parent = findKey(root, names.first(names.size() - 1));
    if (!parent)
        return false;
    const auto found =
        std::find_if(parent->Subkeys.begin(), parent->Subkeys.end(),
                     [&](const TKey &sub) { return sameName(sub.Name, names.last()); });
    if (found == parent->Subkeys.end())
        return false;
    parent->Subkeys.erase(found);
    parent->SubkeyIndex.clear();
    for (std::size_t i = 0; i < parent->Subkeys.size(); ++i)
        parent->SubkeyIndex.insert(foldedName(parent->Subkeys[i].Name), i);
    return true;
}

TValue *findValue(TKey &key, const QString &name)
{
    const auto found = key.ValueIndex.constFind(foldedName(name));
    return found == key.ValueIndex.cend() ? nullptr : &key.Values[*found];
}

// A value already there keeps its place and the case of its name.
void setValue(TKey &key, const TValue &value)
{
    if (TValue *old = findValue(key, value.Name)) {
        old->Type = value.Type;
        old->Data = value.Data;
    } else {
        key.ValueIndex.insert(foldedName(value.Name), key.Values.size());
        key.Values.push_back(value);
    }
}

// Shorter data reads as if padded with zero bytes.
quint32 dwordOf(const QByteArray &data)
{
    quint32 number = 0;
    for (qsizetype i = 0; i < data.size() && i < 4; ++i)
        number |= quint32(uchar(data[i])) << (8 * i);
    return number;
}

QByteArray dwordBytes(quint32 number)
{
    QByteArray data;
    for (int i = 0; i < 4; ++i)
        data += char(number >> (8 * i));
    return data;
}

int hexDigit(QChar c)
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
bool parseHexNumber(QStringView text, int maxDigits, quint32 &number)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    number = 0;
    for (QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        number = number * 16 + quint32(digit);
    }
    return true;
}

// Reads a "..." string at pos, where only \\ and \" are escapes; pos ends past the closing quote.
bool readQuoted(const QString &line, qsizetype &pos, QString &text)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c == u'\\') {
            if (++pos == line.size() || (line[pos] != u'\\' && line[pos] != u'"'))
                return false;
            c = line[pos];
        }
        text += c;
    }
    return false;
}

class THiveParser
{
public:
    explicit THiveParser(const QByteArray &text) : Lines(text.split('\n')) {}

    // Fills root from the text; returns the 1-based number of the first line that does not
    // parse, or 0 when all of them did.
    int Parse(TKey &root)
    {
        bool headerSeen = false;
        TKey *section = nullptr;
        QString line;
        while (NextLine(line)) {
            if (line.isEmpty())
                continue;
            if (!headerSeen) {
                if (line != u"REGEDIT4")
                    return LineNumber;
                headerSeen = true;
            } else if (line.startsWith(u';')) {
                continue;
            } else if (line.startsWith(u'[')) {
                section = ParseSection(line, root);
                if (!section)
                    return LineNumber;
            } else if (!section || !ParseValue(line, *section)) {
                return LineNumber;
            }
        }
        return NotUtf8 ? LineNumber : 0;
    }

private:
    QList<QByteArray> Lines;
    int LineNumber = 0; // of the line last read
    bool NotUtf8 = false;

    // The next line without surrounding blanks; false at the end of the text or at a line that
    // is not UTF-8.
    bool NextLine(QString &line)
    {
        if (LineNumber >= Lines.size())
            return false;
        const QByteArray &bytes = Lines[LineNumber++];
        if (!bytes.isValidUtf8()) {
            NotUtf8 = true;
            return false;
        }
        line = QString::fromUtf8(bytes).trimmed();
        return true;
    }

    // Only HKEY_LOCAL_MACHINE is kept, and a "[-...]" deletion is no key at all.
    static TKey *ParseSection(const QString &line, TKey &root)
    {
        if (!line.endsWith(u']') || line.count(u'\\') >= MaxKeyDepth)
            return nullptr;
        const QStringList names = line.sliced(1, line.size() - 2).split(u'\\');
        if (!sameName(names.first(), RootName) || names.contains(QString()))
            return nullptr;
        return &createKey(root, names);
    }

    bool ParseValue(const QString &line, TKey &key)
    {
        TValue value{QString(), 0, {}};
        qsizetype pos = 0;
        if (line.startsWith(u'@'))
            pos = 1;
        else if (!readQuoted(line, pos, value.Name))
            return false;
        if (pos == line.size() || line[pos] != u'=')
            return false;
        const QString data = line.sliced(pos + 1);
        if (data.startsWith(u'"')) {
            qsizetype end = 0;
            QString text;
            if (!readQuoted(data, end, text) || end != data.size())
                return false;
            value.Type = RegSz;
            value.Data = text.toUtf8() + '\0';
        } else if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
            quint32 number;
            if (!parseHexNumber(QStringView(data).sliced(6), 8, number))
                return false;
            value.Type = RegDword;
            value.Data = dwordBytes(number);
        } else if (data.startsWith(u"hex:", Qt::CaseInsensitive)) {
            value.Type = RegBinary;
            if (!ReadBytes(data.sliced(4), value.Data))
                return false;
        } else if (data.startsWith(u"hex(", Qt::CaseInsensitive)) {
            const qsizetype close = data.indexOf(u"):");
            if (close < 0 ||
                !parseHexNumber(QStringView(data).sliced(4, close - 4), 8, value.Type) ||
                !ReadBytes(data.sliced(close + 2), value.Data))
                return false;
        } else {
            return false;
        }
        setValue(key, value);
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
                if (!parseHexNumber(byte.trimmed(), 2, number))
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

struct THive {
    TKey Root; // above HKEY_LOCAL_MACHINE, the one root a hive holds
    int DamagedLine = 0;
    bool Unreadable = false;
};

// A missing or empty file is an empty hive.
THive loadHive(const QString &path)
{
    THive hive;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        hive.Unreadable = file.exists();
        return hive;
    }
    QByteArray text = file.readAll();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    hive.DamagedLine = THiveParser(text).Parse(hive.Root);
    return hive;
}

[[noreturn]] void throwDamaged(int line)
{
    throw EPlatformError(QStringLiteral("Settings file %1 is damaged at line %2")
                             .arg(TRegistry::HivePath())
                             .arg(line));
}

// The hive as it is now, for an operation that only reads. An unreadable file has nothing to
// read; writes refuse it instead, so they never replace what they could not see.
TKey readHive()
{
    THive hive = loadHive(TRegistry::HivePath());
    if (hive.DamagedLine)
        throwDamaged(hive.DamagedLine);
    return std::move(hive.Root);
}

QByteArray quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

// Whether the quoted form gives the data back byte for byte: UTF-8 without line breaks or zero
// bytes, ended by exactly one zero byte.
bool quotable(const QByteArray &data)
{
    if (!data.endsWith('\0'))
        return false;
    const QByteArray text = data.chopped(1);
    return !text.contains('\0') && !text.contains('\n') && !text.contains('\r') &&
           QString::fromUtf8(text).toUtf8() == text;
}

QByteArray valueText(const TValue &value)
{
    QByteArray line = value.Name.isEmpty() ? QByteArray("@=") : quoted(value.Name) + '=';
    if (value.Type == RegSz && quotable(value.Data))
        return line + quoted(QString::fromUtf8(value.Data.chopped(1))) + '\n';
    if (value.Type == RegDword && value.Data.size() == 4)
        return line +
               "dword:" + QByteArray::number(dwordOf(value.Data), 16).rightJustified(8, '0') + '\n';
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

// Keys that only lead to their subkeys need no section of their own.
void appendKey(QByteArray &text, const TKey &key, const QString &path)
{
    if (!key.Values.empty() || key.Subkeys.empty()) {
        text += "\n[" + path.toUtf8() + "]\n";
        for (const TValue &value : key.Values)
            text += valueText(value);
    }
    for (const TKey &sub : key.Subkeys)
        appendKey(text, sub, path + u'\\' + sub.Name);
}

bool saveHive(const QString &path, const TKey &root)
{
    QByteArray text = "REGEDIT4\n";
    for (const TKey &key : root.Subkeys)
        appendKey(text, key, key.Name);
    QSaveFile file(path);
    // Flushed before the commit, which in Qt 6.4 overlooks a failure of its own final flush
    // (disk full) and would replace the hive with a torn one.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush() &&
           file.commit();
}

// Writers take turns through a lock file beside the hive, so the folder has to come first.
bool lockHive(QLockFile &lock)
{
    return QDir().mkpath(QFileInfo(TRegistry::HivePath()).path()) && lock.tryLock(LockTimeoutMs);
}

// One read-modify-write of the hive: change reports whether it made anything to save. Returns
// whether the change was saved.
bool changeHive(const std::function<bool(TKey &)> &change)
{
    const QString path = TRegistry::HivePath();
    QLockFile lock(path + ".lock");
    if (!lockHive(lock))
        return false;
    THive hive = loadHive(path);
    if (hive.DamagedLine)
        throwDamaged(hive.DamagedLine);
    return !hive.Unreadable && change(hive.Root) && saveHive(path, hive.Root);
}

// The value in the open key, if a key is open and both are still there.
std::optional<TValue> storedValue(const QString &openPath, const QString &name)
{
    if (openPath.isEmpty())
        return std::nullopt;
    TKey root = readHive();
    TKey *key = findKey(root, keyNames(openPath));
    TValue *value = key ? findValue(*key, name) : nullptr;
    if (!value)
        return std::nullopt;
    return *value;
}

void writeValue(const QString &openPath, const TValue &value)
{
    const QStringList names = keyNames(openPath);
    const bool saved =
        !openPath.isEmpty() && storableName(value.Name) && changeHive([&](TKey &root) {
            TKey *key = findKey(root, names);
            if (key)
                setValue(*key, value);
            return key != nullptr;
        });
    if (!saved)
        throw EPlatformError(QStringLiteral("Failed to set data for '%1'").arg(value.Name));
}

} // namespace

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    CloseKey();
    const QStringList names = keyNames(key);
    if (names.isEmpty())
        return false;
    TKey root = readHive();
    const bool opened = findKey(root, names) || (canCreate && changeHive([&](TKey &current) {
                                                     createKey(current, names);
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
    return storedValue(OpenPath, name).has_value();
}

QString TRegistry::ReadString(const QString &name) const
{
    const std::optional<TValue> value = storedValue(OpenPath, name);
    if (!value || value->Data.isEmpty())
        return QString();
    if (value->Type != RegSz && value->Type != RegExpandSz)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    const qsizetype end = value->Data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? value->Data : value->Data.first(end));
}

int TRegistry::ReadInteger(const QString &name) const
{
    const std::optional<TValue> value = storedValue(OpenPath, name);
    if (!value || value->Data.size() > 4)
        throw EPlatformError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (value->Type != RegDword)
        throw EPlatformError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return int(dwordOf(value->Data));
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    writeValue(OpenPath, TValue{name, RegSz, value.toUtf8() + '\0'});
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    writeValue(OpenPath, TValue{name, RegDword, dwordBytes(quint32(value))});
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QStringList names = keyNames(key);
    const QString path = HivePath();
    if (names.isEmpty() || !QFile::exists(path))
        return false;
    QLockFile lock(path + ".lock");
    if (!lockHive(lock))
        return false;
    THive hive = loadHive(path);
    // A damaged hive goes aside whole: nothing in it is lost and the next start seeds afresh.
    if (hive.DamagedLine)
        return std::rename(QFile::encodeName(path).constData(),
                           QFile::encodeName(path + ".damaged").constData()) == 0;
    return !hive.Unreadable && removeKey(hive.Root, names) && saveHive(path, hive.Root);
}

QString TRegistry::HivePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/sdvigunki/registry.reg";
}
