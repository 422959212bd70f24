// The settings hive's text read as the program reads it, from memory: every parse that succeeds
// is looked up as the program looks values up and must be written back byte for byte. Then one
// value is set: the text written differs from the input only in that value's lines. Then the
// input's own bytes, from its end, choose a few saves of changes the program makes (values set,
// keys created, keys deleted as "Очистить реестр" deletes its key): after each save the hive
// kept is exactly the one a parse of the saved text gives, and a deletion takes whole lines out
// and leaves every other key and value as it was.
#include "store/HiveText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace
{

// How many saves follow the first.
constexpr int Saves = 8;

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

// Whether after is before with some of its lines taken out, each whole with its line end.
bool OnlyLinesTakenOut(const QByteArray &before, const QByteArray &after)
{
    qsizetype at = 0; // in after
    for (qsizetype from = 0; from < before.size() && at < after.size();) {
        const qsizetype lineEnd = before.indexOf('\n', from);
        const qsizetype end = lineEnd < 0 ? before.size() : lineEnd + 1;
        const QByteArrayView line = QByteArrayView(before).sliced(from, end - from);
        if (QByteArrayView(after).sliced(at).startsWith(line))
            at += line.size();
        from = end;
    }
    return at == after.size();
}

// The same keys and values in the same order, with the same names and the same places in the
// text, as a save left one and a parse made the other.
bool SameKeys(HiveKey &a, HiveKey &b)
{
    FindValue(a, QString()); // a name given twice counts once in both
    FindValue(b, QString());
    if (a.Name != b.Name || a.Section != b.Section || !a.MoreSections != !b.MoreSections ||
        (a.MoreSections && *a.MoreSections != *b.MoreSections) ||
        a.Values.size() != b.Values.size() || a.Subkeys.size() != b.Subkeys.size())
        return false;
    for (std::size_t i = 0; i < a.Values.size(); ++i) {
        const HiveValue &x = a.Values[i];
        const HiveValue &y = b.Values[i];
        if (x.Name != y.Name || x.Type != y.Type || x.Data != y.Data || x.Lines != y.Lines ||
            x.Duplicates != y.Duplicates || x.Changed)
            return false;
    }
    for (std::size_t i = 0; i < a.Subkeys.size(); ++i)
        if (!SameKeys(*a.Subkeys[i], *b.Subkeys[i]))
            return false;
    return true;
}

// The same keys and values, whatever their text.
bool SameContent(HiveKey &a, HiveKey &b)
{
    FindValue(a, QString());
    FindValue(b, QString());
    if (a.Values.size() != b.Values.size() || a.Subkeys.size() != b.Subkeys.size())
        return false;
    for (const HiveValue &x : a.Values) {
        const HiveValue *y = FindValue(b, x.Name);
        if (!y || x.Type != y->Type || x.Data != y->Data)
            return false;
    }
    for (const auto &sub : a.Subkeys) {
        HiveKey *other = FindKey(b, {sub->Name});
        if (!other || !SameContent(*sub, *other))
            return false;
    }
    return true;
}

// The saved hive is the one a parse of the text it was saved as gives.
void CheckSaved(Hive &saved, const QByteArray &text)
{
    Check(saved.Text == text && saved.Removed.empty());
    Hive parsed;
    Check(ParseHive(text, parsed) == 0);
    Check(parsed.HeaderSeen == saved.HeaderSeen && parsed.TrailingBegin == saved.TrailingBegin);
    Check(SameKeys(saved.Root, parsed.Root));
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

// Every key of the hive in the order of the keys, each with the place of its parent in the list
// (-1 for HKEY_LOCAL_MACHINE), so that a path is made only for the key chosen.
struct ListedKey {
    HiveKey *Key;
    qsizetype Parent;
    qsizetype Depth; // names from HKEY_LOCAL_MACHINE on
};

void ListKeys(HiveKey &key, qsizetype at, std::vector<ListedKey> &keys)
{
    const qsizetype depth = at < 0 ? 1 : keys[at].Depth + 1;
    for (const auto &sub : key.Subkeys) {
        keys.push_back({sub.get(), at, depth});
        ListKeys(*sub, qsizetype(keys.size()) - 1, keys);
    }
}

std::vector<ListedKey> Keys(Hive &hive)
{
    std::vector<ListedKey> keys;
    ListKeys(hive.Root, -1, keys);
    return keys;
}

QStringList PathOf(const std::vector<ListedKey> &keys, qsizetype at)
{
    QStringList path;
    for (; at >= 0; at = keys[at].Parent)
        path.prepend(keys[at].Key->Name);
    return path;
}

qsizetype AnyOf(const std::vector<ListedKey> &keys, FuzzedDataProvider &choice)
{
    return choice.ConsumeIntegralInRange<qsizetype>(0, qsizetype(keys.size()) - 1);
}

// A name as the program or a person may give it: some differ only in case.
QString SomeName(FuzzedDataProvider &choice, const HiveKey &key)
{
    static const char *const names[] = {"Fuzzed", "fuzzed", "Pos1Xod", "Added", "Sub", ""};
    const std::size_t pick = choice.ConsumeIntegralInRange<std::size_t>(0, 5 + key.Values.size());
    return pick < 6 ? QString::fromLatin1(names[pick]) : key.Values[pick - 6].Name;
}

// Data of each form the text writes: quoted, a number, hex of one type or another.
HiveValue SomeValue(FuzzedDataProvider &choice, const QString &name)
{
    const int length = choice.ConsumeIntegralInRange(0, 100);
    switch (choice.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return {name, RegSz, QByteArray(length, 'q') + '\0'};
    case 1:
        return {name, RegDword, DwordBytes(quint32(length) * 2654435761u)};
    case 2:
        return {name, RegSz, "line\nbreak" + QByteArray(length, '\0')};
    default:
        return {name, quint32(choice.ConsumeIntegralInRange(0, 12)), QByteArray(length, '\x5a')};
    }
}

// One save of changes chosen by the input's bytes; false once they are used up.
bool ChangeAndSave(Hive &hive, FuzzedDataProvider &choice)
{
    if (choice.remaining_bytes() == 0)
        return false;
    const QByteArray before = hive.Text;
    const bool deleting = !Keys(hive).empty() && choice.ConsumeBool();
    std::vector<QStringList> deleted;
    const int changes = choice.ConsumeIntegralInRange(1, 3);
    for (int change = 0; change < changes; ++change) {
        const std::vector<ListedKey> keys = Keys(hive);
        if (deleting) {
            // The program's own key, as its command deletes it, or any other.
            QStringList names = KeyNames(QStringLiteral("Software\\Brelkon"));
            if (choice.ConsumeBool() && !keys.empty())
                names = PathOf(keys, AnyOf(keys, choice));
            if (RemoveKey(hive, names))
                deleted.push_back(names);
            continue;
        }
        // A value set in a key, or in a new key below it as deep as a read takes.
        const ListedKey listed =
            keys.empty()
                ? ListedKey{&CreateKey(hive.Root, KeyNames(QStringLiteral("Software\\Brelkon"))),
                            -1, 3}
                : keys[AnyOf(keys, choice)];
        HiveKey *key = listed.Key;
        const qsizetype depth = listed.Depth;
        if (choice.ConsumeBool() && depth < MaxKeyDepth)
            key = &CreateKey(*key, {SomeName(choice, *key).replace(u'\\', u'/').append(u'K')});
        if (choice.ConsumeBool())
            SetValue(*key, SomeValue(choice, SomeName(choice, *key)));
    }
    Hive deletedFromAParse;
    if (deleting)
        Check(ParseHive(before, deletedFromAParse) == 0);
    const QByteArray text = HiveText(hive);
    CheckSaved(hive, text);
    if (deleting) {
        Check(OnlyLinesTakenOut(before, text));
        for (const QStringList &names : deleted)
            Check(RemoveKey(deletedFromAParse, names));
        Hive parsed;
        Check(ParseHive(text, parsed) == 0);
        Check(SameContent(deletedFromAParse.Root, parsed.Root));
    }
    return true;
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
    const HiveValue *set = FindValue(*FirstListed(hive.Root), name);
    Check(set && set->Data == newData && set->Duplicates.empty());
    // A value added after a last line without a line end ends that line.
    const QByteArray rest = Without(text, {set->Lines});
    const qsizetype firstBreak = input.indexOf('\n');
    const QByteArray lineEnd = firstBreak > 0 && input[firstBreak - 1] == '\r' ? "\r\n" : "\n";
    Check(rest == Without(input, before) ||
          (before.empty() && !input.endsWith('\n') && rest == input + lineEnd));
    CheckSaved(hive, text);

    FuzzedDataProvider choice(data, size);
    for (int save = 0; save < Saves && ChangeAndSave(hive, choice); ++save) {
    }
    return 0;
}
