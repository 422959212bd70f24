#include "PictureFile.h"

#include "PlatformError.h"

#include <QCache>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>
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

// Qt's reader shows an uncompressed bitmap whose pixel data is cut short with the missing rows
// black; such a file is refused instead. False when the header promises more pixel data than
// the file holds; other headers are left to the reader.
bool BitmapPixelsPresent(QFile &file)
{
    const QByteArray header = file.peek(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return true;
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(header.constData() + at); };
    const qint64 dataOffset = u32(10);
    qint64 width, height, bitsPerPixel;
    if (u32(14) == 12) { // OS/2 header, never compressed
        width = u16(18);
        height = u16(20);
        bitsPerPixel = u16(24);
    } else {
        if (header.size() < 34 || (u32(30) != 0 && u32(30) != 3)) // BI_RGB, BI_BITFIELDS
            return true;
        width = std::abs(qint64(qint32(u32(18))));
        height = std::abs(qint64(qint32(u32(22))));
        bitsPerPixel = u16(28);
    }
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 pixelBytes = file.size() - dataOffset;
    return rowBytes == 0 || (pixelBytes >= 0 && height <= pixelBytes / rowBytes);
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
    QImage picture;
    if (qstrcmp(format->Reader, "bmp") != 0 || BitmapPixelsPresent(file))
        picture = reader.read();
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
