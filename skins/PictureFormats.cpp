#include "skins/PictureFormats.h"

#include <QIODevice>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace
{

// Reads a file front to back in blocks; -1 for a byte past its end.
class ByteReader
{
public:
    explicit ByteReader(QIODevice &file) : File(file) {}

    int Next()
    {
        if (At == Block.size()) {
            Block = File.read(1 << 16);
            At = 0;
            if (Block.isEmpty())
                return -1;
        }
        return uchar(Block[At++]);
    }
    // An unsigned number of the given bytes, most significant first; -1 past the end.
    qint64 BigEndian(int bytes)
    {
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int byte = Next();
            if (byte < 0)
                return -1;
            value = value << 8 | byte;
        }
        return value;
    }
    // Where the next byte stands in the file.
    qint64 Position() const { return File.pos() - (Block.size() - At); }
    // False when the file ends before.
    bool Skip(qint64 count)
    {
        const qint64 buffered = Block.size() - At;
        if (count <= buffered) {
            At += int(count);
            return true;
        }
        const qint64 to = File.pos() + count - buffered;
        Block.clear();
        At = 0;
        return to <= File.size() && File.seek(to);
    }

private:
    QIODevice &File;
    QByteArray Block;
    int At = 0;
};

// The checks that the data a picture needs is all there, one a format. Each is false when the
// file ends before that data; a file that is wrong in other ways is left to the reader.

// The pixel rows of an uncompressed bitmap, or the run-length codes of a compressed one up to the
// end of the bitmap or its last row.
bool BitmapPresent(QIODevice &file)
{
    const QByteArray header = file.peek(34);
    if (header.size() < 26 || !header.startsWith("BM"))
        return true;
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(header.constData() + at); };
    const qint64 dataOffset = u32(10);
    qint64 width, height, bitsPerPixel, compression = 0;
    if (u32(14) == 12) { // OS/2 header, never compressed
        width = u16(18);
        height = u16(20);
        bitsPerPixel = u16(24);
    } else {
        if (header.size() < 34)
            return true;
        width = std::abs(qint64(qint32(u32(18))));
        height = std::abs(qint64(qint32(u32(22))));
        bitsPerPixel = u16(28);
        compression = u32(30);
    }
    if (compression == 1 || compression == 2) { // RLE8, RLE4
        ByteReader bytes(file);
        if (!bytes.Skip(dataOffset))
            return false;
        for (qint64 row = 0; row < height;) {
            const int count = bytes.Next();
            const int code = bytes.Next();
            if (code < 0)
                return false;
            if (count != 0)
                continue;    // a run of one colour
            if (code == 0) { // end of a row
                ++row;
            } else if (code == 1) { // end of the bitmap
                return true;
            } else if (code == 2) { // a jump right and down
                bytes.Next();
                const int down = bytes.Next();
                if (down < 0)
                    return false;
                row += down;
            } else { // code pixels as they are, padded to whole 16-bit words
                const int length = compression == 1 ? code : (code + 1) / 2;
                if (!bytes.Skip(length + (length & 1)))
                    return false;
            }
        }
        return true;
    }
    if (compression != 0 && compression != 3) // BI_RGB, BI_BITFIELDS
        return true;
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 pixelBytes = file.size() - dataOffset;
    return rowBytes == 0 || (pixelBytes >= 0 && height <= pixelBytes / rowBytes);
}

