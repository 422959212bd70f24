#include "RecordTable.h"

#include "Registry.h"

QString RecordNameValue(int place)
{
    return QStringLiteral("Pos%1Name").arg(place);
}

QString RecordCountValue(int place)
{
    return QStringLiteral("Pos%1Xod").arg(place);
}

int RecordPlace(const std::function<qint32(int place)> &countOf, qint32 count)
{
    for (int place = 1; place <= 3; ++place)
        if (countOf(place) >= count)
            return place;
    return 0;
}

int RecordPlace(const RecordTable &table, qint32 count)
{
    return RecordPlace([&](int place) { return table[place - 1].Count; }, count);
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
    RecordTable table;
    for (int n = 1; n <= 3; ++n)
        table[n - 1] = {values.ReadString(RecordNameValue(n)),
                        values.ReadInteger(RecordCountValue(n))};
    const int place = RecordPlace(table, entry.Count);
    if (place == 0)
        return;
    const RecordTable after = WithRecord(table, place, entry);
    // The new entry first, so that a failure names its place.
    for (int n = place; n <= 3; ++n) {
        values.WriteString(RecordNameValue(n), after[n - 1].Name);
        values.WriteInteger(RecordCountValue(n), after[n - 1].Count);
    }
}
