#pragma once

// Boards made to order for the tests, and put on the main window through its game session.

#include "game/BoardModel.h"

class TForm1;

// The solved order with the blank moved to cell e (the tiles after it move back one cell), after
// the given number of moves. Inline, so that the window-free test of the model has it too.
inline BoardModel BlankIn(int e, qint32 moves = 0)
{
    BoardModel position;
    int tile = 1;
    for (int c = 1; c <= 16; ++c)
        position.Board[c] = c == e ? 16 : tile++;
    position.EmptyCell = e;
    position.MoveCount = moves;
    return position;
}

// Shows position on the window and starts a game there without a shuffle: keys and clicks move
// tiles, and the solving move ends the game. The clock starts; the timer that rewrites
// the status line is left as it is.
void StartGameAt(TForm1 &form, const BoardModel &position);
