// The settings hive's text read as the program reads it, from memory: every parse that succeeds
// is looked up as the program looks values up and must be written back byte for byte. Then one
// value is set: the text written differs from the input only in that value's lines, and the
// hive the save leaves behind is the one a parse of the new text gives. A subkey added and
// another removed must leave the same agreement.
#include "HiveText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{

// Tells which check failed, since the fuzzer's report shows only where it aborted.
void Check(bool holds, int line = __builtin_LINE())
{
    if (holds)
        return;
    std::fprintf(stderr, "check at line %d failed\n", line);
    std::abort();
}

// The text without the given stretches, which are in file order and do not overlap.
QByteArray Without(const QByteArray &text, std::vector<TextSpan> spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const TextSpan &a, const TextSpan &b) { return a.Begin < b.Begin; });
    QByteArray rest;
    qint32 from = 0;
    for (const TextSpan &span : spans) {
        Check(span.Begin >= from && span.End >= span.Begin && span.End <= text.size());
        rest += text.sliced(from, span.Begin - from);
        from = span.End;
    }
    return rest + text.sliced(from);
}

// Where the first line at or after offset that is neither blank nor a comment starts. Comment
// lines above a line that a save removed may count for what follows them or not.
qint32 PastNotes(const QByteArray &text, qint32 offset)
{
    while (offset < text.size()) {
        qsizetype end = text.indexOf('\n', offset);
        if (end < 0)
            end = text.size();
        // As the parser reads lines, a byte order mark being no character of its own.
        const QString line = QString::fromUtf8(text.sliced(offset, end - offset)).trimmed();
        if (!line.isEmpty() && !line.startsWith(u';'))
            break;
        offset = qint32(end + 1);
    }
    return std::min(offset, qint32(text.size()));
}

bool SameSections(const QByteArray &text, const TextSpan &a, const TextSpan &b)
{
    return a.End == b.End && (a.Begin == 0 || text[a.Begin - 1] == '\n') &&
           PastNotes(text, a.Begin) == PastNotes(text, b.Begin);
}

// The same keys, values and places in the text, as a save left one and a parse made the other.
bool SameKeys(const QByteArray &text, HiveKey &a, HiveKey &b)
{
    FindValue(a, QString()); // a name given twice counts once in both
    FindValue(b, QString());
    if ((a.Section.Begin < 0) != (b.Section.Begin < 0) ||
        (a.Section.Begin >= 0 && !SameSections(text, a.Section, b.Section)) ||
        !a.MoreSections != !b.MoreSections || a.Values.size() != b.Values.size() ||
        a.Subkeys.size() != b.Subkeys.size())
        return false;
    if (a.MoreSections) {
        if (a.MoreSections->size() != b.MoreSections->size())
            return false;
        for (std::size_t i = 0; i < a.MoreSections->size(); ++i)
            if (!SameSections(text, (*a.MoreSections)[i], (*b.MoreSections)[i]))
                return false;
    }
    for (std::size_t i = 0; i < a.Values.size(); ++i) {
        const HiveValue &x = a.Values[i];
        const HiveValue &y = b.Values[i];
        if (x.Name != y.Name || x.Type != y.Type || x.Data != y.Data || x.Lines != y.Lines ||
            x.Duplicates != y.Duplicates || x.Changed)
            return false;
    }
    // A key whose section was added may stand elsewhere among its siblings, and a key that
    // only leads to others takes its name from the first section that names it.
    for (const auto &sub : a.Subkeys) {
        HiveKey *other = FindKey(b, {sub->Name});
        if (!other || !SameKeys(text, *sub, *other))
            return false;
    }
    return true;
}

// The saved hive agrees with a parse of the text it was saved as.
void CheckSaved(Hive &saved, const QByteArray &text)
{
    Check(saved.Text == text && saved.Removed.empty());
    Hive parsed;
    Check(ParseHive(text, parsed) == 0);
    Check(parsed.HeaderSeen == saved.HeaderSeen &&
          PastNotes(text, saved.TrailingBegin) == text.size() &&
          PastNotes(text, parsed.TrailingBegin) == text.size());
    Check(SameKeys(text, saved.Root, parsed.Root));
    Check(HiveText(parsed) == text);
}

// The first key that has a section of its own, in the order of the keys.
HiveKey *FirstListed(HiveKey &key)
{
    if (key.Section.Begin >= 0)
        return &key;
    for (const auto &sub : key.Subkeys)
        if (HiveKey *found = FirstListed(*sub))
            return found;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Hive hive;
    if (ParseHive(input, hive) != 0)
        return 0;
    if (HiveKey *key = FindKey(hive.Root, KeyNames(QStringLiteral("Software\\Brelkon"))))
        for (const char *name : {"InstDir", "SkinPath", "Pos1Name", "Pos1Xod"})
            FindValue(*key, QString::fromLatin1(name));
    Check(HiveText(hive) == input);

    HiveKey *key = FirstListed(hive.Root);
    if (!key)
        return 0;
    // Its first value set to other data, or a new value when it has none.
    const QString name = key->Values.empty() ? QStringLiteral("Fuzzed") : key->Values[0].Name;
    std::vector<TextSpan> before;
    QByteArray newData = QByteArray("fuzz\0", 5);
    if (HiveValue *old = FindValue(*key, name)) {
        before = old->Duplicates;
        before.push_back(old->Lines);
        if (old->Data == newData)
            newData = DwordBytes(7);
    }
    SetValue(*key, HiveValue{name, newData.size() == 4 ? RegDword : RegSz, newData});
    const QByteArray text = HiveText(hive);
    const HiveValue *set = FindValue(*key, name);
    Check(set && set->Data == newData && set->Duplicates.empty());
    // A value added after a last line without a line end ends that line.
    const QByteArray rest = Without(text, {set->Lines});
    const qsizetype firstBreak = input.indexOf('\n');
    const QByteArray lineEnd = firstBreak > 0 && input[firstBreak - 1] == '\r' ? "\r\n" : "\n";
    Check(rest == Without(input, before) ||
          (before.empty() && !input.endsWith('\n') && rest == input + lineEnd));
    CheckSaved(hive, text);

    // A new subkey with a value, and the first key's first subkey gone.
    HiveKey &added = CreateKey(*key, {QStringLiteral("Added")});
    SetValue(added, HiveValue{QStringLiteral("V"), RegBinary, QByteArray(40, '\x5a')});
    QStringList path;
    for (HiveKey *step = &hive.Root; !step->Subkeys.empty() && step != key;) {
        step = step->Subkeys.front().get();
        path << step->Name;
    }
    if (!path.isEmpty())
        RemoveKey(hive, path);
    CheckSaved(hive, HiveText(hive));
    return 0;
}
