#pragma once

#include "game/BoardModel.h"
#include "solver/PatternTables.h"

#include <atomic>
#include <optional>
#include <vector>

// Whether each of the tiles 1 to 16 stands in exactly one of a board's cells.
bool IsPosition(const Cells &board);
// Whether moves can bring a position to the solved order: half of all positions cannot.
bool IsSolvable(const Cells &board);

// The tiles a shortest solution of a solvable position slides, in order (none when it is solved),
// found by IDA* over the pattern tables, the larger of two estimates each time: the board's own
// and its mirror image across the main diagonal's. Nothing when cancel is set before the end,
// which the search looks at every few thousand positions.
std::optional<std::vector<int>> ShortestSolution(const Cells &board, const PatternTables &tables,
                                                 const std::atomic<bool> &cancel);
