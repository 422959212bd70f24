#pragma once

#include "FileIdentity.h"

#include <QCache>
#include <QImage>
#include <QString>

// The tile pictures decoded last, so that moves do not decode full-size bitmaps again. A picture
// is given again while its file is the same one (path and file identity, checked at every read);
// a file replaced on disk is read anew, and a removed or broken one fails as ReadPicture fails.
// The last sixteen files are kept: one skin.
class TileCache
{
public:
    // The one cache of the program, which ReadTile reads through.
    static TileCache &Program();

    // Reads a tile picture as ReadPicture does, or gives the one kept for that file.
    QImage Read(const QString &fileName);
    // Forgets every picture kept.
    void Clear();

private:
    struct Tile {
        FileIdentity Identity;
        QImage Picture;
    };
    QCache<QString, Tile> Tiles{16};
};

// Reads a tile picture through the program's cache.
QImage ReadTile(const QString &fileName);
