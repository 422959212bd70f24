#pragma once

#include <QString>

// A number of moves as the status line says it, the noun in its Russian plural: "1 ход",
// "2 хода", "5 ходов", "11 ходов", "21 ход".
QString MovesText(int count);
