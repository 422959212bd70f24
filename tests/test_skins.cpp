// Skins: reading pictures, the skin folder window and the skin creation window.
#include "CreateSkin.h"
#include "FileSizeLimit.h"
#include "HiveFiles.h"
#include "MainForm.h"
#include "ModalAnswers.h"
#include "NewSkinFM.h"
#include "PictureControl.h"
#include "PictureFile.h"
#include "PlatformError.h"
#include "SkinCutting.h"
#include "StartFolder.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "TestPictures.h"
#include "TileCache.h"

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
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace
{

// The colours of a second skin, none of them a colour of the start folder's skin.
QColor OtherColour(int n)
{
    return QColor(255 - n * 15, n * 13, 200);
}

// Writes a complete skin of the other colours into folder, which is made.
[[nodiscard]] bool WriteOtherSkin(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int n = 1; n <= 16; ++n) {
        if (!WriteTile(folder, n, OtherColour(n)))
            return false;
    }
    return true;
}

// The tile cell c shows, read from its colour in the given skin; 0 for a colour no tile has.
int ShownTile(const TForm1 &form, int c, const std::function<QColor(int)> &colour)
{
    const QColor shown = form.Cell(c)->picture().pixelColor(0, 0);
    for (int n = 1; n <= 16; ++n) {
        if (shown == colour(n))
            return n;
    }
    return 0;
}

void VerifyBoardShown(const TForm1 &form, const std::function<QColor(int)> &colour)
{
    for (int c = 1; c <= 16; ++c)
        QCOMPARE(ShownTile(form, c, colour), form.Board[c]);
}

// The stored skin path, as a line of the hive.
QByteArray StoredSkinPath()
{
    for (const QByteArray &line : ReadHive().split('\n')) {
        if (line.startsWith("\"SkinPath\"="))
            return line;
    }
    return {};
}

// Opens the skin folder window with F4, as the player does, and runs steps in it. The window is
// closed afterwards if the steps left it open, so that a failed check cannot leave the test
// waiting.
void InSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps)
{
    QVERIFY(InModalWindow<TForm4>(
        form, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_F4); }, steps));
    QVERIFY(!form.findChild<TForm4 *>()); // released when closed
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// The same, once the window is active and the focus is in it.
void WithSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps)
{
    InSkinFolderWindow(form, [&](TForm4 &window) {
        // The window's activation reaches its widgets a little after the platform window's.
        QTRY_VERIFY(window.isActiveWindow() && QApplication::focusWidget());
        steps(window);
    });
}

QLineEdit *Edit1(const TForm4 &window)
{
    return window.findChild<QLineEdit *>("Edit1");
}

// Lets the windows closed a moment ago be released.
void ReleaseClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A picture whose every pixel tells where it lies: red and green are x and y (low bits), blue
// their high bits.
QRgb Where(int x, int y)
{
    return qRgb(x & 0xff, y & 0xff, (x >> 8) << 4 | (y >> 8));
}
QImage WherePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, Where(x, y));
    return picture;
}

QString TileFile(const QString &folder, int n)
{
    return folder + QString::number(n) + ".bmp";
}

// Saves p.bmp in the start folder, a 40 x 40 picture of one colour, and chooses it in a new skin
// creation window; nullptr when the picture, the window or its dialog failed.
TCreatSkin *ChooseOneColour(TForm1 &form, const QString &startPath, QColor colour)
{
    const QString pictureFile = startPath + "/p.bmp";
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(colour);
    TCreatSkin *window = picture.save(pictureFile, "BMP") ? OpenCreationWindow(form) : nullptr;
    return window && ChooseFile(window, pictureFile) ? window : nullptr;
}

