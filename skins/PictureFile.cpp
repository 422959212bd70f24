#include "skins/PictureFile.h"

#include "platform/PlatformError.h"
#include "platform/RegularFile.h"
#include "skins/FileStart.h"
#include "skins/PictureFormats.h"
#include "skins/PictureStream.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <optional>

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

    // Side data is left out of what the reader is given, so that it is never held.
    std::optional<PictureStream> stream;
    std::optional<FileStart> shown;
    QIODevice *given = &file;
    if (format->NextPiece) {
        given = &stream.emplace(file, *format);
    } else if (format->ShownLength) {
        const qint64 length = format->ShownLength(file);
        if (!file.seek(0))
            throw invalid();
        if (length > 0)
            given = &shown.emplace(file, length);
    }
    QImageReader reader(given, format->Reader);
    reader.setAutoDetectImageFormat(false);
    // Phone cameras store a portrait photo sideways with a note on how to turn it.
    reader.setAutoTransform(qstrcmp(format->Reader, "jpeg") == 0);
    // What decoding costs, measured from the headers alone: the picture as the reader decodes
    // it, and beside it the decoder's own buffers, or once they are freed the turned copy of a
    // picture turned upright, or the picture at 32 bits a pixel, as the program holds pictures,
    // where it is decoded to fewer. Decoded to more (16-bit samples), it is packed in place.
    // (Qt's readers can report a format from a broken header that is no format at all.)
    const QSize size = reader.size();
    qint64 cost = qint64(limitMb) << 20;
    if (size.isValid()) {
        const QImage::Format decodedFormat = reader.imageFormat();
        const int depth = decodedFormat == QImage::Format_Invalid
                              ? 32
                              : QImage::toPixelFormat(decodedFormat).bitsPerPixel();
        const qint64 decoded = (qint64(size.width()) * depth + 31) / 32 * 4 * size.height();
        const qint64 held = qint64(size.width()) * size.height() * 4;
        const bool turned = reader.autoTransform() &&
                            reader.transformation() != QImageIOHandler::TransformationNone;
        const qint64 beside = std::max({decoderBytes, turned ? decoded : 0, depth < 32 ? held : 0});
        if (decoded + beside > cost)
            throw EPlatformError(QStringLiteral("Picture %1 is too large").arg(fileName));
        cost = decoded + beside;
    }
    if (beforeDecoding)
        beforeDecoding(cost);
    const AllocationLimit limit(limitMb);
    QImage picture = reader.read();
    if (picture.isNull())
        throw invalid();
    // Premultiplied, as it is drawn and scaled without a copy.
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    return picture;
}
