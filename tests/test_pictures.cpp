// Reading pictures: the reader an extension names, pictures cut short, turned upright or too
// large, the tile cache, and how the picture control draws.
#include "game/MainForm.h"
#include "platform/PlatformError.h"
#include "skins/PictureControl.h"
#include "skins/PictureFile.h"
#include "skins/TileCache.h"
#include "skins/TileFile.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"
#include "tests/TestPictures.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace
{

// A blue picture with a red corner at its top left, a quarter of each side.
QImage RedCorner(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    return picture;
}

// Writes bytes over file in place, then sets its times back to those stat gave before: the same
// file of the same size, modified at the same moment as far as the system tells.
[[nodiscard]] bool RewriteUnseen(const QString &file, const QByteArray &bytes)
{
    struct stat before;
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &before) != 0 || before.st_size != bytes.size())
        return SetUpFailed("no file of the same size at " + file);
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite) || out.write(bytes) != bytes.size())
        return SetUpFailed("cannot rewrite " + file);
    out.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0 ||
           SetUpFailed("cannot set the times of " + file);
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    // The reader comes from the extension alone; the content has to match it.
    void readPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("writeAs"); // the format of the content; empty: no file
        QTest::addColumn<QString>("failure");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("BMP") << "";
        QTest::newRow("BMP in capitals") << "A.BMP" << QByteArray("BMP") << "";
        QTest::newRow("jpg") << "a.jpg" << QByteArray("JPEG") << "";
        QTest::newRow("jpeg") << "a.Jpeg" << QByteArray("JPEG") << "";
        QTest::newRow("png") << "a.png" << QByteArray("PNG") << "";
        QTest::newRow("gif") << "a.gif" << QByteArray("GIF") << "";
        QTest::newRow("png named bmp")
            << "a.bmp" << QByteArray("PNG") << "Bitmap image is not valid";
        QTest::newRow("png named jpg") << "a.jpg" << QByteArray("PNG") << "JPEG image is not valid";
        QTest::newRow("bmp named png") << "a.png" << QByteArray("BMP") << "PNG image is not valid";
        QTest::newRow("bmp named gif") << "a.gif" << QByteArray("BMP") << "GIF image is not valid";
        QTest::newRow("unknown extension")
            << "a.tif" << QByteArray("BMP") << "Unknown picture file extension (.tif)";
        QTest::newRow("no extension") << "a" << QByteArray("BMP")
                                      << "Picture file DIR/a has no extension such as .bmp or .jpg";
        QTest::newRow("name ending in a dot")
            << "a." << QByteArray("BMP")
            << "Picture file DIR/a. has no extension such as .bmp or .jpg";
        QTest::newRow("missing file") << "a.bmp" << QByteArray() << "Cannot open file DIR/a.bmp";
        QTest::newRow("folder") << "a.bmp" << QByteArray("folder") << "Cannot open file DIR/a.bmp";
    }

    void readPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, writeAs);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString fileName = dir.path() + "/" + name;
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.setPixel(1, 0, qRgb(0, 0, 255));
        if (writeAs == "GIF") {
            // Qt writes no GIF files: a 3 x 2 one, red with one blue pixel at (1, 0).
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromHex("47494638396103000200f00000ff00000000ff21f9040000000000"
                                           "2c0000000003000200000203448050003b"));
        } else if (writeAs == "folder") {
            QVERIFY(QDir().mkdir(fileName));
        } else if (!writeAs.isEmpty()) {
            QVERIFY(picture.save(fileName, writeAs));
        }

        QString raised;
        QImage read;
        try {
            read = ReadPicture(fileName);
        } catch (const EPlatformError &e) {
            raised = e.text();
        }
        QCOMPARE(raised, QString(failure).replace("DIR", dir.path()));
        if (failure.isEmpty()) {
            QCOMPARE(read.size(), QSize(3, 2));
            if (writeAs != "JPEG") { // lossy
                QCOMPARE(read.pixel(1, 0), qRgb(0, 0, 255));
                QCOMPARE(read.pixel(2, 1), qRgb(255, 0, 0));
            }
        }
    }

    // A picture whose data is cut short is refused in every format and compression, never shown
    // with filling; the whole file reads.
    void cutShort_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QImage photo(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        const struct {
            const char *Name;
            const char *Extension;
            QByteArray Bytes;
            int EndMissing; // bytes that take the last of the picture data with them
            const char *Failure;
        } pictures[] = {
            {"RLE8 bitmap", "bmp", RleBitmap(8), 6, "Bitmap image is not valid"},
            {"RLE4 bitmap", "bmp", RleBitmap(4), 6, "Bitmap image is not valid"},
            {"JPEG", "jpg", Encoded(photo, "JPEG"), 1, "JPEG image is not valid"},
            {"progressive JPEG", "jpg", Encoded(photo, "JPEG", true), 1, "JPEG image is not valid"},
            {"PNG", "png", Encoded(photo, "PNG"), 12, "PNG image is not valid"},
            {"GIF", "gif", Gif(), 2, "GIF image is not valid"},
        };
        for (const auto &picture : pictures) {
            QTest::addRow("%s, whole", picture.Name) << picture.Extension << picture.Bytes << "";
            QTest::addRow("%s, half", picture.Name)
                << picture.Extension << picture.Bytes.left(picture.Bytes.size() / 2)
                << picture.Failure;
            QTest::addRow("%s, end missing", picture.Name)
                << picture.Extension << picture.Bytes.chopped(picture.EndMissing)
                << picture.Failure;
        }
    }

    void cutShort()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p." + extension);
        QVERIFY(WriteFile(fileName, bytes));
        QCOMPARE(ReadFailure(fileName), failure);
        if (failure.isEmpty() && extension == "bmp") {
            const QImage read = ReadPicture(fileName);
            QCOMPARE(read.size(), QSize(8, 8));
            for (int y : {0, 7}) {
                QCOMPARE(read.pixel(0, y), qRgb(255, 0, 0));
                QCOMPARE(read.pixel(1, y), qRgb(0, 255, 0));
                QCOMPARE(read.pixel(2, y), qRgb(0, 0, 255));
                QCOMPARE(read.pixel(7, y), qRgb(255, 0, 0));
            }
        }
    }

    // A JPEG is turned upright by its EXIF orientation: stored 80 x 40 with a red corner at its
    // top left, the rest blue.
    void jpegOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");     // where the red corner is seen
        QTest::addColumn<QString>("beside"); // other segments in the file
        QTest::newRow("none") << 0 << QSize(80, 40) << QPoint(5, 5) << "";
        QTest::newRow("1: upright") << 1 << QSize(80, 40) << QPoint(5, 5) << "";
        QTest::newRow("3: upside down") << 3 << QSize(80, 40) << QPoint(74, 34) << "";
        QTest::newRow("6: turned right") << 6 << QSize(40, 80) << QPoint(34, 5) << "";
        QTest::newRow("8: turned left") << 8 << QSize(40, 80) << QPoint(5, 74) << "";
        // The orientation is the first EXIF segment's, wherever it stands among the others.
        QTest::newRow("6, comments before") << 6 << QSize(40, 80) << QPoint(34, 5) << "comments";
        QTest::newRow("6, XMP before") << 6 << QSize(40, 80) << QPoint(34, 5) << "XMP";
        QTest::newRow("6, upright EXIF after") << 6 << QSize(40, 80) << QPoint(34, 5) << "EXIF";
    }

    void jpegOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QString, beside);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p.jpg");
        QByteArray jpeg = Encoded(RedCorner(80, 40), "JPEG");
        if (beside == "EXIF")
            jpeg = WithOrientation(jpeg, 1);
        if (orientation)
            jpeg = WithOrientation(jpeg, orientation);
        if (beside == "comments")
            jpeg = WithSegments(jpeg, 0xFE, "a note", 3);
        if (beside == "XMP")
            jpeg =
                WithSegments(jpeg, 0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34), 1);
        QVERIFY(WriteFile(fileName, jpeg));
        const QImage read = ReadPicture(fileName);
        QCOMPARE(read.size(), size);
        QVERIFY(IsRed(read.pixel(red)));
        QVERIFY(IsBlue(read.pixel(size.width() - 1 - red.x(), size.height() - 1 - red.y())));
    }

    // A picture over the limit is refused as too large, from its header, before it is decoded.
    void tooLarge_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("limitMb");
        QTest::addColumn<QString>("failure");
        // 9000 x 3700 at 32 bits a pixel is 127 MB, 9000 x 3800 130 MB.
        QTest::newRow("tile under 128 MB")
            << QSize(9000, 3700) << TileLimitMb << "PNG image is not valid";
        QTest::newRow("tile over 128 MB")
            << QSize(9000, 3800) << TileLimitMb << "Picture FILE is too large";
        QTest::newRow("48 MP photo")
            << QSize(8000, 6000) << PhotoLimitMb << "PNG image is not valid";
        // 10800 x 10800 is 445 MB, 10900 x 10900 453 MB.
        QTest::newRow("photo under 448 MB")
            << QSize(10800, 10800) << PhotoLimitMb << "PNG image is not valid";
        QTest::newRow("photo over 448 MB")
            << QSize(10900, 10900) << PhotoLimitMb << "Picture FILE is too large";
        QTest::newRow("65535 x 65535")
            << QSize(65535, 65535) << PhotoLimitMb << "Picture FILE is too large";
    }

    void tooLarge()
    {
        QFETCH(QSize, size);
        QFETCH(int, limitMb);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p.png");
        // Under the limit the reader gets to the pixels and finds almost none.
        QVERIFY(WriteFile(fileName, PngClaiming(size.width(), size.height())));
        const int processLimit = QImageReader::allocationLimit();
        QCOMPARE(ReadFailure(fileName, limitMb), QString(failure).replace("FILE", fileName));
        QCOMPARE(QImageReader::allocationLimit(), processLimit);
    }

    // A JPEG costs more than its picture where the decoder holds all its coefficients (a
    // progressive one) or where it is turned upright into a copy; either is counted before
    // decoding. 1200 x 1200 takes 5.5 MB decoded, its coefficients 4.1 MB or more, a copy 5.5 MB.
    void jpegDecodingCost_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("refused");
        QTest::newRow("baseline") << false << 0 << false;
        QTest::newRow("baseline, upright") << false << 1 << false;
        QTest::newRow("progressive") << true << 0 << true;
        QTest::newRow("baseline, turned right") << false << 6 << true;
        QTest::newRow("baseline, upside down") << false << 3 << true;
    }

    void jpegDecodingCost()
    {
        QFETCH(bool, progressive);
        QFETCH(int, orientation);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p.jpg");
        const QByteArray jpeg = Encoded(RedCorner(1200, 1200), "JPEG", progressive);
        QVERIFY(WriteFile(fileName, orientation ? WithOrientation(jpeg, orientation) : jpeg));
        QCOMPARE(ReadFailure(fileName, 8), refused ? "Picture " + fileName + " is too large" : "");
        QCOMPARE(ReadFailure(fileName, 12), QString());
    }

    // What readers would keep of a file beside its picture (comments, metadata, colour profiles,
    // text) is left out, whatever its size, so that a picture costs its pixels and no more, from
    // its headers on and once read. Each file carries 16 MB of it.
    void sideDataLeftOut_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("blue"); // a blue pixel of the picture
        const QSize size(80, 40);
        const QByteArray jpeg = Encoded(RedCorner(size.width(), size.height()), "JPEG");
        const QByteArray filler(64000, 'x');
        QTest::newRow("JPEG, comments")
            << "jpg" << WithSegments(jpeg, 0xFE, filler, 256) << size << QPoint(79, 39);
        QTest::newRow("JPEG, EXIF")
            << "jpg" << WithSegments(jpeg, 0xE1, QByteArray("Exif\0\0", 6) + filler, 256) << size
            << QPoint(79, 39);
        QTest::newRow("JPEG, XMP")
            << "jpg"
            << WithSegments(jpeg, 0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + filler,
                            256)
            << size << QPoint(79, 39);
        QTest::newRow("JPEG, colour profile")
            << "jpg" << WithSegments(jpeg, 0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + filler, 256)
            << size << QPoint(79, 39);
        const QByteArray zero(1, 0);
        // 4 MB of text each, compressed to a few KB.
        const QByteArray squeezed = qCompress(QByteArray(4 << 20, 'x')).mid(4);
        QTest::newRow("PNG, text")
            << "png" << Png(size, 8, 2, "tEXt", "Comment" + zero + filler, 256) << size
            << QPoint(79, 39);
        QTest::newRow("PNG, compressed text")
            << "png" << Png(size, 8, 2, "zTXt", "Comment" + zero + zero + squeezed, 4) << size
            << QPoint(79, 39);
        QTest::newRow("PNG, international text")
            << "png"
            << Png(size, 8, 2, "iTXt", "Comment" + zero + char(1) + zero + zero + zero + squeezed,
                   4)
            << size << QPoint(79, 39);
        // Palette suggestions of 8-bit entries, 6 bytes each.
        QTest::newRow("PNG, suggested palettes")
            << "png"
            << Png(size, 8, 2, "sPLT", "Palette" + zero + char(8) + QByteArray(60000, 1), 256)
            << size << QPoint(79, 39);
        // Qt's reader notes the size of every picture in a GIF, 8 bytes each, though only the
        // first is shown: 16 MB for 2,000,000 frames.
        QTest::newRow("GIF, frames after the first")
            << "gif" << Gif(2000000) << QSize(3, 2) << QPoint(1, 0);
    }

    void sideDataLeftOut()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QPoint, blue);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p." + extension);
        QVERIFY(WriteFile(fileName, bytes));
        QCOMPARE(ReadFailure(fileName), QString()); // the reader's plugin loaded
        const qint64 before = AllocatedBytes();
        qint64 headersRead = -1;
        const QImage read = ReadPicture(fileName, TileLimitMb,
                                        [&](qint64) { headersRead = AllocatedBytes() - before; });
        const qint64 held = AllocatedBytes() - before - read.sizeInBytes();
        QCOMPARE(read.size(), size);
        QVERIFY(IsBlue(read.pixel(blue)));
        QVERIFY2(headersRead < 1 << 20, qPrintable(QString::number(headersRead)));
        QVERIFY2(held < 1 << 20, qPrintable(QString::number(held)));
    }

    // Decoding is counted at the depth the reader decodes to, and the picture comes back at 32
    // bits a pixel, as it is drawn, scaled and cut without another copy: 16-bit samples decode to
    // 64 bits a pixel and are packed into the same memory; grey and paletted pictures take their
    // 32-bit copy beside the decoded one.
    void decodedDepth_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bytesAPixel"); // while it is decoded
        QTest::addColumn<bool>("seeThrough");
        const QSize size(100, 50);
        QImage blue(size, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QTest::newRow("PNG, 8-bit RGB") << "png" << Png(size, 8, 2) << size << 4 << false;
        QTest::newRow("PNG, 8-bit RGBA") << "png" << Png(size, 8, 6) << size << 4 << true;
        QTest::newRow("PNG, 16-bit RGB") << "png" << Png(size, 16, 2) << size << 8 << false;
        QTest::newRow("PNG, 16-bit RGBA") << "png" << Png(size, 16, 6) << size << 8 << true;
        QTest::newRow("PNG, 16-bit grey and alpha")
            << "png" << Png(size, 16, 4) << size << 8 << true;
        QTest::newRow("PNG, 16-bit grey") << "png" << Png(size, 16, 0) << size << 2 + 4 << false;
        QTest::newRow("PNG, 8-bit grey") << "png" << Png(size, 8, 0) << size << 1 + 4 << false;
        QTest::newRow("bitmap, 24-bit") << "bmp" << Encoded(blue, "BMP") << size << 4 << false;
        QTest::newRow("bitmap, 32-bit with alpha")
            << "bmp" << AlphaBitmap(size) << size << 4 << true;
        QTest::newRow("bitmap, 8-bit paletted")
            << "bmp" << Encoded(blue.convertToFormat(QImage::Format_Indexed8), "BMP") << size
            << 1 + 4 << false;
        QTest::newRow("JPEG, colour") << "jpg" << Encoded(blue, "JPEG") << size << 4 << false;
        QTest::newRow("JPEG, grey")
            << "jpg" << Encoded(blue.convertToFormat(QImage::Format_Grayscale8), "JPEG") << size
            << 1 + 4 << false;
        // Qt's GIF reader decodes straight to 32 bits a pixel.
        QTest::newRow("GIF") << "gif" << Gif() << QSize(3, 2) << 4 << false;
    }

    void decodedDepth()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(int, bytesAPixel);
        QFETCH(bool, seeThrough);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p." + extension);
        QVERIFY(WriteFile(fileName, bytes));
        qint64 cost = -1;
        const QImage read = ReadPicture(fileName, TileLimitMb, [&](qint64 bytes) { cost = bytes; });
        QCOMPARE(cost, qint64(size.width()) * size.height() * bytesAPixel);
        QCOMPARE(read.size(), size);
        QCOMPARE(read.format(),
                 seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }

    // A tile's decoded picture is reused only while its file is the same: one replaced on disk
    // shows at the next load, one removed or broken fails there as it would have at first.
    void tileFileChangedOnDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("rewritten, other size") << "size"
                                               << "";
        QTest::newRow("rewritten, same size, later") << "later"
                                                     << "";
        QTest::newRow("replaced by another file") << "rename"
                                                  << "";
        QTest::newRow("removed") << "remove"
                                 << "Cannot open file START/skin/7.bmp";
        QTest::newRow("broken") << "broken"
                                << "Bitmap image is not valid";
    }

    void tileFileChangedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.ShowBoard(); // read again, unchanged
        QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0), TileColour(7));

        const QString file = start.path() + "/skin/7.bmp";
        const QDateTime modified = QFileInfo(file).lastModified();
        QImage red(change == "size" ? 40 : 20, 30, QImage::Format_RGB888);
        red.fill(Qt::red);
        if (change == "size") {
            QVERIFY(red.save(file, "BMP"));
        } else if (change == "later") {
            QVERIFY(red.save(file, "BMP"));
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadWrite));
            QVERIFY(written.setFileTime(modified.addSecs(1), QFileDevice::FileModificationTime));
        } else if (change == "rename") {
            QVERIFY(red.save(file + ".new", "BMP"));
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(file + ".new", file));
        } else if (change == "remove") {
            QVERIFY(QFile::remove(file));
        } else {
            QFile broken(file);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a bitmap");
        }

        QString raised;
        try {
            form.ShowBoard();
        } catch (const EPlatformError &e) {
            raised = e.text();
        }
        QCOMPARE(raised, QString(failure).replace("START", start.path()));
        QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0),
                 failure.isEmpty() ? QColor(Qt::red) : TileColour(7));
        QCOMPARE(form.Cell(6)->picture().pixelColor(0, 0), TileColour(6));
    }

    // A tile rewritten in place with its size and time kept is the same file as far as the
    // system tells: its picture decoded before is still shown, until the tile cache is cleared.
    void tileCacheCleared()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0), TileColour(7));

        QVERIFY(
            RewriteUnseen(start.path() + "/skin/7.bmp", ReadFile(start.path() + "/skin/6.bmp")));
        form.ShowBoard();
        QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0), TileColour(7));

        TileCache::Program().Clear();
        form.ShowBoard();
        QCOMPARE(form.Cell(7)->picture().pixelColor(0, 0), TileColour(6));
    }

    // A cache keeps the last sixteen files read: a skin. The seventeenth pushes out the one read
    // longest ago, and only that one is read again.
    void tileCacheKeepsSixteen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int n = 1; n <= 17; ++n)
            QVERIFY(WriteTile(dir.path(), n, Qt::red));
        const auto tile = [&](int n) { return TileFileName(dir.path() + "/", n); };
        TileCache cache;
        for (int n = 1; n <= 17; ++n)
            QCOMPARE(cache.Read(tile(n)).pixelColor(0, 0), QColor(Qt::red));

        const QString blueBytesFile = dir.filePath("blue.bmp");
        QImage blue(20, 30, QImage::Format_RGB888);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(blueBytesFile, "BMP"));
        for (int n = 1; n <= 17; ++n)
            QVERIFY(RewriteUnseen(tile(n), ReadFile(blueBytesFile)));
        QCOMPARE(cache.Read(tile(1)).pixelColor(0, 0), QColor(Qt::blue));
        // Reading the first again pushed out the second.
        QCOMPARE(cache.Read(tile(2)).pixelColor(0, 0), QColor(Qt::blue));
        for (int n = 4; n <= 17; ++n)
            QCOMPARE(cache.Read(tile(n)).pixelColor(0, 0), QColor(Qt::red));

        cache.Clear();
        QCOMPARE(cache.Read(tile(17)).pixelColor(0, 0), QColor(Qt::blue));
    }

    // A tile larger than is ever shown is kept scaled down, each side on its own, the whole
    // picture in it; a smaller one as it is.
    void largeTileKeptScaled()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage halves(2000, 100, QImage::Format_RGB888);
        halves.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 1000; x < 2000; ++x)
                halves.setPixelColor(x, y, Qt::blue);
        QVERIFY(halves.save(dir.filePath("1.bmp"), "BMP"));
        QVERIFY(WriteTile(dir.path(), 2, Qt::red));
        TileCache cache;
        const QImage kept = cache.Read(dir.filePath("1.bmp"));
        QCOMPARE(kept.size(), QSize(LargestTileSide, 100));
        QVERIFY(IsRed(kept.pixel(0, 50)));
        QVERIFY(IsBlue(kept.pixel(LargestTileSide - 1, 50)));
        QCOMPARE(cache.Read(TileFileName(dir.path() + "/", 2)).size(),
                 ReadPicture(TileFileName(dir.path() + "/", 2)).size());
    }

    // Stretched, the whole picture fills the whole control; fitted, it keeps its proportions.
    void drawing()
    {
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(1, 0, qRgb(0, 0, 255));
        PictureControl control;
        control.resize(69, 69);
        control.setPicture(picture);
        QImage shown = control.grab().toImage();
        for (const QPoint &point : {QPoint(2, 2), QPoint(2, 66)})
            QCOMPARE(shown.pixel(point), qRgb(255, 0, 0));
        for (const QPoint &point : {QPoint(66, 2), QPoint(66, 66)})
            QCOMPARE(shown.pixel(point), qRgb(0, 0, 255));

        // Only a picture larger than the control is shrunk to fit.
        control.setMode(PictureControl::Fit);
        control.setPicture(picture.scaled(200, 100));
        const QRgb background = control.palette().color(QPalette::Window).rgb();
        shown = control.grab().toImage();
        QCOMPARE(shown.pixel(2, 2), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(66, 2), qRgb(0, 0, 255));
        QCOMPARE(shown.pixel(2, 40), background);
    }
};

APPLICATION_TEST_MAIN(TestPictures)
#include "test_pictures.moc"
