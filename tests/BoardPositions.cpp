#include "tests/BoardPositions.h"

#include "game/MainForm.h"

void StartGameAt(TForm1 &form, const BoardModel &position)
{
    form.Session().Show(position);
    form.Session().Start();
}
