#include "BoardPositions.h"

#include "MainForm.h"

void StartGameAt(TForm1 &form, const BoardModel &position)
{
    form.ShowPosition(position);
    form.GameActive = 1;
    form.StartTime.start();
}
