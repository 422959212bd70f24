#include "skins/PictureFile.h"

#include "game/PlatformError.h"

#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <sys/stat.h>

namespace
{

struct PictureFormat {
    const char *Reader;
    const char *Name; // as the failure text names it
};

// The reader an extension names, or none.
const PictureFormat *FormatOf(const QString &extension)
{
    static const struct {
        const char *Extension;
        PictureFormat Format;
    } formats[] = {
        {"bmp", {"bmp", "Bitmap"}}, {"jpg", {"jpeg", "JPEG"}}, {"jpeg", {"jpeg", "JPEG"}},
        {"png", {"png", "PNG"}},    {"gif", {"gif", "GIF"}},
    };
    for (const auto &entry : formats) {
        if (extension.compare(QLatin1String(entry.Extension), Qt::CaseInsensitive) == 0)
            return &entry.Format;
    }
    return nullptr;
}

} // namespace

QImage ReadPicture(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    const PictureFormat *format = FormatOf(extension);
    if (!format)
        throw EPlatformError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    QFile file(fileName);
    // A folder opens as a file on Linux; it cannot be one here.
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw EPlatformError(QStringLiteral("Cannot open file %1").arg(fileName));

    QImageReader reader(&file, format->Reader);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw EPlatformError(QStringLiteral("%1 image is not valid").arg(format->Name));
    return picture;
}

QImage ReadTile(const QString &fileName)
{
    struct Tile {
        dev_t Device;
        ino_t Inode;
        off_t Size;
        timespec Modified;
        QImage Picture;
        bool Matches(const struct stat &file) const
        {
            return Device == file.st_dev && Inode == file.st_ino && Size == file.st_size &&
                   Modified.tv_sec == file.st_mtim.tv_sec &&
                   Modified.tv_nsec == file.st_mtim.tv_nsec;
        }
    };
    static QCache<QString, Tile> tiles(16);

    struct stat file;
    const bool found = ::stat(QFile::encodeName(fileName).constData(), &file) == 0;
    if (found && S_ISREG(file.st_mode)) {
        if (const Tile *tile = tiles.object(fileName); tile && tile->Matches(file))
            return tile->Picture;
    }
    // Any failure is ReadPicture's own; what it reads is kept under the identity seen before the
    // read, so a file changed meanwhile is read again next time.
    QImage picture = ReadPicture(fileName);
    if (found)
        tiles.insert(fileName,
                     new Tile{file.st_dev, file.st_ino, file.st_size, file.st_mtim, picture});
    return picture;
}