// The segments and scans of a JPEG up to its end-of-image marker.
bool JpegPresent(QIODevice &file)
{
    ByteReader bytes(file);
    if (bytes.BigEndian(2) != 0xFFD8)
        return true;
    int marker = 0;
    for (;;) {
        if (marker == 0) {
            const int byte = bytes.Next();
            if (byte < 0)
                return false;
            if (byte != 0xFF)
                return true;
            do
                marker = bytes.Next();
            while (marker == 0xFF);
            if (marker < 0)
                return false;
        }
        if (marker == 0xD9) // end of image
            return true;
        const bool standalone = (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
        const bool scan = marker == 0xDA;
        marker = 0;
        if (standalone)
            continue;
        const qint64 length = bytes.BigEndian(2);
        if (length < 0 || !bytes.Skip(qMax<qint64>(length - 2, 0)))
            return false;
        if (!scan)
            continue;
        // Entropy-coded data runs to the next marker: 0xFF followed by other than a stuffed zero
        // or a restart marker.
        while (marker == 0) {
            int byte = bytes.Next();
            if (byte < 0)
                return false;
            if (byte != 0xFF)
                continue;
            do
                byte = bytes.Next();
            while (byte == 0xFF);
            if (byte < 0)
                return false;
            if (byte != 0 && !(byte >= 0xD0 && byte <= 0xD7))
                marker = byte;
        }
    }
}

// The chunks of a PNG up to its end chunk.
bool PngPresent(QIODevice &file)
{
    ByteReader bytes(file);
    if (!bytes.Skip(8))
        return false;
    for (;;) {
        const qint64 length = bytes.BigEndian(4);
        const qint64 type = bytes.BigEndian(4);
        if (type < 0)
            return false;
        if (type == 0x49454E44) // IEND
            return true;
        if (!bytes.Skip(length + 4)) // the data and its checksum
            return false;
    }
}

// Where the blocks of a GIF's first picture, the one shown, end: -1 when the file ends before,
// 0 when what follows its header is not a GIF's block. Qt's reader would note the size of every
// picture after it, however many.
qint64 GifFirstPictureEnd(QIODevice &file)
{
    ByteReader bytes(file);
    // Skips a colour table when the flags say one follows.
    const auto colourTable = [&](int flags) {
        return !(flags & 0x80) || bytes.Skip(3 << ((flags & 7) + 1));
    };
    // Skips data sub-blocks up to the empty one that ends them.
    const auto subBlocks = [&] {
        for (;;) {
            const int length = bytes.Next();
            if (length <= 0)
                return length == 0;
            if (!bytes.Skip(length))
                return false;
        }
    };
    if (!bytes.Skip(10)) // signature, version, screen size
        return -1;
    const int screenFlags = bytes.Next();
    if (!bytes.Skip(2) || !colourTable(screenFlags))
        return -1;
    for (;;) {
        const int block = bytes.Next();
        if (block < 0)
            return -1;
        if (block == 0x21) { // an extension: its label, then its data
            if (bytes.Next() < 0 || !subBlocks())
                return -1;
        } else if (block == 0x2C) { // a picture: position, size, flags, table, code size, data
            if (!bytes.Skip(8))
                return -1;
            const int flags = bytes.Next();
            return flags >= 0 && colourTable(flags) && bytes.Next() >= 0 && subBlocks()
                       ? bytes.Position()
                       : -1;
        } else {
            return 0;
        }
    }
}

// The blocks of a GIF up to the end of its first picture.
bool GifPresent(QIODevice &file)
{
    return GifFirstPictureEnd(file) >= 0;
}

// What libjpeg holds beside the decoded picture while it decodes a JPEG, in bytes, from the
// frame header and the first scan's header. A progressive JPEG, or one whose components come in
// separate scans, keeps every DCT coefficient of the whole picture, two bytes each, per component
// in blocks of 8 x 8 padded to whole MCUs; a single-scan JPEG keeps a few rows of blocks, which is
// left out. 0 when the headers cannot be read: the reader then says what is wrong.
qint64 JpegDecoderBytes(QIODevice &file)
{
    ByteReader bytes(file);
    if (bytes.BigEndian(2) != 0xFFD8)
        return 0;
    struct Component {
        int H, V;
    };
    QList<Component> components;
    qint64 width = 0, height = 0;
    bool progressive = false;
    for (;;) {
        int marker = bytes.Next();
        if (marker != 0xFF)
            return 0;
        do
            marker = bytes.Next();
        while (marker == 0xFF);
        if (marker < 0 || marker == 0xD9)
            return 0;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        const qint64 length = bytes.BigEndian(2);
        if (length < 2)
            return 0;
        // A start of frame, other than the huffman and arithmetic table markers among them.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            bytes.Next(); // precision
            height = bytes.BigEndian(2);
            width = bytes.BigEndian(2);
            const int count = bytes.Next();
            for (int i = 0; i < count; ++i) {
                bytes.Next(); // identifier
                const int sampling = bytes.Next();
                bytes.Next(); // quantisation table
                if (sampling <= 0)
                    return 0;
                components.append({qMax(sampling >> 4, 1), qMax(sampling & 15, 1)});
            }
            if (width <= 0 || height <= 0 || components.isEmpty())
                return 0;
            continue;
        }
        if (marker == 0xDA) { // the first scan: are all components in it?
            if (components.isEmpty())
                return 0;
            if (!progressive && bytes.Next() >= components.size())
                return 0;
            int hMax = 1, vMax = 1;
            for (const Component &c : components) {
                hMax = qMax(hMax, c.H);
                vMax = qMax(vMax, c.V);
            }
            const auto blocks = [](qint64 pixels, int sampling, int most) {
                const qint64 inBlocks = (pixels * sampling + 8 * most - 1) / (8 * most);
                return (inBlocks + sampling - 1) / sampling * sampling;
            };
            qint64 total = 0;
            for (const Component &c : components)
                total += blocks(width, c.H, hMax) * blocks(height, c.V, vMax) * 64 * 2;
            return total;
        }
        if (!bytes.Skip(length - 2))
            return 0;
    }
}

