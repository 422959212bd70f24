// Failures met by each kind of handler Qt calls: each is reported once, by the handler's own
// guard, and the game goes on.
#include "game/MainForm.h"
#include "help/PravilaFM.h"
#include "platform/FailureReport.h"
#include "platform/PlatformError.h"
#include "skins/NewSkinFM.h"
#include "skins/PictureControl.h"
#include "skins/TileFile.h"
#include "store/F5.h"
#include "store/RecordTable.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace
{

// The cell that shows the blank, as a screen reader names it; 0 when none does.
int BlankCell(const TForm1 &form)
{
    for (int c = 1; c <= 16; ++c) {
        if (form.Cell(c)->accessibleName() == QStringLiteral("Пустая клетка"))
            return c;
    }
    return 0;
}

// The tile shown in cell c.
int TileIn(const TForm1 &form, int c)
{
    return form.Cell(c)->accessibleName().section(QLatin1Char(' '), 1).toInt();
}

// An arrow that moves a tile into the blank at cell b, and the cell that tile comes from: a blank
// in the right column takes the tile on its left, any other the tile on its right.
struct Arrow {
    Qt::Key Key;
    int From;
};
Arrow ArrowFor(int b)
{
    return b % 4 != 0 ? Arrow{Qt::Key_Left, b + 1} : Arrow{Qt::Key_Right, b - 1};
}

// Whether an arrow pressed in the main window still moves a tile.
bool MoveWorks(TForm1 &form)
{
    const int blank = BlankCell(form);
    const Arrow arrow = ArrowFor(blank);
    QTest::keyClick(form.windowHandle(), arrow.Key);
    if (BlankCell(form) == arrow.From)
        return true;
    qWarning("No move: the blank stayed in cell %d", BlankCell(form));
    return false;
}

} // namespace

class TestFailures : public QObject
{
    Q_OBJECT

private slots:
    // A failure that gets past its handler to the application object has gone through Qt's own
    // code, which is not built to be unwound; the application object says so on the log.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("past its handler"))); }

    void reportedOnceByItsHandler_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("menu command") << "menu command";
        QTest::newRow("button") << "button";
        QTest::newRow("timer") << "timer";
        QTest::newRow("key hook") << "key hook";
        QTest::newRow("key hook behind a modal window") << "key hook behind a modal window";
        QTest::newRow("modal window's activation") << "modal window's activation";
    }
    void reportedOnceByItsHandler()
    {
        QFETCH(QString, kind);
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords()); // a move that happens to solve the game asks nothing
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QVERIFY(BlankCell(form) != 0);
        MessageBoxes boxes;
        QString expected;

        // The file of the tile the next arrow would move; put back once the failure is seen.
        const int blank = BlankCell(form);
        const Arrow arrow = ArrowFor(blank);
        const QString tileFile = form.TileFile(TileIn(form, arrow.From));
        QFile tile(tileFile);
        QVERIFY(tile.open(QIODevice::ReadOnly));
        const QByteArray tileBytes = tile.readAll();
        tile.close();

        if (kind == "menu command") {
            // A new game reads the solved board's tiles first.
            const QString blankFile = start.path() + "/skin/16.bmp";
            QVERIFY(QFile::rename(blankFile, blankFile + ".away"));
            QTest::keyClick(form.windowHandle(), Qt::Key_F2);
            expected = "Cannot open file " + blankFile + ".";
            QVERIFY(QFile::rename(blankFile + ".away", blankFile));
        } else if (kind == "button") {
            // The skin folder window's OK reads every tile of the folder typed.
            const QString other = start.path() + "/other/";
            QVERIFY(QDir().mkdir(other));
            for (int n = 1; n <= 16; ++n)
                QVERIFY(QFile::copy(form.TileFile(n), TileFileName(other, n)));
            QVERIFY(WriteFile(other + "7.bmp", "not a picture"));
            bool stayedOpen = false;
            ModalAnswers<TForm4> window([&](TForm4 *window) {
                window->findChild<QLineEdit *>("Edit1")->setText(other);
                QTest::mouseClick(Button(*window, "BitBtn2"), Qt::LeftButton);
                stayedOpen = window->isVisible();
                window->reject();
            });
            QTest::keyClick(form.windowHandle(), Qt::Key_F4);
            QVERIFY(stayedOpen);
            expected = "Bitmap image is not valid.";
        } else if (kind == "timer") {
            // The game's own timers cannot fail; this one is guarded as they are.
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &form,
                             Guarded([] { throw EPlatformError(QStringLiteral("Timer failed")); }));
            timer.start(0);
            expected = "Timer failed.";
            QTRY_COMPARE(boxes.texts(), QStringList{expected});
        } else if (kind == "key hook") {
            QVERIFY(QFile::remove(tileFile));
            QTest::keyClick(form.windowHandle(), arrow.Key);
            expected = "Cannot open file " + tileFile + ".";
        } else if (kind == "key hook behind a modal window") {
            // The failure closes the rules window and stops the command that opened it.
            QVERIFY(QFile::remove(tileFile));
            bool closed = false;
            ModalAnswers<TForm2> rules([&](TForm2 *window) {
                QTest::keyClick(window->windowHandle(), arrow.Key);
                closed = !window->isVisible();
                if (!closed)
                    window->reject();
            });
            QTest::keyClick(form.windowHandle(), Qt::Key_F1);
            QVERIFY(closed);
            expected = "Cannot open file " + tileFile + ".";
            QVERIFY(!boxes.Boxes.value(0).OtherWindows.contains(QStringLiteral("Правила игры")));
        } else if (kind == "modal window's activation") {
            // The record table window reads the table when it becomes active.
            {
                TRegistry Reg;
                QVERIFY(Reg.OpenKey(SettingsKey, false));
                Reg.WriteString(RecordCountValue(1), "50");
            }
            bool stayedOpen = false;
            ModalAnswers<TForm5> table([&](TForm5 *window) {
                QTRY_COMPARE(boxes.Boxes.size(), 1);
                stayedOpen = window->isVisible();
                window->reject();
            });
            QTest::keyClick(form.windowHandle(), Qt::Key_F5);
            QVERIFY(stayedOpen);
            expected = "Invalid data type for 'Pos1Xod'";
        }
        QTRY_COMPARE(boxes.texts(), QStringList{expected});
        QCOMPARE(BlankCell(form), blank); // the failure moved nothing

        QVERIFY(WriteFile(tileFile, tileBytes));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // A new game that failed has ended the old one, as it always has.
        if (kind != "menu command")
            QVERIFY(MoveWorks(form));
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QVERIFY(MoveWorks(form));
        QCOMPARE(boxes.Boxes.size(), 1);
    }
};

APPLICATION_TEST_MAIN(TestFailures)
#include "test_failures.moc"
