#include "skins/PictureFile.h"

#include "game/PlatformError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QImage ReadPicture(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    if (extension.compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0)
        throw EPlatformError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    QFile file(fileName);
    // A folder opens as a file on Linux; it cannot be one here.
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw EPlatformError(QStringLiteral("Cannot open file %1").arg(fileName));

    QImageReader reader(&file, "bmp");
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw EPlatformError(QStringLiteral("Bitmap image is not valid"));
    return picture;
}
