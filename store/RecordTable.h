#pragma once

#include <QString>
#include <array>
#include <functional>

class RegistryChange;
class TRegistry;

// One place of the record table: a player's name and the move count it was reached in.
struct Record {
    QString Name;
    qint32 Count = 0;
    bool operator==(const Record &) const = default;
};

// The three places, best first.
using RecordTable = std::array<Record, 3>;

// The values that hold place n (1 to 3) under the settings key.
QString RecordNameValue(int place);
QString RecordCountValue(int place);

// Reads the table from the open settings key in the order of its values, best place first and
// each name before its count, and hands each value on as soon as it is read. A value that
// cannot be read ends the reading with its failure, the values before it handed on.
void ReadRecordTable(TRegistry &registry,
                     const std::function<void(int place, const QString &name)> &nameRead,
                     const std::function<void(int place, qint32 count)> &countRead);

// The place (1 to 3) a result of count moves takes: the first whose count it does not exceed, a
// tie included, compared as signed numbers; 0 when it takes none. The counts are asked for place
// by place and none after the place found.
int RecordPlace(const std::function<qint32(int place)> &countOf, qint32 count);

// The table with entry at place (1 to 3), the places from there down moved one down and the
// last of them dropped.
RecordTable WithRecord(const RecordTable &table, int place, const Record &entry);

// Enters entry into the table as the open key holds it now, by RecordPlace and WithRecord, and
// writes the places that change; writes nothing when the entry takes no place there. It reads
// the counts down to the place the entry takes and the names and counts of the places that move
// down, nothing else.
void EnterRecord(RegistryChange &values, const Record &entry);
