#include "store/HiveText.h"

#include <algorithm>
#include <utility>

namespace
{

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
    HiveParser(QByteArrayView text, qsizetype start) : Text(text), Next(start) {}

    // Comment and blank lines stay in the text: those above a section belong to it, so that
    // they go with its key, and those after the last value to the hive.
    int Parse(Hive &hive)
    {
        bool headerSeen = false;
        HiveKey *section = nullptr;
        QString line;
        while (NextLine(line)) {
            if (line.isEmpty() || (headerSeen && line.startsWith(u';'))) {
                if (PendingBegin < 0)
                    PendingBegin = LineBegin;
            } else if (!headerSeen) {
                if (line != u"REGEDIT4")
                    return LineNumber;
                headerSeen = true;
                PendingBegin = -1;
            } else if (line.startsWith(u'[')) {
                section = ParseSection(line, hive.Root);
                if (!section || Items > MaxHiveItems)
                    return LineNumber;
            } else if (!section || !ParseValue(line, *section) || ++Items > MaxHiveItems) {
                return LineNumber;
            }
        }
        hive.HeaderSeen = headerSeen;
        hive.TrailingBegin = qint32(headerSeen && PendingBegin >= 0 ? PendingBegin : Text.size());
        return NotUtf8 ? LineNumber : 0;
    }

private:
    QByteArrayView Text;
    qsizetype Next = 0;      // where the next line starts
    qsizetype LineBegin = 0; // where the line last read starts
    int LineNumber = 0;      // of the line last read
    bool NotUtf8 = false;
    qsizetype PendingBegin = -1; // where the comment and blank lines above the next line begin
    qsizetype Items = 0;         // keys and values so far

    // Where the line last read ends, its line break included.
    qint32 LineEnd() const { return qint32(std::min(Next, Text.size())); }

    // The next line without surrounding blanks; false at the end of the text or at a line that
    // is not UTF-8. What follows the last line break is no line of its own.
    bool NextLine(QString &line)
    {
        if (Next >= Text.size())
            return false;
        qsizetype end = Text.indexOf('\n', Next);
        if (end < 0)
            end = Text.size();
        const QByteArrayView current = Text.sliced(Next, end - Next);
        LineBegin = Next;
        Next = end + 1;
        ++LineNumber;
        if (!current.isValidUtf8()) {
            NotUtf8 = true;
            return false;
        }
        line = QString::fromUtf8(current).trimmed();
        return true;
    }

    // Only HKEY_LOCAL_MACHINE is kept, and a "[-...]" deletion is no key at all.
    HiveKey *ParseSection(const QString &line, HiveKey &root)
    {
        if (!line.endsWith(u']') || line.count(u'\\') >= MaxKeyDepth)
            return nullptr;
        const QStringList names = line.sliced(1, line.size() - 2).split(u'\\');
        if (!SameName(names.first(), RootKeyName) || names.contains(QString()))
            return nullptr;
        HiveKey &key = CreateKey(root, names, Items);
        const TextSpan section{qint32(PendingBegin >= 0 ? PendingBegin : LineBegin), LineEnd()};
        PendingBegin = -1;
        if (key.Section.Begin < 0) {
            key.Section = section;
        } else {
            if (!key.MoreSections)
                key.MoreSections = std::make_unique<std::vector<TextSpan>>();
            key.MoreSections->push_back(section);
        }
        return &key;
    }

    bool ParseValue(const QString &line, HiveKey &key)
    {
        HiveValue value;
        value.Lines.Begin = qint32(LineBegin);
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
        value.Lines.End = LineEnd();
        PendingBegin = -1;
        key.Values.push_back(std::move(value));
        key.Indexed = false;
        return true;
    }

    // Hex bytes between commas; a line ending in "\" goes on on the next line, which regedit
    // writes for long data.
    bool ReadBytes(QString segment, HiveValue &value)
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
                value.Data += char(number);
            }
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

// The value's lines as the program writes them, each ended by eol.
void AppendValue(QByteArray &text, const HiveValue &value, QByteArrayView eol)
{
    const qsizetype lineStart = text.size();
    if (value.Name.isEmpty())
        text += '@';
    else
        AppendQuoted(text, value.Name.toUtf8());
    text += '=';
    if (value.Type == RegSz && Quotable(value.Data)) {
        AppendQuoted(text, QByteArrayView(value.Data).chopped(1));
        text += eol;
        return;
    }
    if (value.Type == RegDword && value.Data.size() == 4) {
        text += "dword:" + QByteArray::number(DwordOf(value.Data), 16).rightJustified(8, '0');
        text += eol;
        return;
    }
    text += value.Type == RegBinary ? QByteArray("hex:")
                                    : "hex(" + QByteArray::number(value.Type, 16) + "):";
    // Within 80 columns, as regedit keeps lines.
    qsizetype column = text.size() - lineStart;
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < value.Data.size(); ++i) {
        const bool last = i + 1 == value.Data.size();
        if (column + (last ? 2 : 3) > 77) {
            text += '\\';
            text += eol;
            text += "  ";
            column = 2;
        }
        const uchar byte = uchar(value.Data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
        if (!last)
            text += ',';
        column += last ? 2 : 3;
    }
    text += eol;
}

