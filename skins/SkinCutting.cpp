#include "skins/SkinCutting.h"

#include <QPainter>

QRect TileSquare(QSize picture, int n)
{
    const int shorter = qMin(picture.width(), picture.height());
    const int longer = qMax(picture.width(), picture.height());
    const int side = shorter / 4;
    // 640 x 480 gives 79; sides that are equal or one pixel apart give -1, the start outside the
    // picture that CutTile fills in.
    const int offset = (longer - shorter) / 2 - 1;
    // Tile 6 gives row 1, column 1, both counted from 0.
    const int row = (n - 1) / 4;
    const int column = (n - 1) % 4;
    const QPoint corner = picture.width() >= picture.height()
                              ? QPoint(offset + column * side, row * side)
                              : QPoint(column * side, offset + row * side);
    return QRect(corner, QSize(side, side));
}

QImage CutTile(const QImage &picture, int n)
{
    const QRect square = TileSquare(picture.size(), n);
    const int side = square.width();
    QImage tile = picture.copy(square);
    // Without this the pixels before the edge would be a black stripe.
    for (int i = 0; i < side; ++i) {
        if (square.x() < 0)
            tile.setPixel(0, i, picture.pixel(0, square.y() + i));
        if (square.y() < 0)
            tile.setPixel(i, 0, picture.pixel(square.x() + i, 0));
    }
    if (n == 16) {
        QPainter painter(&tile);
        // With a side under 10 the corner is negative and the painter clips the marker to the
        // tile.
        painter.fillRect(QRect(side - 10, side - 10, 10, 10), Qt::black);
        painter.fillRect(QRect(side - 9, side - 9, 8, 8), Qt::white);
    }
    return tile;
}
