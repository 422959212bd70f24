#include "skins/PictureFile.h"

#include "game/PlatformError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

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
