#pragma once

class TForm1;

// Puts the board into the solved order with the blank moved to cell e (the tiles after it move
// back one cell), and shows it.
void PlaceBlank(TForm1 &form, int e);
