#include "HiveText.h"

#include <algorithm>
#include <utility>

namespace
{

const QString RootName = QStringLiteral("HKEY_LOCAL_MACHINE");

// Below this many subkeys or values a key is searched through; from it on, it keeps an index.
// An index costs far more than a few names, and most keys hold one or two.
constexpr std::size_t IndexedFrom = 16;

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

HiveKey *FindSubkey(HiveKey &key, QStringView name)
{
    if (key.Subkeys.size() < IndexedFrom) {
        for (const auto &sub : key.Subkeys)
            if (SameName(sub->Name, name))
                return sub.get();
        return nullptr;
    }
    if (std::size_t(key.SubkeyIndex.size()) != key.Subkeys.size()) {
        key.SubkeyIndex.clear();
        for (std::size_t i = 0; i < key.Subkeys.size(); ++i)
            key.SubkeyIndex.insert(IndexName{key.Subkeys[i]->Name}, qsizetype(i));
    }
    const auto found = key.SubkeyIndex.constFind(IndexName{name.toString()});
    return found == key.SubkeyIndex.cend() ? nullptr : key.Subkeys[*found].get();
}

// Adds to made the number of keys it had to create.
HiveKey &CreateKeyCounting(HiveKey &root, const QStringList &names, qsizetype &made)
{
    HiveKey *key = &root;
    for (const QString &name : names) {
        HiveKey *sub = FindSubkey(*key, name);
        if (!sub) {
            if (!key->SubkeyIndex.isEmpty())
                key->SubkeyIndex.insert(IndexName{name}, qsizetype(key->Subkeys.size()));
            key->Subkeys.push_back(std::make_unique<HiveKey>(HiveKey{name}));
            sub = key->Subkeys.back().get();
            ++made;
        }
        key = sub;
    }
    return *key;
}

// Where the value of that name stands among the key's values that are indexed, or -1.
qsizetype FindIndexed(HiveKey &key, std::size_t count, QStringView name)
{
    if (count < IndexedFrom) {
        for (std::size_t i = 0; i < count; ++i)
            if (SameName(key.Values[i].Name, name))
                return qsizetype(i);
        return -1;
    }
    if (std::size_t(key.ValueIndex.size()) != count) {
        key.ValueIndex.clear();
        for (std::size_t i = 0; i < count; ++i)
            key.ValueIndex.insert(IndexName{key.Values[i].Name}, qsizetype(i));
    }
    return key.ValueIndex.value(IndexName{name.toString()}, -1);
}

// A name given twice keeps the place of its first line and the data of its last, and the lines
// above both. Done at the first look-up, so that reading a large hive costs nothing for the keys
// that are never used.
void IndexValues(HiveKey &key)
{
    if (key.Indexed)
        return;
    key.Indexed = true;
    key.ValueIndex.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < key.Values.size(); ++i) {
        HiveValue &value = key.Values[i];
        const qsizetype found = FindIndexed(key, kept, value.Name);
        if (found < 0) {
            if (!key.ValueIndex.isEmpty())
                key.ValueIndex.insert(IndexName{value.Name}, qsizetype(kept));
            if (kept != i)
                key.Values[kept] = std::move(value);
            ++kept;
        } else {
            HiveValue &old = key.Values[found];
            old.Type = value.Type;
            old.Data = std::move(value.Data);
            old.Before += value.Before;
            old.FirstLineBytes = value.FirstLineBytes;
            old.LineBytes = value.LineBytes;
        }
    }
    key.Values.resize(kept);
}

class HiveParser
{
public:
    explicit HiveParser(QByteArrayView text) : Text(text) {}

    // Comment and blank lines are kept with the value or section below them, and those above
    // the header or after the last value with the hive.
    int Parse(Hive &hive)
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
                if (!section || Items > MaxHiveItems)
                    return LineNumber;
            } else if (!section || !ParseValue(line, *section) || ++Items > MaxHiveItems) {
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
    QByteArray Pending;  // comment and blank lines not yet given to what follows them
    qsizetype Items = 0; // keys and values so far

    // The line last read as it stands, without the CRs at its end, so that it is written the
    // same way again.
    QByteArray RawLine() const
    {
        QByteArrayView line = Current;
        while (line.endsWith('\r'))
            line.chop(1);
        return line.toByteArray();
    }

    // The next line without surrounding blanks; false at the end of the text or at a line that
    // is not UTF-8. What follows the last line break is no line of its own.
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
        HiveKey &key = CreateKeyCounting(root, names, Items);
        if (!key.Listed) {
            key.Listed = true;
            key.Before = std::exchange(Pending, {});
        }
        return &key;
    }

    bool ParseValue(const QString &line, HiveKey &key)
    {
        HiveValue value;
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
            if (!ReadBytes(data.sliced(4).toString(), value))
                return false;
        } else if (data.startsWith(u"hex(", Qt::CaseInsensitive)) {
            const qsizetype close = data.indexOf(u"):");
            if (close < 0 || !ParseHexNumber(data.sliced(4, close - 4), 8, value.Type) ||
                !ReadBytes(data.sliced(close + 2).toString(), value))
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
    // writes for long data. The bytes of the first two lines tell how the data was wrapped.
    bool ReadBytes(QString segment, HiveValue &value)
    {
        for (int lineIndex = 0;; ++lineIndex) {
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
                value.Data += char(number);
            }
            if (lineIndex == 0)
                value.FirstLineBytes = qint32(bytes.size());
            else if (lineIndex == 1)
                value.LineBytes = qint32(bytes.size());
            if (!goesOn) {
                value.Data.squeeze();
                return true;
            }
            if (!NextLine(segment) || segment.isEmpty())
                return false;
        }
    }
};