// The pieces of a JPEG: its segments and scans as they come. Of the segments libjpeg keeps in
// memory as Qt asks it to, comments and APP1 and APP2 (EXIF, XMP, colour profiles), only the first
// EXIF segment is given, which holds the orientation and is at most 64 KB; the other
// application segments go too, but for APP0 (JFIF) and APP14 (Adobe), which tell the colours.
// What is not a segment is given as it is: libjpeg skips bytes between segments itself.
Piece JpegNextPiece(QIODevice &file, bool &exifKept)
{
    const qint64 rest = qMax<qint64>(file.size() - file.pos(), 1);
    const QByteArray head = file.peek(4 + 6);
    const auto at = [&](int i) { return i < head.size() ? uchar(head[i]) : -1; };
    if (at(0) != 0xFF) { // entropy-coded data or bytes between segments, up to the next marker
        const QByteArray block = file.peek(1 << 16);
        qsizetype end = 1;
        for (;;) {
            end = block.indexOf('\xFF', end);
            if (end < 0)
                return {qMax<qint64>(block.size(), 1), true};
            if (end + 1 == block.size()) // told by the next block
                return {end, true};
            const uchar next = block[end + 1];
            if (next != 0 && !(next >= 0xD0 && next <= 0xD7))
                return {end, true};
            end += 2; // a stuffed zero or a restart marker, data
        }
    }
    const int marker = at(1);
    if (marker < 0 || marker == 0xD9) // the end of the picture: whatever follows is not read
        return {rest, true};
    // A fill byte, a stuffed zero or a restart marker in entropy-coded data, and the markers
    // that stand alone.
    if (marker == 0xFF)
        return {1, true};
    if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
        return {2, true};
    if (at(3) < 0)
        return {rest, true};
    const qint64 length = 2 + (at(2) << 8 | at(3));
    if (length < 4) // refused by the reader
        return {rest, true};
    bool kept = marker == 0xE0 || marker == 0xEE || !(marker == 0xFE || marker >= 0xE1);
    if (marker == 0xE1 && !exifKept && head.mid(4) == QByteArray("Exif\0\0", 6))
        kept = exifKept = true;
    return {qMin(length, rest), kept};
}

// The pieces of a PNG: its signature, then its chunks. Of the ancillary chunks only those that
// tell how the pixels look, each of a few bytes, are given; libpng would keep the others in
// memory (text, compressed text of up to 8 MB each, colour profiles, palettes, EXIF) or skip them.
// Critical chunks are all given, so that the reader refuses those it does not know.
Piece PngNextPiece(QIODevice &file, bool &)
{
    const qint64 rest = qMax<qint64>(file.size() - file.pos(), 1);
    if (file.pos() == 0)
        return {qMin<qint64>(8, rest), true};
    const QByteArray header = file.peek(8);
    if (header.size() < 8)
        return {rest, true};
    const qint64 length = qFromBigEndian<quint32>(header.constData());
    if (length > 0x7FFFFFFF) // refused by the reader
        return {rest, true};
    const QByteArray type = header.mid(4);
    static const QByteArray shown[] = {"tRNS", "gAMA", "cHRM", "sRGB", "sBIT", "bKGD", "pHYs"};
    const bool kept =
        !(type[0] & 0x20) || std::find(std::begin(shown), std::end(shown), type) != std::end(shown);
    return {qMin(12 + length, rest), kept};
}

} // namespace

// The reader an extension names, or none.
const PictureFormat *FormatOf(const QString &extension)
{
    static const struct {
        const char *Extension;
        PictureFormat Format;
    } formats[] = {
        {"bmp", {"bmp", "Bitmap", BitmapPresent, nullptr, nullptr, nullptr}},
        {"jpg", {"jpeg", "JPEG", JpegPresent, JpegDecoderBytes, JpegNextPiece, nullptr}},
        {"jpeg", {"jpeg", "JPEG", JpegPresent, JpegDecoderBytes, JpegNextPiece, nullptr}},
        {"png", {"png", "PNG", PngPresent, nullptr, PngNextPiece, nullptr}},
        {"gif", {"gif", "GIF", GifPresent, nullptr, nullptr, GifFirstPictureEnd}},
    };
    for (const auto &entry : formats) {
        if (extension.compare(QLatin1String(entry.Extension), Qt::CaseInsensitive) == 0)
            return &entry.Format;
    }
    return nullptr;
}
