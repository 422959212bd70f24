#pragma once

#include <QImage>
#include <QString>

// Writes the sixteen tiles cut from picture (CutTile) as the skin in folder, which ends with its
// separator; its parent folder must exist. All or nothing: the tiles are saved in a hidden
// folder beside it first, and a folder that exists already is written over only when every
// tile of it can be replaced, the old tiles coming back if one still cannot. Other files in the
// folder stay. A failure is "Cannot create file %s", naming the tile file that could not be
// written, or "Картинка слишком мала для шкуры" for a picture whose tiles would have no pixels.
void WriteSkin(const QImage &picture, const QString &folder);
