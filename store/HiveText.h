#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The hive's text: the bytes of a registry export file turned into keys and values and back,
// without any file. Failure is told by the return value only.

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

struct HiveValue {
    QString Name; // empty for the key's default value
    quint32 Type = 0;
    QByteArray Data;
    QByteArray Before = {}; // the comment and blank lines above it in the file
    // How the file wrapped hex data: the bytes on the value's own line and on each line after
    // it (0: none followed); -1 for data the file did not give, written in 80 columns.
    qint32 FirstLineBytes = -1;
    qint32 LineBytes = 0;
};

// A key costs a few pointers of its own: subkeys are held by pointer, so that a growing list
// moves them instead of copying their subtrees, and the indexes are made only where needed.
struct HiveKey {
    QString Name;
    std::vector<HiveValue> Values = {};
    std::vector<std::unique_ptr<HiveKey>> Subkeys = {};
    QHash<IndexName, qsizetype> ValueIndex = {};  // kept only for keys of many values
    QHash<IndexName, qsizetype> SubkeyIndex = {}; // and of many subkeys
    QByteArray Before = {};                       // the comment and blank lines above its section
    bool Indexed = false;                         // whether ValueIndex holds every value
    bool Listed = false;                          // whether the file gave it a section of its own
};

// The file's text around its keys: the blank lines above the header and the comment and blank
// lines after the last value.
struct Hive {
    HiveKey Root; // above HKEY_LOCAL_MACHINE, the one root a hive holds
    QByteArray Leading = {};
    QByteArray Trailing = {};
};

// Fills an empty hive from text (a byte order mark and CRLF line ends allowed). Returns the
// 1-based number of the first line that does not parse, or 0 when all of them did. A file of
// more than MaxHiveItems keys and values is damaged at the line that passes the limit.
int ParseHive(QByteArrayView text, Hive &hive);

// The text of the hive, comment and blank lines where they stood.
QByteArray HiveText(Hive &hive);

// How many keys and values the hive holds.
qsizetype HiveItems(const HiveKey &root);

// The full path of a key given relative to HKEY_LOCAL_MACHINE, or an empty list when the path
// holds a name that cannot be a key's.
QStringList KeyNames(const QString &key);
// A line break in a name would end its line in the file.
bool StorableName(const QString &name);

HiveKey *FindKey(HiveKey &root, const QStringList &names);
HiveKey &CreateKey(HiveKey &root, const QStringList &names);
// Removes the key with its subtree; false when there is none.
bool RemoveKey(HiveKey &root, const QStringList &names);
HiveValue *FindValue(HiveKey &key, const QString &name);
// A value already there keeps its place, the case of its name and the lines above it.
void SetValue(HiveKey &key, HiveValue value);

// Data of a REG_DWORD; shorter data reads as if padded with zero bytes.
quint32 DwordOf(const QByteArray &data);
QByteArray DwordBytes(quint32 number);
