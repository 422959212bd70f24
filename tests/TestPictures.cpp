#include "tests/TestPictures.h"

#include "platform/PlatformError.h"
#include "tests/AddressSanitizer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <malloc.h>

#ifdef ADDRESS_SANITIZER
// The sanitizer's own count, which its runtime gives whatever the compiler's headers hold.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{

void PutLittle(QByteArray &bytes, quint32 value, int size)
{
    // Lowest byte first: 40 in 4 bytes becomes 28 00 00 00.
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i)));
}

void PutBig(QByteArray &bytes, quint32 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char(value >> (8 * i)));
}

quint32 Crc32(const QByteArray &bytes)
{
    // The CRC that PNG chunks use, taken bit by bit from the low end, with the register inverted
    // at the start and at the end.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

} // namespace

QByteArray Encoded(const QImage &picture, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

QByteArray RleBitmap(int bitsPerPixel)
{
    // Palette indexes: 1 red, 2 green, 3 blue.
    const QByteArray row = bitsPerPixel == 8 ? QByteArray::fromHex("0003010203000501"
                                                                   "0000") // padded to words
                                             : QByteArray::fromHex("000312300511"
                                                                   "0000");
    // Each row is 00 03 and three literal pixels, a run of five red (3 + 5 = 8 pixels), then 00 00
    // to end the line. 00 01 ends the bitmap. With 8 bits that makes 8 * 10 + 2 = 82 bytes.
    QByteArray data = row.repeated(8) + QByteArray::fromHex("0001");
    QByteArray bytes = "BM";
    // File header, info header and four palette entries of 4 bytes: the pixels start at byte 70.
    const int dataOffset = 14 + 40 + 16;
    PutLittle(bytes, dataOffset + data.size(), 4);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, dataOffset, 4);
    PutLittle(bytes, 40, 4);
    PutLittle(bytes, 8, 4); // width
    PutLittle(bytes, 8, 4); // height
    PutLittle(bytes, 1, 2);
    PutLittle(bytes, bitsPerPixel, 2);
    PutLittle(bytes, bitsPerPixel == 8 ? 1 : 2, 4); // RLE8, RLE4
    PutLittle(bytes, data.size(), 4);
    PutLittle(bytes, 2835, 4);
    PutLittle(bytes, 2835, 4);
    PutLittle(bytes, 4, 4); // colours used
    PutLittle(bytes, 0, 4);
    // The mask clears qRgb's alpha, as the fourth palette byte is reserved. Low byte first gives
    // blue, green, red, 0, so red is stored as 00 00 FF 00.
    for (const QRgb colour : {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)})
        PutLittle(bytes, colour & 0xFFFFFF, 4);
    return bytes + data;
}

QByteArray Gif(int morePictures)
{
    const QByteArray picture = QByteArray::fromHex("2c000000000300020000020344805000");
    return QByteArray::fromHex("47494638396103000200f00000ff00000000ff21f9040000000000") +
           picture.repeated(1 + morePictures) + QByteArray::fromHex("3b");
}

