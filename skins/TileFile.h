#pragma once

#include <QString>

// A skin is a folder of sixteen bitmaps, tile n (1 to 16, the blank 16) in "n.bmp". The folder
// is given as stored, ending with its separator.
inline QString TileFileName(const QString &skinFolder, int n)
{
    return skinFolder + QString::number(n) + ".bmp";
}