// The failure of reading the picture, empty when it reads.
QString ReadFailure(const QString &fileName, int limitMb = TileLimitMb)
{
    try {
        ReadPicture(fileName, limitMb);
    } catch (const EPlatformError &e) {
        return e.text();
    }
    return {};
}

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
// Roughly, as JPEG keeps colours.
bool IsRed(QRgb colour)
{
    return qRed(colour) > 200 && qBlue(colour) < 60;
}
bool IsBlue(QRgb colour)
{
    return qBlue(colour) > 200 && qRed(colour) < 60;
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

class TestSkins : public QObject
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
        QTest::addColumn<QPoint>("red"); // where the red corner is seen
        QTest::newRow("none") << 0 << QSize(80, 40) << QPoint(5, 5);
        QTest::newRow("1: upright") << 1 << QSize(80, 40) << QPoint(5, 5);
        QTest::newRow("3: upside down") << 3 << QSize(80, 40) << QPoint(74, 34);
        QTest::newRow("6: turned right") << 6 << QSize(40, 80) << QPoint(34, 5);
        QTest::newRow("8: turned left") << 8 << QSize(40, 80) << QPoint(5, 74);
    }
    void jpegOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("p.jpg");
        const QByteArray jpeg = Encoded(RedCorner(80, 40), "JPEG");
        QVERIFY(WriteFile(fileName, orientation ? WithOrientation(jpeg, orientation) : jpeg));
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
        const auto tile = [&](int n) { return dir.filePath(QString::number(n) + ".bmp"); };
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

    void skinFolderWindowLayout()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Путь расположения шкуры"));
            QVERIFY(window.isModal());
            QVERIFY(!window.windowFlags().testFlag(Qt::WindowSystemMenuHint));
            QVERIFY(!window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(window.windowFlags().testFlag(Qt::WindowTitleHint));
            QVERIFY((window.geometry().center() - form.geometry().center()).manhattanLength() < 4);
            QCOMPARE(window.findChild<QLabel *>("Label1")->text(),
                     QStringLiteral("Введите путь и имя каталога где находятся \".bmp\" файлы"));
            QCOMPARE(window.findChild<QLabel *>("Label3")->text(),
                     QStringLiteral("Необходимо вводить: /XXX/....../XXX/"));
            // No label is cut off by the window's edge.
            for (QLabel *label : window.findChildren<QLabel *>()) {
                QVERIFY(label->width() >= label->sizeHint().width());
                QVERIFY(label->geometry().right() < window.width());
            }
            QLabel *error = window.Label2();
            QVERIFY(error->isHidden());
            QCOMPARE(error->palette().color(QPalette::WindowText), QColor(Qt::red));
            QVERIFY(error->font().bold());
            QCOMPARE(Edit1(window)->text(), start.path() + "/skin/");
            QCOMPARE(QApplication::focusWidget(), Edit1(window));
            QCOMPARE(Button(window, "BitBtn1")->text(), QStringLiteral("Отмена"));
            QCOMPARE(Button(window, "BitBtn2")->text(), QStringLiteral("OK"));
            QVERIFY(Button(window, "BitBtn2")->isDefault());
            QVERIFY(!Button(window, "BitBtn1")->icon().isNull());
            QVERIFY(!Button(window, "BitBtn2")->icon().isNull());
            QCOMPARE(Edit1(window)->nextInFocusChain(), Button(window, "BitBtn1"));
            QCOMPARE(Button(window, "BitBtn1")->nextInFocusChain(), Button(window, "BitBtn2"));
        });
    }

    // Each test in its order, with its message; a complete folder is stored as typed and shown.
    void skinFolderValidation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("empty") << ""
                               << "Ошибка !!! Попробуйте еще раз";
        QTest::newRow("no final slash") << "START/other"
                                        << "Ошибка !!! Попробуйте еще раз";
        QTest::newRow("backslash at the end") << "START/other\\"
                                              << "Ошибка !!! Попробуйте еще раз";
        QTest::newRow("missing directory") << "START/nothere/"
                                           << "Каталог не существует";
        QTest::newRow("a file, not a directory") << "START/other/1.bmp/"
                                                 << "Каталог не существует";
        QTest::newRow("one tile missing") << "START/lacks16/"
                                          << "Один из файлов отсутствует";
        QTest::newRow("5.bmp a folder") << "START/folder5/"
                                        << "Один из файлов отсутствует";
        QTest::newRow("5.bmp a pipe") << "START/pipe5/"
                                      << "Один из файлов отсутствует";
        QTest::newRow("complete folder") << "START/other/"
                                         << "";
        QTest::newRow("relative path") << "other/"
                                       << "";
        QTest::newRow("kept as typed") << "START/./other/"
                                       << "";
    }
    void skinFolderValidation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QVERIFY(WriteOtherSkin(start.path() + "/lacks16"));
        QVERIFY(QFile::remove(start.path() + "/lacks16/16.bmp"));
        QVERIFY(WriteOtherSkin(start.path() + "/folder5"));
        QVERIFY(QFile::remove(start.path() + "/folder5/5.bmp"));
        QVERIFY(QDir().mkdir(start.path() + "/folder5/5.bmp"));
        QVERIFY(WriteOtherSkin(start.path() + "/pipe5"));
        QVERIFY(QFile::remove(start.path() + "/pipe5/5.bmp"));
        QCOMPARE(mkfifo(QFile::encodeName(start.path() + "/pipe5/5.bmp").constData(), 0600), 0);
        typed.replace("START", start.path());

        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QByteArray stored = StoredSkinPath();
        MessageBoxes boxes;
        bool open = false;
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(typed);
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            open = window.isVisible();
            if (open) {
                QVERIFY(window.Label2()->isVisible());
                QCOMPARE(window.Label2()->text(), message);
                QVERIFY(window.Label2()->geometry().right() < window.width());
                QCOMPARE(Edit1(window)->text(), typed);
            }
        });
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(open, !message.isEmpty());
        if (open) {
            QCOMPARE(StoredSkinPath(), stored);
            QCOMPARE(form.SkinPath, start.path() + "/skin/");
            VerifyBoardShown(form, TileColour);
        } else {
            QCOMPARE(StoredSkinPath(), "\"SkinPath\"=\"" + typed.toUtf8() + "\"");
            QCOMPARE(form.SkinPath, typed);
            VerifyBoardShown(form, OtherColour);
        }
    }

    // A folder with a picture that cannot be read is not stored: the picture's own failure is
    // reported, the window stays open, and the board keeps its skin.
    void unreadableSkinFolder_data()
    {
        QTest::addColumn<QByteArray>("seven"); // the content of 7.bmp
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage") << QByteArray("not a picture") << "Bitmap image is not valid.";
        QImage tile(20, 30, QImage::Format_RGB888);
        tile.fill(Qt::red);
        QTest::newRow("cut short")
            << Encoded(tile, "BMP").chopped(100) << "Bitmap image is not valid.";
        QTest::newRow("claims 40000 x 40000")
            << Encoded(tile, "BMP").replace(18, 8, QByteArray::fromHex("409c0000409c0000"))
            << "Bitmap image is not valid.";
    }
    void unreadableSkinFolder()
    {
        QFETCH(QByteArray, seven);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QFile file(start.path() + "/other/7.bmp");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(seven);
        file.close();

        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        const auto board = form.Board;
        const QByteArray hive = ReadHive();
        MessageBoxes boxes;
        bool open = false;
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            open = window.isVisible();
            QVERIFY(window.Label2()->isHidden());
        });
        QVERIFY(open);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(ReadHive(), hive);
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        QCOMPARE(form.Board, board);
        VerifyBoardShown(form, TileColour);

        // The next start keeps the skin as well.
        TForm1 next;
        VerifyBoardShown(next, TileColour);
    }

    // Once shown, the error label stays; an empty field shows it with the last message.
    void errorLabelKeepsTheLastMessage()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/nothere/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QCOMPARE(window.Label2()->text(), QStringLiteral("Каталог не существует"));
            Edit1(window)->clear();
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QVERIFY(window.Label2()->isVisible());
            QCOMPARE(window.Label2()->text(), QStringLiteral("Каталог не существует"));
            QVERIFY(window.isVisible());
        });
    }

    // Mid-game, the board is shown in the new skin with every tile in its place and the game
    // goes on; Enter in the field is OK.
    void newSkinMidGame()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QTest::keyClick(form.windowHandle(),
                        form.EmptyCell % 4 == 0 ? Qt::Key_Right : Qt::Key_Left);
        const auto board = form.Board;
        const int blank = form.EmptyCell;
        const qint32 moves = form.MoveCount;
        QCOMPARE(moves, 1);
        const qint64 started = form.StartTime.msecsSinceReference();

        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
            QVERIFY(!window.isVisible());
        });
        VerifyBoardShown(form, OtherColour);
        QCOMPARE(form.Board, board);
        QCOMPARE(form.EmptyCell, blank);
        QCOMPARE(form.MoveCount, moves);
        QCOMPARE(form.GameActive, 1);
        QCOMPARE(form.StartTime.msecsSinceReference(), started);
        QVERIFY(form.findChild<QTimer *>("Timer1")->isActive());

        // The choice is what the next start uses.
        TForm1 next;
        QCOMPARE(next.SkinPath, start.path() + "/other/");
        VerifyBoardShown(next, OtherColour);
    }

    void cancelStoresNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelStoresNothing()
    {
        QFETCH(bool, escape);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QByteArray hive = ReadHive();
        bool closed = false;
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            if (escape)
                QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(Button(window, "BitBtn1"), Qt::LeftButton);
            closed = !window.isVisible();
        });
        QVERIFY(closed);
        QCOMPARE(ReadHive(), hive);
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        VerifyBoardShown(form, TileColour);
    }

    // Coming back from another application refills the field from the store; coming back from
    // one of the program's own windows does not.
    void activationRefillsTheField()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText("typed");
            QWidget own(&window, Qt::Window);
            QApplication::setActiveWindow(&own);
            QApplication::setActiveWindow(&window);
            QCOMPARE(Edit1(window)->text(), QStringLiteral("typed"));

            QApplication::setActiveWindow(nullptr); // another application has the focus
            QApplication::setActiveWindow(&window);
            QCOMPARE(Edit1(window)->text(), start.path() + "/skin/");
        });
    }

    // A stored path that cannot be read is reported once, not again as the window becomes
    // active after the report; the window stays usable.
    void activationFailure_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("integer") << QByteArray("dword:00000001")
                                 << "Invalid data type for 'SkinPath'";
        QTest::newRow("longer than a path")
            << "\"/" + QByteArray(5000, 'd') + "/\""
            << "Value 'SkinPath' is damaged: longer than a path may be.";
    }
    void activationFailure()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"
                          "\"SkinPath\"=" +
                          value + "\n"));
        MessageBoxes boxes;
        InSkinFolderWindow(form, [&](TForm4 &window) {
            QTRY_COMPARE(boxes.texts(), QStringList{message});
            window.activateWindow();
            QTRY_VERIFY(window.isActiveWindow());
            QTest::qWait(100);
            QCOMPARE(boxes.texts().size(), 1);
            QCOMPARE(Edit1(window)->text(), QString());
            Edit1(window)->setText("typed");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QCOMPARE(window.Label2()->text(), QStringLiteral("Ошибка !!! Попробуйте еще раз"));
        });
    }

    // During a game the arrow keys typed in the window move tiles too, and the field gets them.
    void keysMoveTilesFromTheWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        const int blank = form.EmptyCell;
        const Qt::Key key = blank % 4 == 0 ? Qt::Key_Right : Qt::Key_Left;
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            QLineEdit *edit = Edit1(window);
            QCOMPARE(edit->cursorPosition(), edit->text().size());
            QTest::keyClick(window.windowHandle(), key);
            QCOMPARE(edit->cursorPosition(), edit->text().size() - (key == Qt::Key_Left));
        });
        QCOMPARE(form.EmptyCell, blank + (key == Qt::Key_Left ? 1 : -1));
        QCOMPARE(form.MoveCount, 1);
    }

    void creationWindowLayout()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Создать шкуру ???"));
        QVERIFY(!window->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY((window->geometry().center() - form.geometry().center()).manhattanLength() < 4);
        auto *preview = window->findChild<PictureControl *>("InImage");
        QCOMPARE(preview->geometry(), QRect(0, 0, 281, 289));
        QCOMPARE(preview->mode(), PictureControl::Fit);
        QVERIFY(preview->picture().isNull());
        QPushButton *ok = Button(*window, "BtnNewSkinOK");
        QVERIFY(!ok->isEnabled());
        QPushButton *load = Button(*window, "BtnLoadPicture");
        QCOMPARE(load->text(), QStringLiteral("Открыть *.bmp файл"));
        // The button fits its text at the window's font, between the other two and within the
        // window.
        QVERIFY2(
            load->width() >= load->sizeHint().width(),
            qPrintable(QStringLiteral("%1 < %2").arg(load->width()).arg(load->sizeHint().width())));
        QVERIFY(Button(*window, "BtnNewSkinCancel")->geometry().right() < load->x());
        QVERIFY(ok->geometry().right() < window->width());
        QVERIFY(load->geometry().right() < ok->x());
        QCOMPARE(Button(*window, "BtnNewSkinCancel")->text(), QStringLiteral("Отмена"));
        auto *dialog = window->findChild<QFileDialog *>("OpenPictureDialog1");
        QCOMPARE(dialog->nameFilters(), (QStringList{"Рисунки (*.bmp *.jpg *.jpeg *.png *.gif)",
                                                     "Точечные рисунки (*.bmp)", "Все файлы (*)"}));
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    }

    // The picture dialog speaks Russian, previews the selected file scaled down to fit beside the
    // list, shows nothing for a folder or a file it cannot read, and leaves no completion list on
    // screen.
    void pictureDialog()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(start.path() + "/wide.bmp", "BMP"));
        QFile broken(start.path() + "/broken.bmp");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("BM not a picture");
        broken.close();
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *dialog = window->findChild<QFileDialog *>("OpenPictureDialog1");
        auto *preview = dialog->findChild<PictureControl *>("PicturePreview");
        QVERIFY(preview);

        bool checked = false;
        QTimer::singleShot(0, dialog, [&] {
            // A failed check leaves the dialog, not the test, waiting.
            auto closeDialog = qScopeGuard([&] { dialog->reject(); });
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Открыть"));
            auto *fileName = dialog->findChild<QLineEdit *>("fileNameEdit");
            auto *splitter = dialog->findChild<QWidget *>("splitter"); // places and files
            QVERIFY(preview->x() >= splitter->x() + splitter->width());
            QAbstractItemView *list = nullptr; // the list or the detail view, as shown
            for (auto *view : splitter->findChildren<QAbstractItemView *>()) {
                if (view->isVisible() && view->objectName() != "sidebar")
                    list = view;
            }
            QVERIFY(list);
            // The player goes down the list to the file with the arrow keys. The dialog opens
            // where an earlier one was left, so it is shown the start folder first.
            dialog->setDirectory(start.path());
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 4); // skin, sound, 2 files
            const auto select = [list](const QString &name) {
                QTest::keyClick(list, Qt::Key_Home);
                for (int row = 0; row < 4 && list->currentIndex().data() != name; ++row)
                    QTest::keyClick(list, Qt::Key_Down);
            };
            select("wide.bmp");
            QTRY_COMPARE(preview->picture().size(), QSize(400, 100));
            const QImage shown = preview->grab().toImage();
            QCOMPARE(shown.pixelColor(preview->width() - 1, preview->width() / 4 - 1),
                     QColor(Qt::red));
            QVERIFY(shown.pixelColor(0, preview->width() / 4 + 1) != QColor(Qt::red));
            select("skin");
            QTRY_VERIFY(preview->picture().isNull());
            select("wide.bmp");
            QTRY_COMPARE(preview->picture().size(), QSize(400, 100));
            select("broken.bmp");
            QTRY_VERIFY(preview->picture().isNull());

            // A path typed into the name field opens its completion list; Enter chooses it.
            fileName->clear();
            QTest::keyClicks(fileName, start.path() + "/wi");
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClicks(QApplication::activePopupWidget(), "de.bmp");
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
            checked = true;
            closeDialog.dismiss();
        });
        QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(window->findChild<PictureControl *>("InImage")->picture().size(), QSize(400, 100));
        QStringList shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                shown << widget->metaObject()->className();
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{"TCreatSkin", "TForm1"}));
    }

    // Every pixel of every tile against the part of the picture it comes from, and the blank's
    // marker. Pixels before the picture's edge take the colour of the edge.
    void cutting_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("offset");
        QTest::newRow("400 x 300") << QSize(400, 300) << 75 << 49;
        QTest::newRow("300 x 400") << QSize(300, 400) << 75 << 49;
        QTest::newRow("203 x 203") << QSize(203, 203) << 50 << -1;
        QTest::newRow("200 x 200") << QSize(200, 200) << 50 << -1;
        QTest::newRow("201 x 200") << QSize(201, 200) << 50 << -1;
        QTest::newRow("24 x 25: marker larger than the tile") << QSize(24, 25) << 6 << -1;
        QTest::newRow("4 x 9: one-pixel tiles") << QSize(4, 9) << 1 << 1;
        QTest::newRow("300 x 1000") << QSize(300, 1000) << 75 << 349;
    }
    void cutting()
    {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QFETCH(int, offset);
        StartFolder start;
        QVERIFY(start.ready());
        const QString pictureFile = start.path() + "/where.bmp";
        QVERIFY(WherePicture(size.width(), size.height()).save(pictureFile, "BMP"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        MessageBoxes boxes;
        QPointer<TCreatSkin> window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, pictureFile));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        ReleaseClosedWindows();
        QVERIFY(!window);

        const QString folder = start.path() + "/skin/where.bmpSkin/";
        const bool wide = size.width() >= size.height();
        for (int n = 1; n <= 16; ++n) {
            const QString tileFile = TileFile(folder, n);
            QFile file(tileFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray header = file.read(54);
            QCOMPARE(header.left(2), QByteArray("BM"));
            QCOMPARE(int(header[28]), 24); // bits per pixel
            QCOMPARE(int(header[30]), 0);  // no compression
            const QImage tile = ReadPicture(tileFile);
            QCOMPARE(tile.size(), QSize(side, side));
            const int row = (n - 1) / 4;
            const int column = (n - 1) % 4;
            const int left = wide ? offset + column * side : column * side;
            const int top = wide ? row * side : offset + row * side;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    QRgb expected = Where(qMax(left + x, 0), qMax(top + y, 0));
                    if (n == 16 && x >= side - 10 && y >= side - 10) {
                        const bool edge =
                            x == side - 10 || y == side - 10 || x == side - 1 || y == side - 1;
                        expected = edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                    }
                    QVERIFY2(
                        tile.pixel(x, y) == expected,
                        qPrintable(QStringLiteral("tile %1 pixel %2, %3").arg(n).arg(x).arg(y)));
                }
            }
        }
        // A skin is made, not chosen.
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        QVERIFY(StoredSkinPath().endsWith("/skin/\""));
    }

    // Which square of the picture each tile takes, the edge rule and the blank's marker, without
    // a window.
    void tileSquares_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("n");
        QTest::addColumn<QRect>("square");
        QTest::newRow("400 x 300, tile 1") << QSize(400, 300) << 1 << QRect(49, 0, 75, 75);
        QTest::newRow("400 x 300, tile 16") << QSize(400, 300) << 16 << QRect(274, 225, 75, 75);
        QTest::newRow("300 x 400, tile 1") << QSize(300, 400) << 1 << QRect(0, 49, 75, 75);
        QTest::newRow("300 x 400, tile 8") << QSize(300, 400) << 8 << QRect(225, 124, 75, 75);
        QTest::newRow("200 x 200, tile 1") << QSize(200, 200) << 1 << QRect(-1, 0, 50, 50);
        QTest::newRow("200 x 200, tile 4") << QSize(200, 200) << 4 << QRect(149, 0, 50, 50);
        QTest::newRow("203 x 203, tile 16") << QSize(203, 203) << 16 << QRect(149, 150, 50, 50);
        QTest::newRow("200 x 201, tile 2") << QSize(200, 201) << 2 << QRect(50, -1, 50, 50);
        QTest::newRow("4 x 9, tile 16") << QSize(4, 9) << 16 << QRect(3, 4, 1, 1);
        QTest::newRow("24 x 25, tile 16: marker larger than the tile")
            << QSize(24, 25) << 16 << QRect(18, 17, 6, 6);
    }
    void tileSquares()
    {
        QFETCH(QSize, size);
        QFETCH(int, n);
        QFETCH(QRect, square);
        QCOMPARE(TileSquare(size, n), square);
        const QImage tile = CutTile(WherePicture(size.width(), size.height()), n);
        const int side = square.width();
        QCOMPARE(tile.size(), QSize(side, side));
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Pixels before the picture's edge take the colour of the edge.
                QRgb expected = Where(qMax(square.x() + x, 0), qMax(square.y() + y, 0));
                if (n == 16 && x >= side - 10 && y >= side - 10) {
                    const bool edge =
                        x == side - 10 || y == side - 10 || x == side - 1 || y == side - 1;
                    expected = edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                }
                QVERIFY2(tile.pixel(x, y) == expected,
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
        }
    }

    // Transparent pixels show the window's background, the same in the preview and in the
    // tiles, not the colour hidden under them.
    void transparentPicture()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(qRgba(255, 0, 0, 0)); // see-through, red underneath
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                picture.setPixel(x, y, qRgba(0, 0, 255, 128)); // half see-through blue
        QVERIFY(picture.save(start.path() + "/glass.png", "PNG"));

        QPointer<TCreatSkin> window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/glass.png"));
        const QRgb background = window->palette().color(QPalette::Window).rgb();
        QVERIFY(background != qRgb(255, 0, 0) && background != qRgb(0, 0, 0));
        auto *preview = window->findChild<PictureControl *>("InImage");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage shown = preview->grab().toImage();
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);

        // Side 10, from x = -1: tile 1 is see-through, tile 4 half so.
        const QString folder = start.path() + "/skin/glass.pngSkin/";
        QCOMPARE(QImage(TileFile(folder, 1)).pixel(5, 5), background);
        QCOMPARE(shown.pixel(4, 5), background);
        const QRgb blue = QImage(TileFile(folder, 4)).pixel(5, 5);
        QVERIFY(qBlue(blue) > qBlue(background) || qBlue(background) == 255);
        QCOMPARE(shown.pixel(34, 5), blue);
    }

    // A portrait phone photo, stored sideways with an EXIF orientation, is shown and cut
    // upright. Stored 400 x 200, its left half red: upright 200 x 400, its top half red.
    void sidewaysPhoto()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QImage stored(400, 200, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0));
        QVERIFY(
            WriteFile(start.path() + "/portrait.jpg", WithOrientation(Encoded(stored, "JPEG"), 6)));

        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/portrait.jpg"));
        QCOMPARE(window->findChild<PictureControl *>("InImage")->picture().size(), QSize(200, 400));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        // Side 50, from y = 99: tile 4 lies in the red half, tile 13 in the blue one.
        const QString folder = start.path() + "/skin/portrait.jpgSkin/";
        const QImage four(TileFile(folder, 4));
        QCOMPARE(four.size(), QSize(50, 50));
        QVERIFY(IsRed(four.pixel(25, 25)));
        QVERIFY(IsBlue(QImage(TileFile(folder, 13)).pixel(25, 25)));
    }

    // A 48-megapixel phone photo, made by the project's own generator, is taken (as a tile it
    // would be too large) and cut into 1500 x 1500 tiles from x = 999.
    void phonePhoto()
    {
        StartFolder start;
        QVERIFY(start.ready());
        const QString photo = start.path() + "/photo.jpg";
        QCOMPARE(QProcess::execute(MAKE_PHOTO, {photo, "8000", "6000"}), 0);
        QCOMPARE(ReadFailure(photo), "Picture " + photo + " is too large");
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, photo));
        const QImage shown = window->findChild<PictureControl *>("InImage")->picture();
        QCOMPARE(shown.size(), QSize(8000, 6000));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());

        for (int n = 1; n <= 16; ++n) {
            const QImage tile = ReadPicture(TileFile(start.path() + "/skin/photo.jpgSkin/", n));
            QCOMPARE(tile.size(), QSize(1500, 1500));
            const int left = 999 + (n - 1) % 4 * 1500;
            const int top = (n - 1) / 4 * 1500;
            for (int y = 0; y < 1490; y += 31)
                for (int x = 0; x < 1490; x += 37)
                    QCOMPARE(tile.pixel(x, y), shown.pixel(left + x, top + y));
        }
    }

    // Making a skin again on a full disk leaves the old one as it was, byte for byte, and no
    // half-made folder; once there is room it is replaced, and other files in it stay.
    void fullDiskRemake()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        TCreatSkin *first = ChooseOneColour(form, start.path(), Qt::red);
        QVERIFY(first);
        QTest::mouseClick(Button(*first, "BtnNewSkinOK"), Qt::LeftButton);
        const QString folder = start.path() + "/skin/p.bmpSkin/";
        QVERIFY(WriteFile(folder + "notes.txt", "mine"));
        const auto contents = [&] {
            QMap<QString, QByteArray> files;
            for (const QString &name : QDir(folder).entryList(QDir::Files)) {
                QFile file(folder + name);
                if (file.open(QIODevice::ReadOnly))
                    files[name] = file.readAll();
            }
            return files;
        };
        const auto before = contents();
        QCOMPARE(before.size(), 17);

        MessageBoxes boxes;
        QPointer<TCreatSkin> second = ChooseOneColour(form, start.path(), Qt::blue);
        QVERIFY(second);
        {
            FileSizeLimit full(100); // each tile takes 374 bytes
            QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        }
        QCOMPARE(boxes.texts(), QStringList{"Cannot create file " + folder + "1.bmp."});
        QVERIFY(contents() == before);
        QCOMPARE(QDir(start.path() + "/skin")
                     .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"p.bmpSkin"});
        QVERIFY(second->isVisible());

        QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        for (int n = 1; n <= 15; ++n) // tile 16 is all marker
            QCOMPARE(QImage(TileFile(folder, n)).pixelColor(2, 2), QColor(Qt::blue));
        QCOMPARE(contents().value("notes.txt"), QByteArray("mine"));
    }

    // A skin whose tile 5 is a folder cannot be made again: nothing of the old skin is replaced,
    // not even tiles 1 to 4, and one message names the tile.
    void remakeOverAFolder()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        TCreatSkin *first = ChooseOneColour(form, start.path(), Qt::red);
        QVERIFY(first);
        QTest::mouseClick(Button(*first, "BtnNewSkinOK"), Qt::LeftButton);
        const QString folder = start.path() + "/skin/p.bmpSkin/";
        QVERIFY(QFile::remove(TileFile(folder, 5)));
        QVERIFY(QDir().mkdir(TileFile(folder, 5)));

        MessageBoxes boxes;
        TCreatSkin *second = ChooseOneColour(form, start.path(), Qt::blue);
        QVERIFY(second);
        QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"Cannot create file " + TileFile(folder, 5) + "."});
        for (int n = 1; n <= 15; ++n) { // tile 16 is all marker
            if (n != 5)
                QCOMPARE(QImage(TileFile(folder, n)).pixelColor(2, 2), QColor(Qt::red));
        }
        QVERIFY(QFileInfo(TileFile(folder, 5)).isDir());
        QCOMPARE(QDir(start.path() + "/skin")
                     .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"p.bmpSkin"});
        QVERIFY(second->isVisible());
    }

    // The two examples the cutting must reproduce, pixel by pixel at the corners.
    void cuttingExamples()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        QVERIFY(WherePicture(400, 300).save(start.path() + "/wide.bmp", "BMP"));
        QVERIFY(WherePicture(200, 200).save(start.path() + "/square.bmp", "BMP"));
        for (const QString name : {"wide.bmp", "square.bmp"}) {
            TCreatSkin *window = OpenCreationWindow(form);
            QVERIFY(ChooseFile(window, start.path() + "/" + name));
            QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        }
        const QString wide = start.path() + "/skin/wide.bmpSkin/";
        QCOMPARE(QImage(TileFile(wide, 1)).pixel(0, 0), Where(49, 0));
        QCOMPARE(QImage(TileFile(wide, 1)).pixel(74, 74), Where(123, 74));
        QCOMPARE(QImage(TileFile(wide, 16)).pixel(0, 0), Where(274, 225));
        QCOMPARE(QImage(TileFile(wide, 15)).pixel(74, 74), Where(273, 299));
        const QString square = start.path() + "/skin/square.bmpSkin/";
        QCOMPARE(QImage(TileFile(square, 1)).pixel(1, 0), Where(0, 0));
        QCOMPARE(QImage(TileFile(square, 1)).pixel(49, 49), Where(48, 49));
        QCOMPARE(QImage(TileFile(square, 4)).pixel(0, 0), Where(149, 0));
        QCOMPARE(QImage(TileFile(square, 4)).pixel(49, 0), Where(198, 0)); // x = 199 unused
    }

    // The folder is named after the chosen file's name part in its own letter case; a second
    // picture of that name replaces the first skin. Several windows work side by side, each on
    // its own picture.
    void folderNamesAndSeveralWindows()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(QDir().mkpath(start.path() + "/a"));
        QVERIFY(QDir().mkpath(start.path() + "/b"));
        QImage red(80, 80, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(80, 80, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(red.save(start.path() + "/a/PHOTO.BMP", "BMP"));
        QVERIFY(blue.save(start.path() + "/b/PHOTO.BMP", "BMP"));

        QPointer<TCreatSkin> first = OpenCreationWindow(form);
        QPointer<TCreatSkin> second = OpenCreationWindow(form);
        QVERIFY(first && second && first != second);
        QVERIFY(ChooseFile(first, start.path() + "/a/PHOTO.BMP"));
        QVERIFY(ChooseFile(second, start.path() + "/b/PHOTO.BMP"));
        QCOMPARE(first->findChild<PictureControl *>("InImage")->picture().pixelColor(0, 0),
                 QColor(Qt::red));
        QCOMPARE(second->findChild<PictureControl *>("InImage")->picture().pixelColor(0, 0),
                 QColor(Qt::blue));

        const QString folder = start.path() + "/skin/PHOTO.BMPSkin/";
        QTest::mouseClick(Button(*first, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(QImage(TileFile(folder, 7)).pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(second->isVisible());
        QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        for (int n = 1; n <= 15; ++n) // tile 16 is all marker
            QCOMPARE(QImage(TileFile(folder, n)).pixelColor(2, 2), QColor(Qt::blue));
        QCOMPARE(QDir(start.path() + "/skin").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"PHOTO.BMPSkin"});
        ReleaseClosedWindows();
        QVERIFY(!first && !second);
    }

    // The dialog's file name is the last file chosen in the window: cancelling loads it again,
    // and cancelling before any choice ends the window.
    void cancellingTheFileDialog()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QPointer<TCreatSkin> window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, ""));
        ReleaseClosedWindows();
        QVERIFY(!window);

        const QString pictureFile = start.path() + "/picture.bmp";
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(pictureFile, "BMP"));
        window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, pictureFile));
        auto *preview = window->findChild<PictureControl *>("InImage");
        QCOMPARE(preview->picture().pixelColor(0, 0), QColor(Qt::green));
        QVERIFY(Button(*window, "BtnNewSkinOK")->isEnabled());
        picture.fill(Qt::yellow);
        QVERIFY(picture.save(pictureFile, "BMP"));
        QVERIFY(ChooseFile(window, ""));
        ReleaseClosedWindows();
        QVERIFY(window);
        QCOMPARE(preview->picture().pixelColor(0, 0), QColor(Qt::yellow));
        QVERIFY(Button(*window, "BtnNewSkinOK")->isEnabled());
    }

    // A picture that cannot be read is reported; the preview and "OK" stay as they were.
    void unreadablePictures()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QFile bad(start.path() + "/bad.bmp");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(start.path() + "/good.bmp", "BMP"));

        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        auto *preview = window->findChild<PictureControl *>("InImage");
        QVERIFY(ChooseFile(window, start.path() + "/typed.bmp"));
        QCOMPARE(boxes.texts(), QStringList{"Cannot open file " + start.path() + "/typed.bmp."});
        QVERIFY(preview->picture().isNull());
        QVERIFY(!Button(*window, "BtnNewSkinOK")->isEnabled());

        QVERIFY(ChooseFile(window, start.path() + "/good.bmp"));
        QVERIFY(ChooseFile(window, start.path() + "/bad.bmp"));
        QCOMPARE(boxes.texts().last(), QStringLiteral("Bitmap image is not valid."));
        QCOMPARE(preview->picture().pixelColor(0, 0), QColor(Qt::green));
        QVERIFY(Button(*window, "BtnNewSkinOK")->isEnabled());
        QVERIFY(window->isVisible());

        // The skin is named after the picture shown, not the one that failed.
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(QDir(start.path() + "/skin").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"good.bmpSkin"});
        QCOMPARE(QImage(TileFile(start.path() + "/skin/good.bmpSkin/", 7)).pixelColor(2, 2),
                 QColor(Qt::green));
    }

    // A name holding double quotes, which Qt's dialog would take for a list of names, is the
    // file it names.
    void quotedName()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const QString name = start.path() + "/my \"photo\".bmp";
        QVERIFY(picture.save(name, "BMP"));
        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, name));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window->findChild<PictureControl *>("InImage")->picture().pixelColor(0, 0),
                 QColor(Qt::green));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(QImage(TileFile(start.path() + "/skin/my \"photo\".bmpSkin/", 7)).pixelColor(2, 2),
                 QColor(Qt::green));
    }

    // A JPEG typed into the dialog is read as one and cut like a bitmap.
    void otherPictureFormats()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        QImage picture(80, 80, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 255));
        QVERIFY(picture.save(start.path() + "/photo.jpg", "JPEG"));
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/photo.jpg"));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        const QImage tile = ReadPicture(start.path() + "/skin/photo.jpgSkin/6.bmp");
        QCOMPARE(tile.size(), QSize(20, 20));
        QVERIFY(qBlue(tile.pixel(10, 10)) > 240 && qRed(tile.pixel(10, 10)) < 15);
    }

    void cuttingFailures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("removeSkinFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("no skin folder")
            << QSize(40, 40) << true << "Cannot create file START/skin/p.bmpSkin/1.bmp.";
        QTest::newRow("3 pixels high")
            << QSize(40, 3) << false << "Картинка слишком мала для шкуры.";
        QTest::newRow("3 pixels wide")
            << QSize(3, 3) << false << "Картинка слишком мала для шкуры.";
    }
    void cuttingFailures()
    {
        QFETCH(QSize, size);
        QFETCH(bool, removeSkinFolder);
        QFETCH(QString, message);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(start.path() + "/p.bmp", "BMP"));
        if (removeSkinFolder)
            QVERIFY(QDir(start.path() + "/skin").removeRecursively());

        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/p.bmp"));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QString(message).replace("START", start.path())});
        QVERIFY(!QFileInfo::exists(start.path() + "/skin/p.bmpSkin"));
        QVERIFY(window->isVisible());
        QVERIFY(Button(*window, "BtnNewSkinOK")->isEnabled());
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Отмена") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelWritesNothing()
    {
        QFETCH(bool, escape);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(start.path() + "/p.bmp", "BMP"));
        QPointer<TCreatSkin> window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/p.bmp"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (escape)
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(Button(*window, "BtnNewSkinCancel"), Qt::LeftButton);
        ReleaseClosedWindows();
        QVERIFY(!window);
        QCOMPARE(QDir(start.path() + "/skin").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A skin made here is a complete skin folder: the skin folder window takes it and the board
    // shows its tiles.
    void madeSkinCanBeChosen()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WherePicture(200, 200).save(start.path() + "/where.bmp", "BMP"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        TCreatSkin *window = OpenCreationWindow(form);
        QVERIFY(ChooseFile(window, start.path() + "/where.bmp"));
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        ReleaseClosedWindows();
        QVERIFY(form.findChildren<TCreatSkin *>().isEmpty());
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        const QString folder = start.path() + "/skin/where.bmpSkin/";
        WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(folder);
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
        });
        QCOMPARE(form.SkinPath, folder);
        for (int c = 1; c <= 16; ++c) {
            const int row = (c - 1) / 4;
            const int column = (c - 1) % 4;
            QCOMPARE(form.Cell(c)->picture().pixel(20, 20),
                     Where(column * 50 - 1 + 20, row * 50 + 20));
        }
        QCOMPARE(form.Cell(16)->picture().pixel(45, 45), qRgb(255, 255, 255));
    }
};

APPLICATION_TEST_MAIN(TestSkins)
#include "test_skins.moc"
