#include "BoardPositions.h"

#include "MainForm.h"

void PlaceBlank(TForm1 &form, int e)
{
    int tile = 1;
    for (int c = 1; c <= 16; ++c)
        form.Board[c] = c == e ? 16 : tile++;
    form.EmptyCell = e;
    form.ShowBoard();
}