// "..." with \ and " escaped, straight from UTF-8, where neither byte is part of another
// character.
void AppendQuoted(QByteArray &text, QByteArrayView utf8)
{
    text += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\\' || utf8[i] == '"') {
            text += utf8.sliced(from, i - from);
            text += '\\';
            from = i;
        }
    }
    text += utf8.sliced(from);
    text += '"';
}

// Whether the quoted form gives the data back byte for byte: UTF-8 without line breaks or zero
// bytes, ended by exactly one zero byte.
bool Quotable(const QByteArray &data)
{
    if (!data.endsWith('\0'))
        return false;
    const QByteArrayView text = QByteArrayView(data).chopped(1);
    return !text.contains('\0') && !text.contains('\n') && !text.contains('\r') &&
           text.isValidUtf8();
}

void AppendValue(QByteArray &text, const HiveValue &value)
{
    const qsizetype lineStart = text.size();
    if (value.Name.isEmpty())
        text += '@';
    else
        AppendQuoted(text, value.Name.toUtf8());
    text += '=';
    if (value.Type == RegSz && Quotable(value.Data)) {
        AppendQuoted(text, QByteArrayView(value.Data).chopped(1));
        text += '\n';
        return;
    }
    if (value.Type == RegDword && value.Data.size() == 4) {
        text +=
            "dword:" + QByteArray::number(DwordOf(value.Data), 16).rightJustified(8, '0') + '\n';
        return;
    }
    text += value.Type == RegBinary ? QByteArray("hex:")
                                    : "hex(" + QByteArray::number(value.Type, 16) + "):";
    // As the file had it, or within 80 columns as regedit keeps lines.
    const bool asRead = value.FirstLineBytes >= 0;
    qsizetype onLine = 0;     // bytes on the current line
    qsizetype lineBytes = -1; // how many the current line takes, when known
    if (asRead)
        lineBytes = value.FirstLineBytes;
    qsizetype column = text.size() - lineStart;
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < value.Data.size(); ++i) {
        const bool last = i + 1 == value.Data.size();
        const bool full =
            asRead ? (value.LineBytes > 0 && onLine == lineBytes) : column + (last ? 2 : 3) > 77;
        if (full) {
            text += "\\\n  ";
            column = 2;
            onLine = 0;
            lineBytes = value.LineBytes;
        }
        const uchar byte = uchar(value.Data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
        if (!last)
            text += ',';
        column += last ? 2 : 3;
        ++onLine;
    }
    text += '\n';
}

// Keys that only lead to their subkeys need no section of their own unless the file gave them
// one. A new section gets a blank line above it. The path grows and shrinks as it goes down.
void AppendKey(QByteArray &text, HiveKey &key, QByteArray &path)
{
    IndexValues(key); // a name given twice is written once
    if (key.Listed || !key.Values.empty() || key.Subkeys.empty()) {
        text += key.Listed ? key.Before : QByteArray("\n");
        text += '[' + path + "]\n";
        for (const HiveValue &value : key.Values) {
            text += value.Before;
            AppendValue(text, value);
        }
    }
    for (const auto &sub : key.Subkeys) {
        const qsizetype length = path.size();
        path += '\\' + sub->Name.toUtf8();
        AppendKey(text, *sub, path);
        path.truncate(length);
    }
}

} // namespace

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

int ParseHive(QByteArrayView text, Hive &hive)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    return HiveParser(text).Parse(hive);
}

QByteArray HiveText(Hive &hive)
{
    QByteArray text = hive.Leading + "REGEDIT4\n";
    QByteArray path;
    for (const auto &key : hive.Root.Subkeys) {
        path = key->Name.toUtf8();
        AppendKey(text, *key, path);
    }
    text += hive.Trailing;
    return text;
}

qsizetype HiveItems(const HiveKey &root)
{
    qsizetype items = qsizetype(root.Values.size());
    for (const auto &sub : root.Subkeys)
        items += 1 + HiveItems(*sub);
    return items;
}

bool StorableName(const QString &name)
{
    return !name.contains(u'\n') && !name.contains(u'\r');
}

QStringList KeyNames(const QString &key)
{
    const QStringList names = key.split(u'\\');
    for (const QString &name : names)
        if (name.isEmpty() || !StorableName(name))
            return {};
    return QStringList{RootName} + names;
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
    qsizetype made = 0;
    return CreateKeyCounting(root, names, made);
}

bool RemoveKey(HiveKey &root, const QStringList &names)
{
    HiveKey *parent = FindKey(root, names.first(names.size() - 1));
    if (!parent)
        return false;
    const auto found = std::find_if(
        parent->Subkeys.begin(), parent->Subkeys.end(),
        [&](const std::unique_ptr<HiveKey> &sub) { return SameName(sub->Name, names.last()); });
    if (found == parent->Subkeys.end())
        return false;
    parent->Subkeys.erase(found);
    parent->SubkeyIndex.clear(); // rebuilt at the next look-up
    return true;
}

HiveValue *FindValue(HiveKey &key, const QString &name)
{
    IndexValues(key);
    const qsizetype found = FindIndexed(key, key.Values.size(), name);
    return found < 0 ? nullptr : &key.Values[found];
}

void SetValue(HiveKey &key, HiveValue value)
{
    if (HiveValue *old = FindValue(key, value.Name)) {
        old->Type = value.Type;
        old->Data = std::move(value.Data);
        old->FirstLineBytes = value.FirstLineBytes;
        old->LineBytes = value.LineBytes;
    } else {
        if (!key.ValueIndex.isEmpty())
            key.ValueIndex.insert(IndexName{value.Name}, qsizetype(key.Values.size()));
        key.Values.push_back(std::move(value));
    }
}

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
