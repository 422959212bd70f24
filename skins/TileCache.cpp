#include "skins/TileCache.h"

#include "skins/PictureFile.h"

TileCache &TileCache::Program()
{
    static TileCache cache;
    return cache;
}

QImage TileCache::Read(const QString &fileName)
{
    const std::optional<FileIdentity> identity = IdentityOf(fileName);
    if (const Tile *tile = Tiles.object(fileName); tile && identity && tile->Identity == *identity)
        return tile->Picture;
    // Any failure is ReadPicture's own; what it reads is kept under the identity seen before the
    // read, so a file changed meanwhile is read again next time.
    QImage picture = ReadPicture(fileName);
    // Stretched to the cell anyway: each side on its own.
    if (picture.width() > LargestTileSide || picture.height() > LargestTileSide)
        picture = picture.scaled(qMin(picture.width(), LargestTileSide),
                                 qMin(picture.height(), LargestTileSide), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    if (identity)
        Tiles.insert(fileName, new Tile{*identity, picture});
    return picture;
}

void TileCache::Clear()
{
    Tiles.clear();
}

QImage ReadTile(const QString &fileName)
{
    return TileCache::Program().Read(fileName);
}
