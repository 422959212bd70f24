// Writes the seed corpora of the fuzz targets into the folder given: valid files of each kind
// and a few broken ones, in hive/, picture/ and wave/.
#include "tools/WaveFile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

namespace
{

QString Root;

void Seed(const QString &corpus, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(Root + "/" + corpus);
    QFile file(Root + "/" + corpus + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(file.fileName()));
}

// The picture target reads its first byte as the choice of extension: 0 bmp, 2 png, 3 jpg,
// 4 gif.
QByteArray Picture(char extension, QImage::Format format, const char *writer)
{
    QImage picture(9, 7, format);
    if (format == QImage::Format_Indexed8)
        picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 200, 0)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(
                x, y, format == QImage::Format_Indexed8 ? (x + y) % 2 : qRgb(x * 20, y * 30, 99));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, writer);
    return extension + bytes;
}

// The picture written with side data: text (JPEG comments, PNG text chunks, compressed where
// long) and a colour profile.
QByteArray WithSideData(char extension, QImage picture, const char *writer)
{
    picture.setText("Comment", "a note");
    picture.setText("Description", QString(200, QLatin1Char('d')));
    picture.setColorSpace(QColorSpace::AdobeRgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, writer);
    return extension + bytes;
}

// A JPEG segment of the given marker.
QByteArray Segment(int marker, const QByteArray &payload)
{
    QByteArray segment(4, '\xFF');
    segment[1] = char(marker);
    qToBigEndian<quint16>(payload.size() + 2, segment.data() + 2);
    return segment + payload;
}

// A 2 x 2 bitmap of 32 bits a pixel whose header has room for an alpha mask.
QByteArray AlphaBitmap()
{
    QByteArray bytes(14 + 108, '\0');
    char *at = bytes.data();
    at[0] = 'B';
    at[1] = 'M';
    qToLittleEndian<quint32>(bytes.size() + 16, at + 2);
    qToLittleEndian<quint32>(bytes.size(), at + 10);
    qToLittleEndian<quint32>(108, at + 14);
    qToLittleEndian<qint32>(2, at + 18);
    qToLittleEndian<qint32>(2, at + 22);
    qToLittleEndian<quint16>(1, at + 26);
    qToLittleEndian<quint16>(32, at + 28);
    qToLittleEndian<quint32>(3, at + 30); // bit fields
    const quint32 masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(masks[i], at + 54 + 4 * i);
    return '\0' + bytes + QByteArray::fromHex("ff000080 00ff0040 0000ffff 00000000");
}

