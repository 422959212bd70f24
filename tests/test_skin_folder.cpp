// The skin folder window (F4): its layout, the checks of a typed folder, and the skin it stores
// and shows.
#include "game/MainForm.h"
#include "skins/NewSkinFM.h"
#include "skins/PictureControl.h"
#include "tests/HiveFiles.h"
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

// Whether every cell shows, in the skin of those colours, the tile the board holds there.
[[nodiscard]] bool BoardShown(const TForm1 &form, const std::function<QColor(int)> &colour)
{
    for (int c = 1; c <= 16; ++c) {
        if (ShownTile(form, c, colour) != form.Board()[c]) {
            qWarning("Cell %d shows tile %d, the board holds %d", c, ShownTile(form, c, colour),
                     int(form.Board()[c]));
            return false;
        }
    }
    return true;
}

} // namespace

class TestSkinFolder : public QObject
{
    Q_OBJECT

private slots:
    void skinFolderWindowLayout()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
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
        }));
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
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(typed);
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            open = window.isVisible();
            if (open) {
                QVERIFY(window.Label2()->isVisible());
                QCOMPARE(window.Label2()->text(), message);
                QVERIFY(window.Label2()->geometry().right() < window.width());
                QCOMPARE(Edit1(window)->text(), typed);
            }
        }));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(open, !message.isEmpty());
        if (open) {
            QCOMPARE(StoredSkinPath(), stored);
            QCOMPARE(form.SkinPath, start.path() + "/skin/");
            QVERIFY(BoardShown(form, TileColour));
        } else {
            QCOMPARE(StoredSkinPath(), "\"SkinPath\"=\"" + typed.toUtf8() + "\"");
            QCOMPARE(form.SkinPath, typed);
            QVERIFY(BoardShown(form, OtherColour));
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
        const auto board = form.Board();
        const QByteArray hive = ReadHive();
        MessageBoxes boxes;
        bool open = false;
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            open = window.isVisible();
            QVERIFY(window.Label2()->isHidden());
        }));
        QVERIFY(open);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(ReadHive(), hive);
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        QCOMPARE(form.Board(), board);
        QVERIFY(BoardShown(form, TileColour));

        // The next start keeps the skin as well.
        TForm1 next;
        QVERIFY(BoardShown(next, TileColour));
    }

    // Once shown, the error label stays; an empty field shows it with the last message.
    void errorLabelKeepsTheLastMessage()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/nothere/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QCOMPARE(window.Label2()->text(), QStringLiteral("Каталог не существует"));
            Edit1(window)->clear();
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QVERIFY(window.Label2()->isVisible());
            QCOMPARE(window.Label2()->text(), QStringLiteral("Каталог не существует"));
            QVERIFY(window.isVisible());
        }));
    }

    // Mid-game, the board is shown in the new skin with every tile in its place and the game
    // goes on; Enter in the field is OK.
    void newSkinMidGame()
    {
        qint64 now = 0;
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QVERIFY(start.ShowGame([&] { return now; }));
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QTest::keyClick(form.windowHandle(),
                        form.EmptyCell() % 4 == 0 ? Qt::Key_Right : Qt::Key_Left);
        const auto board = form.Board();
        const int blank = form.EmptyCell();
        const qint32 moves = form.MoveCount();
        QCOMPARE(moves, 1);
        now += 4'000;

        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
            QVERIFY(!window.isVisible());
        }));
        QVERIFY(BoardShown(form, OtherColour));
        QCOMPARE(form.Board(), board);
        QCOMPARE(form.EmptyCell(), blank);
        QCOMPARE(form.MoveCount(), moves);
        QCOMPARE(form.GameActive(), 1);
        form.Session().Tick(); // the clock runs from the game's start, not the skin's
        QCOMPARE(form.ElapsedTime(), 4'000);
        QVERIFY(form.findChild<QTimer *>("Timer1")->isActive());

        // The choice is what the next start uses.
        TForm1 next;
        QCOMPARE(next.SkinPath, start.path() + "/other/");
        QVERIFY(BoardShown(next, OtherColour));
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
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            if (escape)
                QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(Button(window, "BitBtn1"), Qt::LeftButton);
            closed = !window.isVisible();
        }));
        QVERIFY(closed);
        QCOMPARE(ReadHive(), hive);
        QCOMPARE(form.SkinPath, start.path() + "/skin/");
        QVERIFY(BoardShown(form, TileColour));
    }

    // When another copy keeps the settings past the wait, the player is asked whether to try
    // again: trying again once it let go stores the folder and shows it; giving up says the choice
    // was not saved, and the window stays open with the board as it was.
    void skinChoiceWhileTheSettingsStayBusy_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stored");
        QTest::newRow("try again") << "Повторить" << true;
        QTest::newRow("give up") << "Отказаться" << false;
    }
    void skinChoiceWhileTheSettingsStayBusy()
    {
        QFETCH(QString, answer);
        QFETCH(bool, stored);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(WriteOtherSkin(start.path() + "/other"));
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        const QByteArray hive = ReadHive();
        HeldLock other;
        QVERIFY(other.Take());
        BusyAnswers busy(answer, other);
        MessageBoxes boxes;
        bool open = false;
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText(start.path() + "/other/");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            open = window.isVisible();
        }));
        other.Release();
        QCOMPARE(busy.Questions.size(), 1);
        QCOMPARE(open, !stored);
        QCOMPARE(boxes.texts(), stored ? QStringList() : QStringList{"Выбор шкуры не сохранен."});
        if (stored) {
            QCOMPARE(StoredSkinPath(),
                     "\"SkinPath\"=\"" + QFile::encodeName(start.path()) + "/other/\"");
            QVERIFY(BoardShown(form, OtherColour));
        } else {
            QCOMPARE(ReadHive(), hive);
            QVERIFY(BoardShown(form, TileColour));
        }
    }

    // Coming back from another application refills the field from the store; coming back from
    // one of the program's own windows does not.
    void activationRefillsTheField()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            Edit1(window)->setText("typed");
            QWidget own(&window, Qt::Window);
            QApplication::setActiveWindow(&own);
            QApplication::setActiveWindow(&window);
            QCOMPARE(Edit1(window)->text(), QStringLiteral("typed"));

            QApplication::setActiveWindow(nullptr); // another application has the focus
            QApplication::setActiveWindow(&window);
            QCOMPARE(Edit1(window)->text(), start.path() + "/skin/");
        }));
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
        QVERIFY(InSkinFolderWindow(form, [&](TForm4 &window) {
            QTRY_COMPARE(boxes.texts(), QStringList{message});
            window.activateWindow();
            QTRY_VERIFY(window.isActiveWindow());
            // A second report would come from handling this activation: whatever it queued is
            // handled before the count.
            QCoreApplication::processEvents();
            QCOMPARE(boxes.texts().size(), 1);
            QCOMPARE(Edit1(window)->text(), QString());
            Edit1(window)->setText("typed");
            QTest::mouseClick(Button(window, "BitBtn2"), Qt::LeftButton);
            QCOMPARE(window.Label2()->text(), QStringLiteral("Ошибка !!! Попробуйте еще раз"));
        }));
    }

    // During a game the arrow keys typed in the window move tiles too, and the field gets them.
    void keysMoveTilesFromTheWindow()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        const int blank = form.EmptyCell();
        const Qt::Key key = blank % 4 == 0 ? Qt::Key_Right : Qt::Key_Left;
        QVERIFY(WithSkinFolderWindow(form, [&](TForm4 &window) {
            QLineEdit *edit = Edit1(window);
            QCOMPARE(edit->cursorPosition(), edit->text().size());
            QTest::keyClick(window.windowHandle(), key);
            QCOMPARE(edit->cursorPosition(), edit->text().size() - (key == Qt::Key_Left));
        }));
        QCOMPARE(form.EmptyCell(), blank + (key == Qt::Key_Left ? 1 : -1));
        QCOMPARE(form.MoveCount(), 1);
    }
};

APPLICATION_TEST_MAIN(TestSkinFolder)
#include "test_skin_folder.moc"
