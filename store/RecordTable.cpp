#include "store/RecordTable.h"

#include "store/Registry.h"

QString RecordNameValue(int place)
{
    return QStringLiteral("Pos%1Name").arg(place);
}

QString RecordCountValue(int place)
{
    return QStringLiteral("Pos%1Xod").arg(place);
}

void ReadRecordTable(TRegistry &registry,
                     const std::function<void(int place, const QString &name)> &nameRead,
                     const std::function<void(int place, qint32 count)> &countRead)
{
    for (int place = 1; place <= 3; ++place) {
        nameRead(place, registry.ReadString(RecordNameValue(place)));
        countRead(place, registry.ReadInteger(RecordCountValue(place)));
    }
}

int RecordPlace(const std::function<qint32(int place)> &countOf, qint32 count)
{
    for (int place = 1; place <= 3; ++place)
        if (countOf(place) >= count)
            return place;
    return 0;
}

RecordTable WithRecord(const RecordTable &table, int place, const Record &entry)
{
    RecordTable result = table;
    for (int n = 3; n > place; --n)
        result[n - 1] = table[n - 2];
    result[place - 1] = entry;
    return result;
}

void EnterRecord(RegistryChange &values, const Record &entry)
{
    // Only what the rule needs is read, so that a damaged value elsewhere does not keep a record
    // out: the counts down to the place taken, then the places that move down. The places above
    // stay as they are and the last one drops out, so what is not read is not written either.
    const int place =
        RecordPlace([&](int n) { return values.ReadInteger(RecordCountValue(n)); }, entry.Count);
    if (place == 0)
        return;
    RecordTable table;
    for (int n = place; n < 3; ++n)
        table[n - 1] = {values.ReadString(RecordNameValue(n)),
                        values.ReadInteger(RecordCountValue(n))};
    const RecordTable entered = WithRecord(table, place, entry);
    // The new entry first, so that a failure names its place.
    for (int n = place; n <= 3; ++n) {
        values.WriteString(RecordNameValue(n), entered[n - 1].Name);
        values.WriteInteger(RecordCountValue(n), entered[n - 1].Count);
    }
}