QByteArray WithOrientation(const QByteArray &jpeg, int orientation)
{
    // The explicit length keeps the embedded zero bytes. Offsets count from "II", so the directory
    // right after the 8-byte TIFF header is at 8.
    QByteArray exif("Exif\0\0II*\0", 10);
    PutLittle(exif, 8, 4);      // the first directory
    PutLittle(exif, 1, 2);      // one entry:
    PutLittle(exif, 0x0112, 2); // orientation,
    PutLittle(exif, 3, 2);      // a 16-bit number,
    PutLittle(exif, 1, 4);      // one of them
    PutLittle(exif, orientation, 4);
    PutLittle(exif, 0, 4); // no further directory
    QByteArray segment = QByteArray::fromHex("FFE1");
    // The length counts its own two bytes but not the marker: 32 + 2 = 34.
    PutBig(segment, exif.size() + 2, 2);
    // The segment goes in right after the two-byte start-of-image marker.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray PngClaiming(int width, int height)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QByteArray png = Encoded(pixel, "PNG");
    qToBigEndian<quint32>(width, png.data() + 16);
    qToBigEndian<quint32>(height, png.data() + 20);
    // The checksum covers the chunk type and its 13 data bytes, 17 from offset 12, so it must be
    // computed after both sizes are patched; otherwise a reader would reject the header for its
    // checksum, not its size.
    qToBigEndian<quint32>(Crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

QByteArray WithSegments(const QByteArray &jpeg, int marker, const QByteArray &payload, int count)
{
    QByteArray segment;
    PutBig(segment, 0xFF00 | marker, 2);
    PutBig(segment, payload.size() + 2, 2);
    return jpeg.left(2) + (segment + payload).repeated(count) + jpeg.mid(2);
}

QByteArray Png(QSize size, int bitDepth, int colourType, const QByteArray &chunkType,
               const QByteArray &chunkData, int count)
{
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray bytes;
        PutBig(bytes, data.size(), 4);
        bytes += type + data;
        PutBig(bytes, Crc32(type + data), 4);
        return bytes;
    };
    QByteArray header;
    PutBig(header, size.width(), 4);
    PutBig(header, size.height(), 4);
    header += char(bitDepth);
    header += char(colourType);
    header += QByteArray(3, 0); // deflate, adaptive filters, not interlaced
    // Blue at full intensity in every sample of the pixel's colour, opaque.
    QByteArray pixel;
    const int sampleBytes = bitDepth / 8;
    const auto sample = [&](bool full) { pixel += QByteArray(sampleBytes, char(full ? 0xFF : 0)); };
    if (colourType == 0 || colourType == 4) {
        sample(false);
    } else {
        sample(false);
        sample(false);
        sample(true);
    }
    if (colourType == 4 || colourType == 6)
        sample(true);
    const QByteArray rows =
        (QByteArray(1, 0) + pixel.repeated(size.width())).repeated(size.height());
    return QByteArray::fromHex("89504E470D0A1A0A") + chunk("IHDR", header) +
           chunk(chunkType, chunkData).repeated(count) + chunk("IDAT", qCompress(rows).mid(4)) +
           chunk("IEND", {});
}

QByteArray AlphaBitmap(QSize size)
{
    const int pixelBytes = size.width() * size.height() * 4;
    const int dataOffset = 14 + 108;
    QByteArray bytes = "BM";
    PutLittle(bytes, dataOffset + pixelBytes, 4);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, dataOffset, 4);
    PutLittle(bytes, 108, 4); // a version 4 header, which has room for an alpha mask
    PutLittle(bytes, size.width(), 4);
    PutLittle(bytes, size.height(), 4);
    PutLittle(bytes, 1, 2);
    PutLittle(bytes, 32, 2);
    PutLittle(bytes, 3, 4); // bit fields
    PutLittle(bytes, pixelBytes, 4);
    PutLittle(bytes, 2835, 4);
    PutLittle(bytes, 2835, 4);
    PutLittle(bytes, 0, 4);
    PutLittle(bytes, 0, 4);
    for (const quint32 mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        PutLittle(bytes, mask, 4);
    PutLittle(bytes, 0x73524742, 4); // sRGB
    bytes += QByteArray(48, 0);      // end points and gamma, unused for sRGB
    QByteArray pixel;
    PutLittle(pixel, 0x800000FF, 4); // blue, half see-through
    return bytes + pixel.repeated(size.width() * size.height());
}

qint64 AllocatedBytes()
{
#ifdef ADDRESS_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

QString ReadFailure(const QString &fileName, int limitMb)
{
    try {
        ReadPicture(fileName, limitMb);
    } catch (const EPlatformError &e) {
        return e.text();
    }
    return {};
}

bool IsRed(QRgb colour)
{
    return qRed(colour) > 200 && qBlue(colour) < 60;
}

bool IsBlue(QRgb colour)
{
    return qBlue(colour) > 200 && qRed(colour) < 60;
}
