#include "game/MovesText.h"

#include <QCoreApplication>

QString MovesText(int count)
{
    // Russian's three forms are chosen here; a translation's own plurals hang on the first,
    // which Russian takes for 21 and 101 too.
    const int last = count % 10, lastTwo = count % 100;
    if (last == 1 && lastTwo != 11)
        return QCoreApplication::translate("MovesText", "%n ход", nullptr, count);
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QCoreApplication::translate("MovesText", "%1 хода").arg(count);
    return QCoreApplication::translate("MovesText", "%1 ходов").arg(count);
}
