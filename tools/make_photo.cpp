// Writes a large photo-like picture to cut into a skin: smooth colour gradients with fine ripples,
// so that neither the picture nor its tiles are plain, in the format the file's extension names
// (".bmp", ".jpg", ...); with "progressive" a JPEG is written as a progressive one.
// Usage: make_photo FILE WIDTH HEIGHT [progressive]

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtMath>

#include <cstdio>

int main(int argc, char *argv[])
{
    const bool arguments = argc == 4 || (argc == 5 && qstrcmp(argv[4], "progressive") == 0);
    const int width = arguments ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const int height = arguments ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "usage: make_photo FILE WIDTH HEIGHT [progressive]\n");
        return 2;
    }
    QImage photo(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *line = photo.scanLine(y);
        const double ripple = 20 * qSin(y / 37.0);
        for (int x = 0; x < width; ++x) {
            line[3 * x] = uchar(255 * x / width);
            line[3 * x + 1] = uchar(255 * y / height);
            line[3 * x + 2] = uchar(128 + ripple + 40 * qSin((x + y) / 23.0));
        }
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setProgressiveScanWrite(argc == 5);
    if (!writer.write(photo)) {
        std::fprintf(stderr, "make_photo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
