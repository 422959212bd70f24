#pragma once

#include <QtGlobal>
#include <array>
#include <random>
#include <span>
#include <vector>

// The four moves, each named for the way the tile travels into the blank: Left slides the tile
// right of the blank to the left.
enum class Move { Left, Up, Right, Down };

// The tile in each cell: cells are numbered 1 to 16 in rows from the top left, index 0 is unused,
// and tile 16 is the blank.
using Cells = std::array<quint8, 17>;

// The board of the 15 puzzle without any window: the tile in each cell, the blank's cell and the
// move count, and the rules of the moves, the clicks and the shuffle. The main window shows it.
class BoardModel
{
public:
    BoardModel() { Reset(); }

    Cells Board{};
    quint8 EmptyCell = 16; // the cell that holds the blank
    qint32 MoveCount = 0;  // moves made since the last new game

    // The solved order with the blank in cell 16; the move count is left as it is.
    void Reset();
    bool IsSolved() const;
    // The cell that holds tile n.
    int CellOf(int n) const;

    // The cell whose tile the move slides into the blank, or 0 when the blank's place makes the
    // move impossible.
    int SourceCell(Move move) const;
    // Makes a possible move: the tile of SourceCell(move) goes into the blank, and it counts.
    void Commit(Move move);

    // A click on a tile: for each neighbour of the clicked cell, in the order they are tried, the
    // move that slides the clicked tile into the blank when the blank is there.
    struct ClickEntry {
        int BlankCell;
        Move Call;
    };
    static std::span<const ClickEntry> ClickEntries(int cell);

    // The move attempts of a new game's shuffle: 170 to 229 of them, each of the four moves drawn
    // with equal chance. An attempt whose move is impossible from where the blank then is simply
    // does nothing.
    static std::vector<Move> DrawShuffle(std::mt19937 &random);
};
