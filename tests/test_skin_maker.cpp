// The skin maker: its window and picture dialog, cutting a picture into tiles, and making a skin
// again over an old one.
#include "game/MainForm.h"
#include "skins/CreateSkin.h"
#include "skins/NewSkinFM.h"
#include "skins/PictureControl.h"
#include "skins/PictureFile.h"
#include "skins/SkinCutting.h"
#include "skins/TileFile.h"
#include "tests/FileSizeLimit.h"
#include "tests/ModalAnswers.h"
#include "tests/SkinFolderWindow.h"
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

} // namespace

class TestSkinMaker : public QObject
{
    Q_OBJECT

private slots:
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
            // Kept as the preview shows it, scaled down to fit.
            const QSize fitted = QSize(400, 100).scaled(preview->size(), Qt::KeepAspectRatio);
            select("wide.bmp");
            QTRY_COMPARE(preview->picture().size(), fitted);
            const QImage shown = preview->grab().toImage();
            QCOMPARE(shown.pixelColor(preview->width() - 1, preview->width() / 4 - 1),
                     QColor(Qt::red));
            QVERIFY(shown.pixelColor(0, preview->width() / 4 + 1) != QColor(Qt::red));
            select("skin");
            QTRY_VERIFY(preview->picture().isNull());
            select("wide.bmp");
            QTRY_COMPARE(preview->picture().size(), fitted);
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
            const QString tileFile = TileFileName(folder, n);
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
        QCOMPARE(QImage(TileFileName(folder, 1)).pixel(5, 5), background);
        QCOMPARE(shown.pixel(4, 5), background);
        const QRgb blue = QImage(TileFileName(folder, 4)).pixel(5, 5);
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
        const QImage four(TileFileName(folder, 4));
        QCOMPARE(four.size(), QSize(50, 50));
        QVERIFY(IsRed(four.pixel(25, 25)));
        QVERIFY(IsBlue(QImage(TileFileName(folder, 13)).pixel(25, 25)));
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
            const QImage tile = ReadPicture(TileFileName(start.path() + "/skin/photo.jpgSkin/", n));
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
            QCOMPARE(QImage(TileFileName(folder, n)).pixelColor(2, 2), QColor(Qt::blue));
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
        QVERIFY(QFile::remove(TileFileName(folder, 5)));
        QVERIFY(QDir().mkdir(TileFileName(folder, 5)));

