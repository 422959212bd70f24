#include "game/BoardModel.h"

#include <algorithm>

void BoardModel::Reset()
{
    for (int c = 1; c <= 16; ++c)
        Board[c] = c;
    EmptyCell = 16;
}

bool BoardModel::IsSolved() const
{
    for (int c = 1; c <= 16; ++c) {
        // The blank counts as tile 16, so it must be in cell 16 too.
        if (Board[c] != c)
            return false;
    }
    return true;
}

int BoardModel::CellOf(int n) const
{
    return int(std::find(Board.begin() + 1, Board.end(), n) - Board.begin());
}

// The tile is the blank's neighbour on the side the move comes from; rows never wrap.
int BoardModel::SourceCell(Move move) const
{
    const int e = EmptyCell;
    switch (move) {
    case Move::Down:
        return e > 4 ? e - 4 : 0;
    case Move::Up:
        return e < 13 ? e + 4 : 0;
    case Move::Right:
        // Cells 1, 5, 9 and 13 start a row: for e = 5, 4 % 4 is 0, so no tile can come from the
        // left.
        return (e - 1) % 4 != 0 ? e - 1 : 0;
    case Move::Left:
        return e % 4 != 0 ? e + 1 : 0;
    }
    return 0;
}

void BoardModel::Commit(Move move)
{
    const int n = SourceCell(move);
    // Needs a possible move, as n = 0 would put the blank in unused cell 0. The tile is copied
    // while EmptyCell still names the old blank.
    Board[EmptyCell] = Board[n];
    EmptyCell = n;
    Board[EmptyCell] = 16;
    ++MoveCount;
}

std::span<const BoardModel::ClickEntry> BoardModel::ClickEntries(int cell)
{
    using enum Move;
    // Cell 12 tries its neighbours in an order of its own.
    static const std::vector<ClickEntry> entries[17] = {
        {},
        {{2, Right}, {5, Down}},
        {{1, Left}, {3, Right}, {6, Down}},
        {{2, Left}, {4, Right}, {7, Down}},
        {{3, Left}, {8, Down}},
        {{1, Up}, {6, Right}, {9, Down}},
        {{5, Left}, {2, Up}, {7, Right}, {10, Down}},
        {{6, Left}, {3, Up}, {8, Right}, {11, Down}},
        {{7, Left}, {4, Up}, {12, Down}},
        {{5, Up}, {10, Right}, {13, Down}},
        {{9, Left}, {6, Up}, {11, Right}, {14, Down}},
        {{10, Left}, {7, Up}, {12, Right}, {15, Down}},
        {{16, Down}, {8, Up}, {11, Left}},
        {{9, Up}, {14, Right}},
        {{13, Left}, {10, Up}, {15, Right}},
        {{14, Left}, {11, Up}, {16, Right}},
        {{15, Left}, {12, Up}},
    };
    // The span views static storage, so it stays valid; cell must be 0 to 16, and 0 gives an empty
    // span.
    return entries[cell];
}

std::vector<Move> BoardModel::DrawShuffle(std::mt19937 &random)
{
    // Each draw is uniform over its range: 150 to 209, and then 1 to 4.
    const int attempts = std::uniform_int_distribution(150, 209)(random) + 20;
    static const Move drawn[] = {Move::Left, Move::Right, Move::Up, Move::Down};
    std::vector<Move> moves(attempts);
    std::generate(moves.begin(), moves.end(),
                  [&] { return drawn[std::uniform_int_distribution(1, 4)(random) - 1]; });
    return moves;
}
