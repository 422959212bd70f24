#pragma once

#include <QImage>
#include <QRect>

// How a picture is cut into the sixteen tiles of a skin. The shorter side gives the tiles' side,
// a quarter of it; the square of four tiles by four lies at the start of the shorter side and
// about the middle of the longer one. Tiles are numbered 1 to 16 row by row.

// The square of the picture that tile n shows. It may begin one pixel before the picture's left
// or top edge, when the picture is square or almost.
QRect TileSquare(QSize picture, int n);

// Tile n cut from picture: its square copied pixel for pixel, a pixel before the picture's edge
// in the colour of the edge pixel beside it; tile 16, the blank, gets its marker, a black outline
// around a white square, 10 x 10 in all, in the bottom-right corner.
QImage CutTile(const QImage &picture, int n);
