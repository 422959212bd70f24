#include "store/HiveKeys.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// Below this many subkeys or values a key is searched through; from it on, it keeps an index.
// An index costs far more than a few names, and most keys hold one or two.
constexpr std::size_t IndexedFrom = 16;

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

// A name given twice keeps the place of its first line and the data of its last; the later lines
// stay in the text until the value is set. Done at the first look-up, so that reading a large hive
// costs nothing for the keys that are never used.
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
            old.Duplicates.push_back(value.Lines);
        }
    }
    key.Values.resize(kept);
}

// Adds the text of the key's sections to removed, each from the lines above it to its last
// value, and the same for its subtree.
void AddRemovedText(const HiveKey &key, std::vector<TextSpan> &removed)
{
    if (key.Section.Begin >= 0) {
        std::vector<TextSpan> sections{key.Section};
        if (key.MoreSections)
            sections.insert(sections.end(), key.MoreSections->begin(), key.MoreSections->end());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            // A section holds the key's lines from its own to the key's next section.
            const qint32 next = i + 1 < sections.size() ? sections[i + 1].Begin
                                                        : std::numeric_limits<qint32>::max();
            TextSpan region = sections[i];
            const auto take = [&](const TextSpan &lines) {
                if (lines.Begin >= region.End && lines.Begin < next)
                    region.End = std::max(region.End, lines.End);
            };
            for (const HiveValue &value : key.Values) {
                take(value.Lines);
                for (const TextSpan &duplicate : value.Duplicates)
                    take(duplicate);
            }
            removed.push_back(region);
        }
    }
    for (const auto &sub : key.Subkeys)
        AddRemovedText(*sub, removed);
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

qsizetype HiveItems(const HiveKey &root)
{
    qsizetype items = qsizetype(root.Values.size());
    for (const HiveValue &value : root.Values)
        items += qsizetype(value.Duplicates.size());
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
    if (names.size() >= MaxKeyDepth)
        return {};
    for (const QString &name : names)
        if (name.isEmpty() || !StorableName(name))
            return {};
    return QStringList{RootKeyName} + names;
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
    return CreateKey(root, names, made);
}

HiveKey &CreateKey(HiveKey &root, const QStringList &names, qsizetype &made)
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

bool RemoveKey(Hive &hive, const QStringList &names)
{
    std::vector<HiveKey *> path{&hive.Root};
    for (const QString &name : names.first(names.size() - 1)) {
        path.push_back(FindKey(*path.back(), {name}));
        if (!path.back())
            return false;
    }
    QString name = names.last();
    // A key the text names only on the way to its subkeys has no lines of its own: it goes
    // with the last of them, so that the text keeps every byte but the removed key's.
    for (;;) {
        HiveKey &parent = *path.back();
        const auto found = std::find_if(
            parent.Subkeys.begin(), parent.Subkeys.end(),
            [&](const std::unique_ptr<HiveKey> &sub) { return SameName(sub->Name, name); });
        if (found == parent.Subkeys.end())
            return false;
        AddRemovedText(**found, hive.Removed);
        parent.Subkeys.erase(found);
        parent.SubkeyIndex.clear(); // rebuilt at the next look-up
        path.pop_back();
        if (path.empty() || parent.Section.Begin >= 0 || !parent.Values.empty() ||
            !parent.Subkeys.empty())
            return true;
        name = parent.Name;
    }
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
        if (old->Type == value.Type && old->Data == value.Data)
            return;
        old->Type = value.Type;
        old->Data = std::move(value.Data);
        old->Changed = true;
    } else {
        value.Changed = true;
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