// Where the key's last line in the text ends, or -1 when it has none.
qint32 KeyEnd(const HiveKey &key)
{
    qint32 end = key.Section.End;
    if (key.MoreSections)
        for (const TextSpan &section : *key.MoreSections)
            end = std::max(end, section.End);
    for (const HiveValue &value : key.Values) {
        end = std::max(end, value.Lines.End);
        for (const TextSpan &duplicate : value.Duplicates)
            end = std::max(end, duplicate.End);
    }
    return end;
}

qint32 SubtreeEnd(const HiveKey &key)
{
    qint32 end = KeyEnd(key);
    for (const auto &sub : key.Subkeys)
        end = std::max(end, SubtreeEnd(*sub));
    return end;
}

// Where the first section of the key's subtree begins, or -1 when it has none.
qint32 SubtreeBegin(const HiveKey &key)
{
    qint32 begin = key.Section.Begin;
    for (const auto &sub : key.Subkeys) {
        const qint32 below = SubtreeBegin(*sub);
        if (below >= 0 && (begin < 0 || below < begin))
            begin = below;
    }
    return begin;
}

// The line end of the text's first line, which lines written take too.
QByteArray LineEndOf(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\n');
    return end > 0 && text[end - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// Makes the text of a hive from its old text and what changed in it: each change is an edit
// of the old text, and the rest is copied. The offsets the hive holds are then moved to the new
// text.
class HiveWriter
{
public:
    explicit HiveWriter(Hive &hive) : Target(hive), Eol(LineEndOf(hive.Text)) {}

    QByteArray Write()
    {
        const QByteArray &old = Target.Text;
        for (const TextSpan &removed : Target.Removed)
            Edits.push_back({removed.Begin, removed.End, Replaced});
        LinesRemoved = !Target.Removed.empty();
        const Anchor top{Target.Root, nullptr};
        const bool addHeader = !Target.HeaderSeen && !Target.Root.Subkeys.empty();
        if (addHeader)
            Insert(qint32(old.size()), Added, "REGEDIT4" + Eol);
        QByteArray path;
        for (const auto &key : Target.Root.Subkeys) {
            path = key->Name.toUtf8();
            WriteKey(*key, path, top);
        }
        if (Edits.empty())
            return old;
        EndLastLine();
        std::stable_sort(Edits.begin(), Edits.end(), [](const Edit &a, const Edit &b) {
            return a.Begin != b.Begin ? a.Begin < b.Begin : a.Order < b.Order;
        });

        // The new text, and where each edit's text stands in it.
        Shifts.reserve(Edits.size() + 1);
        Shifts.push_back(0);
        for (const Edit &edit : Edits)
            Shifts.push_back(Shifts.back() + qint32(edit.Text.size()) - (edit.End - edit.Begin));
        QByteArray text;
        text.reserve(old.size() + Shifts.back());
        qint32 copied = 0;
        std::vector<qint32> placed;
        placed.reserve(Edits.size());
        for (const Edit &edit : Edits) {
            text += QByteArrayView(old).sliced(copied, edit.Begin - copied);
            placed.push_back(qint32(text.size()));
            text += edit.Text;
            copied = edit.End;
        }
        text += QByteArrayView(old).sliced(copied);

        if (LinesRemoved) {
            // Comment lines about lines taken out may now stand above another section, and a
            // key removed may have been the one whose section first named a key above it: the
            // hive is read again from the text. Rare: a key deleted, a name given twice set.
            Target = Hive{};
            ParseHive(text, Target);
            return text;
        }
        Move(Target.Root);
        for (std::size_t i = 0; i < Edits.size(); ++i)
            for (const auto &[offset, within] : Edits[i].Placed)
                *offset = placed[i] + within;
        Target.TrailingBegin = MovedBegin(Target.TrailingBegin);
        Target.HeaderSeen = Target.HeaderSeen || addHeader;
        Target.Removed.clear();
        Target.Text = text;
        return text;
    }

private:
    // At one place in the old text: the line end that the last line lacked, then new values
    // (of the section above), then new sections, then what replaces the text from there on.
    enum EditOrder { LineEnded, Added, AddedSection, Replaced };
    struct Edit {
        qint32 Begin; // the old text from Begin up to End gives way to Text
        qint32 End;
        EditOrder Order;
        QByteArray Text = {};
        std::vector<std::pair<qint32 *, qint32>> Placed = {}; // offsets of what Text holds
    };
    // Where a key without text of its own goes: after the last line of its parent's subtree,
    // or when that has none, of the nearest one above that has; at the end of the keys when
    // none has.
    struct Anchor {
        const HiveKey &Key;
        const Anchor *Up;
        mutable qint32 End = -2; // worked out when first asked
        qint32 Point(qint32 atTheEnd) const
        {
            if (!Up)
                return atTheEnd;
            if (End == -2)
                End = SubtreeEnd(Key);
            return End >= 0 ? End : Up->Point(atTheEnd);
        }
    };

    Hive &Target;
    QByteArray Eol;
    std::vector<Edit> Edits;
    bool LinesRemoved = false;  // of keys removed or of names given twice
    std::vector<qint32> Shifts; // how far the old text moves before each edit

    Edit &Insert(qint32 at, EditOrder order, QByteArray text = {})
    {
        return Edits.emplace_back(Edit{at, at, order, std::move(text)});
    }

    static void AddValue(Edit &edit, HiveValue &value, QByteArrayView eol)
    {
        edit.Placed.push_back({&value.Lines.Begin, qint32(edit.Text.size())});
        AppendValue(edit.Text, value, eol);
        edit.Placed.push_back({&value.Lines.End, qint32(edit.Text.size())});
        value.Changed = false;
    }

    // Keys that only lead to their subkeys need no section of their own unless the file gave
    // them one. A new section gets a blank line above it, and goes above the sections of the
    // key's subkeys when they have some. The path grows and shrinks as it goes down.
    void WriteKey(HiveKey &key, QByteArray &path, const Anchor &parent)
    {
        if (key.Section.Begin < 0 && (!key.Values.empty() || key.Subkeys.empty())) {
            const qint32 below = SubtreeBegin(key);
            Edit &edit =
                Insert(below >= 0 ? below : parent.Point(Target.TrailingBegin), AddedSection, Eol);
            edit.Placed.push_back({&key.Section.Begin, 0});
            edit.Text += '[' + path + ']' + Eol;
            edit.Placed.push_back({&key.Section.End, qint32(edit.Text.size())});
            for (HiveValue &value : key.Values)
                AddValue(edit, value, Eol);
        } else if (key.Section.Begin >= 0) {
            qint32 end = -1; // of the key's last line, once a value goes after it
            for (HiveValue &value : key.Values) {
                if (!value.Changed)
                    continue;
                if (value.Lines.Begin >= 0) {
                    AddValue(Edits.emplace_back(Edit{value.Lines.Begin, value.Lines.End, Replaced}),
                             value, Eol);
                    for (const TextSpan &duplicate : value.Duplicates)
                        Edits.push_back({duplicate.Begin, duplicate.End, Replaced});
                    LinesRemoved = LinesRemoved || !value.Duplicates.empty();
                } else {
                    if (end < 0)
                        end = KeyEnd(key);
                    AddValue(Insert(end, Added), value, Eol);
                }
            }
        }
        const Anchor here{key, &parent};
        for (const auto &sub : key.Subkeys) {
            const qsizetype length = path.size();
            path += '\\' + sub->Name.toUtf8();
            WriteKey(*sub, path, here);
            path.truncate(length);
        }
    }

    // Text added after a last line without a line end starts on a line of its own.
    void EndLastLine()
    {
        const QByteArray &old = Target.Text;
        const qint32 size = qint32(old.size());
        const bool bomOnly = size == 3 && old.startsWith("\xEF\xBB\xBF");
        if (size == 0 || bomOnly || old.endsWith('\n'))
            return;
        bool added = false;
        for (const Edit &edit : Edits) {
            if (edit.End == size && edit.Begin < size)
                return; // the last line is written anew or removed
            added = added || edit.Begin == size;
        }
        if (added)
            Insert(size, LineEnded, Eol);
    }

    // Where an offset of the old text stands in the new one: the start of something goes after
    // what was added at that place, the end of something before it, but after the line end
    // that completed it.
    qint32 Moved(qint32 offset, EditOrder upTo) const
    {
        const auto after = std::lower_bound(
            Edits.begin(), Edits.end(), std::pair{offset, upTo}, [](const Edit &edit, auto key) {
                return edit.Begin != key.first ? edit.Begin < key.first : edit.Order < key.second;
            });
        return offset + Shifts[std::size_t(after - Edits.begin())];
    }
    qint32 MovedBegin(qint32 offset) const { return Moved(offset, Replaced); }
    TextSpan Moved(TextSpan span) const
    {
        return span.Begin < 0 ? span
                              : TextSpan{Moved(span.Begin, Replaced), Moved(span.End, Added)};
    }

    void Move(HiveKey &key)
    {
        key.Section = Moved(key.Section);
        if (key.MoreSections)
            for (TextSpan &section : *key.MoreSections)
                section = Moved(section);
        for (HiveValue &value : key.Values) {
            value.Lines = Moved(value.Lines);
            for (TextSpan &duplicate : value.Duplicates)
                duplicate = Moved(duplicate);
        }
        for (const auto &sub : key.Subkeys)
            Move(*sub);
    }
};

} // namespace

int ParseHive(const QByteArray &text, Hive &hive)
{
    hive.Text = text;
    return HiveParser(text, text.startsWith("\xEF\xBB\xBF") ? 3 : 0).Parse(hive);
}

QByteArray HiveText(Hive &hive)
{
    return HiveWriter(hive).Write();
}