QByteArray Wave(int rate, int channels, int bits, int format = 1, int samples = 200)
{
    QByteArray data(samples * channels * bits / 8, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 37);
    return WaveFile(data, WaveFormat(rate, channels, bits, format));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the JPEG writer is a plugin
    if (argc != 2)
        qFatal("usage: make_fuzz_seeds folder");
    Root = QString::fromLocal8Bit(argv[1]);

    const QByteArray hive = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                            "\"InstDir\"=\"/home/ann/sdvigunki/\"\n"
                            "\"Pos1Name\"=\"Ul\\\"me\\\\no\"\n"
                            "\"Pos1Xod\"=dword:0000001d\n"
                            "\"SkinPath\"=hex(2):2f,61,00\n"
                            "@=hex:01,02,\\\n  03\n"
                            "; a comment\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Brelkon\\Sub]\n";
    Seed("hive", "valid", hive);
    Seed("hive", "bom", "\xEF\xBB\xBF" + hive);
    Seed("hive", "empty", "");
    Seed("hive", "cut", hive.left(70));
    Seed("hive", "bad value", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"V\"=dword:1234567890\n");
    Seed("hive", "names and keys given twice",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n\"Fuzzed\"=dword:1\n; about it\n"
         "\"fuzzed\"=dword:2\n[hkey_local_machine\\software\\brelkon]\n\"Pos1Xod\"=dword:3\n"
         "; again\n\"POS1XOD\"=dword:4\n\n; last\n");

    const QByteArray bmp = Picture(0, QImage::Format_RGB888, "BMP");
    Seed("picture", "bmp 24", bmp);
    Seed("picture", "bmp 32", Picture(0, QImage::Format_ARGB32, "BMP"));
    Seed("picture", "bmp 8", Picture(0, QImage::Format_Indexed8, "BMP"));
    Seed("picture", "bmp cut", bmp.left(100));
    Seed("picture", "png", Picture(2, QImage::Format_RGB32, "PNG"));
    Seed("picture", "jpg", Picture(3, QImage::Format_RGB32, "JPEG"));
    // Qt writes no GIF files: a 3 x 2 one, red with one blue pixel.
    Seed("picture", "gif",
         QByteArray::fromHex("0447494638396103000200f00000ff00000000ff21f90400000000002c0000000003"
                             "000200000203448050003b"));
    // Side data, which the readers are not given: JPEG comments, EXIF (the orientation in the
    // first), XMP and colour profile segments; PNG text, compressed text and a colour profile;
    // pictures of 16-bit samples, decoded to 64 bits a pixel; a bitmap with an alpha channel; a
    // GIF's pictures after the first.
    QImage photo(9, 7, QImage::Format_RGB32);
    photo.fill(qRgb(200, 40, 90));
    const QByteArray jpeg = WithSideData(3, photo, "JPEG");
    const QByteArray exif = QByteArray::fromHex("457869660000 4d4d002a00000008 0001 0112 0003 "
                                                "00000001 00060000 00000000");
    Seed("picture", "jpg side data",
         jpeg.left(3) + Segment(0xE1, "http://ns.adobe.com/xap/1.0/" + QByteArray(1, 0) + "<x/>") +
             Segment(0xE1, exif) + Segment(0xE1, exif) + Segment(0xFE, "note") +
             Segment(0xE5, "other") + jpeg.mid(3));
    Seed("picture", "png side data", WithSideData(2, photo, "PNG"));
    Seed("picture", "png 48", WithSideData(2, photo.convertToFormat(QImage::Format_RGBX64), "PNG"));
    Seed("picture", "png 64", WithSideData(2, photo.convertToFormat(QImage::Format_RGBA64), "PNG"));
    Seed("picture", "png grey 16",
         WithSideData(2, photo.convertToFormat(QImage::Format_Grayscale16), "PNG"));
    Seed("picture", "bmp alpha", AlphaBitmap());
    // A GIF of three pictures, the first shown, and a comment.
    Seed("picture", "gif frames",
         QByteArray::fromHex("0447494638396103000200f00000ff00000000ff21fe046e6f746500"
                             "21f90400000000002c000000000300020000020344805000"
                             "2c000000000300020000020344805000"
                             "2c0000000003000200000203448050003b"));

    const QByteArray wave = Wave(44100, 1, 16);
    Seed("wave", "16 bit mono", wave);
    Seed("wave", "8 bit stereo", Wave(22050, 2, 8));
    Seed("wave", "float", Wave(48000, 2, 32, 3));
    Seed("wave", "a-law", Wave(8000, 1, 8, 6));
    Seed("wave", "cut", wave.left(60));
    // Converted to the output's rate, this would take over 500 MB, more than a fuzz run allows.
    Seed("wave", "1 Hz", Wave(1, 1, 8, 1, 6000));
    // Headers whose block alignment and byte rate disagree with their channels and samples: SDL
    // counts the frames by the block alignment.
    const auto blocksOf = [](QByteArray wave, quint16 blockAlign, quint32 byteRate) {
        qToLittleEndian<quint16>(blockAlign, wave.data() + 32);
        qToLittleEndian<quint32>(byteRate, wave.data() + 28);
        return wave;
    };
    Seed("wave", "255 channels in blocks of 1", blocksOf(Wave(44100, 255, 24, 1, 4), 1, 44100));
    Seed("wave", "8 channels in blocks of 1", blocksOf(Wave(44100, 8, 24, 1, 20), 1, 44100));
    Seed("wave", "stereo in blocks of 2", blocksOf(Wave(22050, 2, 16), 2, 1));
    // Without the RIFF header, beginning with "WAVE", which SDL reads as well, data chunks that
    // claim 252 MB and 4 GB: SDL allocates a chunk's claimed length before it reads it.
    const auto withoutRiff = [](QByteArray wave, quint32 dataSize) {
        qToLittleEndian<quint32>(dataSize, wave.data() + 40);
        return wave.mid(8);
    };
    Seed("wave", "without RIFF claiming 252 MB",
         withoutRiff(Wave(44100, 1, 16, 1, 100), 252 << 20));
    Seed("wave", "without RIFF claiming 4 GB", withoutRiff(Wave(22050, 2, 8, 1, 120), 0xffffffff));
    Seed("wave", "without RIFF", Wave(44100, 1, 16).mid(8));
    return 0;
}
