// Writes the seed corpora of the fuzz targets into the folder given: valid files of each kind
// and a few broken ones, in hive/, picture/ and wave/.
#include "WaveFile.h"

#include <QBuffer>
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
    return 0;
}