        MessageBoxes boxes;
        TCreatSkin *second = ChooseOneColour(form, start.path(), Qt::blue);
        QVERIFY(second);
        QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"Cannot create file " + TileFileName(folder, 5) + "."});
        for (int n = 1; n <= 15; ++n) { // tile 16 is all marker
            if (n != 5)
                QCOMPARE(QImage(TileFileName(folder, n)).pixelColor(2, 2), QColor(Qt::red));
        }
        QVERIFY(QFileInfo(TileFileName(folder, 5)).isDir());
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
        QCOMPARE(QImage(TileFileName(wide, 1)).pixel(0, 0), Where(49, 0));
        QCOMPARE(QImage(TileFileName(wide, 1)).pixel(74, 74), Where(123, 74));
        QCOMPARE(QImage(TileFileName(wide, 16)).pixel(0, 0), Where(274, 225));
        QCOMPARE(QImage(TileFileName(wide, 15)).pixel(74, 74), Where(273, 299));
        const QString square = start.path() + "/skin/square.bmpSkin/";
        QCOMPARE(QImage(TileFileName(square, 1)).pixel(1, 0), Where(0, 0));
        QCOMPARE(QImage(TileFileName(square, 1)).pixel(49, 49), Where(48, 49));
        QCOMPARE(QImage(TileFileName(square, 4)).pixel(0, 0), Where(149, 0));
        QCOMPARE(QImage(TileFileName(square, 4)).pixel(49, 0), Where(198, 0)); // x = 199 unused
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
        QCOMPARE(QImage(TileFileName(folder, 7)).pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(second->isVisible());
        QTest::mouseClick(Button(*second, "BtnNewSkinOK"), Qt::LeftButton);
        for (int n = 1; n <= 15; ++n) // tile 16 is all marker
            QCOMPARE(QImage(TileFileName(folder, n)).pixelColor(2, 2), QColor(Qt::blue));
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
        QCOMPARE(QImage(TileFileName(start.path() + "/skin/good.bmpSkin/", 7)).pixelColor(2, 2),
                 QColor(Qt::green));
    }

    // A new picture is read only with room for it beside the pictures the windows hold: a
    // 10800 x 10800 one (445 MB) beside two of 4 MB makes them give theirs up first, this
    // window's and the other's,
    // keeping what their previews show and their names. When it then fails, "OK" reads the
    // picture shown again; a picture refused before its cost is known takes nothing away.
    void secondPictureBeyondTheBudget()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QString shown = start.path() + "/shown.bmp";
        QVERIFY(WherePicture(1000, 1000).save(shown, "BMP"));
        const QString huge = start.path() + "/huge.png";
        QVERIFY(WriteFile(huge, PngClaiming(10800, 10800)));
        const QString cut = start.path() + "/cut.png";
        QVERIFY(WriteFile(cut, PngClaiming(10800, 10800).chopped(12)));

        // Chosen in the dialog's list: a name put into the field while the field has no focus,
        // as ChooseFile does, came out here together with the file chosen before, as a list.
        const auto choose = [](TCreatSkin *window, const QString &fileName) {
            auto *dialog = window->findChild<QFileDialog *>("OpenPictureDialog1");
            QTimer::singleShot(0, dialog, [dialog, fileName] {
                dialog->selectFile(fileName);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
        };
        MessageBoxes boxes;
        TCreatSkin *window = OpenCreationWindow(form);
        TCreatSkin *other = OpenCreationWindow(form);
        auto *preview = window->findChild<PictureControl *>("InImage");
        auto *otherPreview = other->findChild<PictureControl *>("InImage");
        choose(other, shown);
        choose(window, shown);
        choose(other, cut);
        QCOMPARE(boxes.texts(), QStringList{"PNG image is not valid."});
        QCOMPARE(preview->picture().size(), QSize(1000, 1000));
        QCOMPARE(otherPreview->picture().size(), QSize(1000, 1000));

        choose(window, huge);
        QCOMPARE(boxes.texts(), QStringList(2, "PNG image is not valid."));
        const QSize fitted = QSize(1000, 1000).scaled(preview->size(), Qt::KeepAspectRatio);
        QCOMPARE(preview->picture().size(), fitted);
        QCOMPARE(otherPreview->picture().size(), fitted);
        QVERIFY(Button(*window, "BtnNewSkinOK")->isEnabled());

        // Read again, the picture is cut at its full size.
        QTest::mouseClick(Button(*window, "BtnNewSkinOK"), Qt::LeftButton);
        const QString folder = start.path() + "/skin/shown.bmpSkin/";
        const QImage tile = QImage(TileFileName(folder, 6));
        const QPoint corner = TileSquare(QSize(1000, 1000), 6).topLeft();
        QCOMPARE(tile.size(), QSize(250, 250));
        QCOMPARE(tile.pixel(0, 0), Where(corner.x(), corner.y()));

        // The other window's file is gone: its "OK" says so, and writes nothing.
        QVERIFY(QFile::remove(shown));
        QVERIFY(QDir(folder).removeRecursively());
        QTest::mouseClick(Button(*other, "BtnNewSkinOK"), Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), "Cannot open file " + shown + ".");
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(other->isVisible());
        QCOMPARE(otherPreview->picture().size(), fitted);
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
        QCOMPARE(
            QImage(TileFileName(start.path() + "/skin/my \"photo\".bmpSkin/", 7)).pixelColor(2, 2),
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
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(folder);
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
        }));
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

APPLICATION_TEST_MAIN(TestSkinMaker)
#include "test_skin_maker.moc"
