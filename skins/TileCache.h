#pragma once

#include "platform/FileIdentity.h"

#include <QCache>
#include <QImage>
#include <QString>

// The largest width and height a tile is kept at: four times a cell's 69 pixels, so that a cell
// shows it sharp on screens of up to four device pixels a pixel. A larger one is scaled down as
// soon as it is read, so that a skin never holds more than the one picture being read at full
// size: sixteen tiles of 128 MB each would otherwise take 2 GB.
constexpr int LargestTileSide = 276;

// The tile pictures read last, kept at most LargestTileSide wide and high, so that moves do not
// decode full-size bitmaps again. A picture is given again while its file is the same one (path
// and file identity, checked at every read); a file replaced on disk is read anew, and a removed
// or broken one fails as ReadPicture fails. The last sixteen files are kept: one skin.
class TileCache
{
public:
    // The one cache of the program, which ReadTile reads through.
    static TileCache &Program();

    // Reads a tile picture as ReadPicture does, scaled down to LargestTileSide where it is larger,
    // or gives the one kept for that file.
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
