#include "PictureFile.h"

#include "PictureFormats.h"
#include "PlatformError.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace
{

// Qt's limit on decoded pictures is process-wide; it is set for one read only.
class AllocationLimit
{
public:
    explicit AllocationLimit(int mb) : Old(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(Old); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int Old;
};

} // namespace

QImage ReadPicture(const QString &fileName, int limitMb,
                   const std::function<void(qint64 bytes)> &beforeDecoding)
{
    const QString extension = QFileInfo(fileName).suffix();
    const PictureFormat *format = FormatOf(extension);
    if (!format && extension.isEmpty())
        throw EPlatformError(
            QStringLiteral("Picture file %1 has no extension such as .bmp or .jpg").arg(fileName));
    if (!format)
        throw EPlatformError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    QFile file;
    if (!OpenRegularFile(file, fileName).IsOpen())
        throw EPlatformError(QStringLiteral("Cannot open file %1").arg(fileName));
    const auto invalid = [&] {
        return EPlatformError(QStringLiteral("%1 image is not valid").arg(format->Name));
    };
    if (!format->Present(file) || !file.seek(0))
        throw invalid();
    const qint64 decoderBytes = format->DecoderBytes ? format->DecoderBytes(file) : 0;
    if (!file.seek(0))
        throw invalid();

    QImageReader reader(&file, format->Reader);
    reader.setAutoDetectImageFormat(false);
    // Phone cameras store a portrait photo sideways with a note on how to turn it.
    reader.setAutoTransform(qstrcmp(format->Reader, "jpeg") == 0);
    // What decoding costs, measured from the headers alone: the picture at 32 bits a pixel, as
    // the program holds pictures, and beside it either the decoder's own buffers or, once they
    // are freed, the turned copy of a picture turned upright. (Qt's readers can report a format
    // from a broken header that is no format at all.)
    const QSize size = reader.size();
    qint64 cost = qint64(limitMb) << 20;
    if (size.isValid()) {
        const qint64 picture = qint64(size.width()) * size.height() * 4;
        const qint64 turned = reader.transformation() == QImageIOHandler::TransformationNone ||
                                      !reader.autoTransform()
                                  ? 0
                                  : picture;
        if (picture + qMax(decoderBytes, turned) > cost)
            throw EPlatformError(QStringLiteral("Picture %1 is too large").arg(fileName));
        cost = picture + qMax(decoderBytes, turned);
    }
    if (beforeDecoding)
        beforeDecoding(cost);
    const AllocationLimit limit(limitMb);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw invalid();
    return picture;
}
