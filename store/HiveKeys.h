#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The hive's keys and values in memory: the key tree with its indexes, and where each key and
// value stands in the text it was read from (HiveText), without any file. Failure is told by the
// return value only.

// The one root key a hive holds, as its section lines name it.
inline const QString RootKeyName = QStringLiteral("HKEY_LOCAL_MACHINE");

constexpr quint32 RegSz = 1;
constexpr quint32 RegExpandSz = 2;
constexpr quint32 RegBinary = 3;
constexpr quint32 RegDword = 4;

// What a hive may hold, on reading and on saving alike: as deep as a registry's keys go, a size
// and a number of keys and values together that keep its memory small.
constexpr int MaxKeyDepth = 512;
constexpr qint64 MaxHiveSize = 16 * 1024 * 1024;
constexpr qsizetype MaxHiveItems = 200'000;

// Names compare as the registry compares them: ASCII letters without regard to case, the rest
// exactly.
bool SameName(QStringView a, QStringView b);

// A name as an index key: it shares the stored name and hashes as it compares.
struct IndexName {
    QString Name;
    bool operator==(const IndexName &other) const { return SameName(Name, other.Name); }
};
size_t qHash(const IndexName &key, size_t seed);

// Where something stands in the hive's text: the bytes from Begin up to End; -1 for both when
// the text does not hold it.
struct TextSpan {
    qint32 Begin = -1;
    qint32 End = -1;
    bool operator==(const TextSpan &) const = default;
};

struct HiveValue {
    QString Name; // empty for the key's default value
    quint32 Type = 0;
    QByteArray Data;
    bool Changed = false; // set since the text was made: its lines are to be written anew
    TextSpan Lines = {};  // its own lines in the text, without the comment lines above them
    std::vector<TextSpan> Duplicates = {}; // later lines of the same name, whose data it holds
};

// A key costs a few pointers of its own: subkeys are held by pointer, so that a growing list
// moves them instead of copying their subtrees, and the indexes are made only where needed.
struct HiveKey {
    QString Name;
    std::vector<HiveValue> Values = {};
    std::vector<std::unique_ptr<HiveKey>> Subkeys = {};
    QHash<IndexName, qsizetype> ValueIndex = {};  // kept only for keys of many values
    QHash<IndexName, qsizetype> SubkeyIndex = {}; // and of many subkeys
    // Its section in the text, from the comment and blank lines above the section line to the
    // end of that line; none for a key the file only names on the way to its subkeys.
    TextSpan Section = {};
    // Later sections of the same key, which few files have: a pointer costs less than a list.
    std::unique_ptr<std::vector<TextSpan>> MoreSections = {};
    bool Indexed = false; // whether ValueIndex holds every value
};

// The keys and values together with the text they were read from, which a save copies except
// where something was changed, so that every byte the program did not write stays as it was.
struct Hive {
    HiveKey Root; // above HKEY_LOCAL_MACHINE, the one root a hive holds
    QByteArray Text = {};
    bool HeaderSeen = false;
    qint32 TrailingBegin = 0; // where the comment and blank lines after the last value begin
    std::vector<TextSpan> Removed = {}; // the text of keys removed since it was made
};

// How many keys and values the hive holds, as a read of its text counts them: a name given
// twice counts for each of its lines.
qsizetype HiveItems(const HiveKey &root);

// The full path of a key given relative to HKEY_LOCAL_MACHINE, or an empty list when the path
// holds a name that cannot be a key's or goes deeper than MaxKeyDepth.
QStringList KeyNames(const QString &key);
// A line break in a name would end its line in the file.
bool StorableName(const QString &name);

HiveKey *FindKey(HiveKey &root, const QStringList &names);
HiveKey &CreateKey(HiveKey &root, const QStringList &names);
// The same, adding to made the number of keys it had to create.
HiveKey &CreateKey(HiveKey &root, const QStringList &names, qsizetype &made);
// Removes the key with its subtree and their lines, and the keys above it that only led to it;
// false when there is none.
bool RemoveKey(Hive &hive, const QStringList &names);
HiveValue *FindValue(HiveKey &key, const QString &name);
// A value already there keeps its place, the case of its name and the lines above it; set to
// the type and data it has, it keeps its lines too.
void SetValue(HiveKey &key, HiveValue value);

// Data of a REG_DWORD; shorter data reads as if padded with zero bytes.
quint32 DwordOf(const QByteArray &data);
QByteArray DwordBytes(quint32 number);
