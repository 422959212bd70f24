// Playing: the four moves, new game, keys and clicks, the clock and the end of a game.
#include "game/MainForm.h"
#include "platform/FailureReport.h"
#include "platform/ModalWindows.h"
#include "skins/PictureControl.h"
#include "skins/TileFile.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/ScreenReader.h"
#include "tests/StartFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestMain.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <functional>

namespace
{

using MoveFn = void (*)(TForm1 &);

// The tile each cell shows, read from its colour; 0 for a colour no tile has.
int ShownTile(const TForm1 &form, int c)
{
    const QColor colour = form.Cell(c)->picture().pixelColor(0, 0);
    for (int n = 1; n <= 16; ++n) {
        if (colour == TileColour(n))
            return n;
    }
    return 0;
}

// Whether every cell shows the tile the board holds there.
[[nodiscard]] bool ViewMatchesBoard(const TForm1 &form)
{
    for (int c = 1; c <= 16; ++c) {
        if (ShownTile(form, c) != form.Board()[c]) {
            qWarning("Cell %d shows tile %d, the board holds %d", c, ShownTile(form, c),
                     int(form.Board()[c]));
            return false;
        }
    }
    return true;
}

QString StatusText(const TForm1 &form)
{
    return form.findChild<QLabel *>("StatusPanel")->text();
}

QTimer *Timer(const TForm1 &form)
{
    return form.findChild<QTimer *>("Timer1");
}

QAction *Action(const TForm1 &form, const char *name)
{
    return form.findChild<QAction *>(name);
}

// What a screen reader reads of cell c.
QString CellName(const TForm1 &form, int c)
{
    return QAccessible::queryAccessibleInterface(form.Cell(c))->text(QAccessible::Name);
}

QString TileName(int n)
{
    return n == 16 ? QStringLiteral("Пустая клетка") : QStringLiteral("Фишка %1").arg(n);
}

// Whether a screen reader reads every cell as the tile the board holds there.
[[nodiscard]] bool NamesMatchBoard(const TForm1 &form)
{
    for (int c = 1; c <= 16; ++c) {
        if (CellName(form, c) != TileName(form.Board()[c])) {
            qWarning("Cell %d reads \"%s\", the board holds %d", c, qPrintable(CellName(form, c)),
                     int(form.Board()[c]));
            return false;
        }
    }
    return true;
}

} // namespace

class TestGame : public QObject
{
    Q_OBJECT

private slots:
    // A screen reader reads each cell's tile from its name, also after moves, and presses a cell
    // as a click does. The win picture is named and cannot be pressed.
    void accessibleCells()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(NamesMatchBoard(form));
        for (int c = 1; c <= 16; ++c) {
            QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(form.Cell(c));
            QCOMPARE(cell->role(), QAccessible::Button);
            QCOMPARE(cell->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
        }

        Action(form, "N2")->trigger();
        QVERIFY(NamesMatchBoard(form));
        form.ShowPosition(BlankIn(6));
        // A press on a cell away from the blank does nothing; the press after it moves its tile.
        PressControl(form.Cell(16));
        PressControl(form.Cell(7));
        QTRY_COMPARE(form.EmptyCell(), 7);
        QCOMPARE(form.MoveCount(), 1);
        QVERIFY(NamesMatchBoard(form));
        QTest::keyClick(form.windowHandle(), Qt::Key_Down);
        QCOMPARE(form.EmptyCell(), 3);
        QVERIFY(NamesMatchBoard(form));

        // A failing press is reported as a failing click is, and moves nothing.
        const QString tile =
            QStringLiteral("%1/skin/%2.bmp").arg(start.path()).arg(form.Board()[4]);
        QVERIFY(QFile::remove(tile));
        MessageBoxes boxes;
        PressControl(form.Cell(4));
        QTRY_COMPARE(boxes.texts(), QStringList{"Cannot open file " + tile + "."});
        QCOMPARE(form.EmptyCell(), 3);

        QAccessibleInterface *win =
            QAccessible::queryAccessibleInterface(form.findChild<PictureControl *>("Image17"));
        QCOMPARE(win->text(QAccessible::Name), QStringLiteral("Игра окончена"));
        QCOMPARE(win->role(), QAccessible::Graphic);
        QVERIFY(win->actionInterface()->actionNames().isEmpty());
    }

    // Every move from every blank cell: the cells given for each possible move, and nothing at
    // all for the impossible ones.
    void moves_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("blankBefore");
        QTest::addColumn<int>("blankAfter");
        const char *names[] = {"MoveDown", "MoveUp", "MoveRight", "MoveLeft"};
        const QList<QList<int>> before = {
            {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            {2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16},
            {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15},
        };
        const QList<QList<int>> after = {
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
            {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15},
            {2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16},
        };
        for (int m = 0; m < 4; ++m) {
            for (int e = 1; e <= 16; ++e) {
                const int i = before[m].indexOf(e);
                QTest::addRow("%s from %d", names[m], e) << m << e << (i < 0 ? 0 : after[m][i]);
            }
        }
    }
    void moves()
    {
        QFETCH(int, move);
        QFETCH(int, blankBefore);
        QFETCH(int, blankAfter);
        static constexpr MoveFn moves[] = {
            [](TForm1 &form) { form.MoveDown(); }, [](TForm1 &form) { form.MoveUp(); },
            [](TForm1 &form) { form.MoveRight(); }, [](TForm1 &form) { form.MoveLeft(); }};
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.ShowPosition(BlankIn(blankBefore, 5));
        const auto board = form.Board();

        moves[move](form);

        if (blankAfter == 0) {
            QCOMPARE(form.Board(), board);
            QCOMPARE(form.EmptyCell(), blankBefore);
            QCOMPARE(form.MoveCount(), 5);
        } else {
            auto expected = board;
            std::swap(expected[blankBefore], expected[blankAfter]);
            QCOMPARE(form.Board(), expected);
            QCOMPARE(form.EmptyCell(), blankAfter);
            QCOMPARE(form.MoveCount(), 6);
        }
        QVERIFY(ViewMatchesBoard(form));
    }

    // A picture that cannot be read stops the move before anything changes: both pictures are
    // read before either is shown, and the model changes last.
    void moveWithAMissingPicture_data()
    {
        QTest::addColumn<int>("missingTile");
        QTest::newRow("blank picture") << 16;
        QTest::newRow("tile picture") << 3;
    }
    void moveWithAMissingPicture()
    {
        QFETCH(int, missingTile);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(7));
        const auto board = form.Board();
        QVERIFY(QFile::remove(TileFileName(start.path() + "/skin/", missingTile)));
        MessageBoxes boxes;
        QTest::keyClick(form.windowHandle(), Qt::Key_Down);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Cannot open file %1/skin/%2.bmp.")
                                                .arg(start.path())
                                                .arg(missingTile)});
        QCOMPARE(form.Board(), board);
        QCOMPARE(form.EmptyCell(), 7);
        QCOMPARE(form.MoveCount(), 0);
        QVERIFY(ViewMatchesBoard(form));
    }

    // A click moves the clicked tile when it borders the blank, and does nothing otherwise,
    // whatever lies at the other end of a row break.
    void clicks()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Nothing moves outside a game.
        form.ShowPosition(BlankIn(6));
        QTest::mouseClick(form.Cell(7), Qt::LeftButton);
        QCOMPARE(form.EmptyCell(), 6);
        for (int blank = 1; blank <= 16; ++blank) {
            for (int clicked = 1; clicked <= 16; ++clicked) {
                StartGameAt(form, BlankIn(blank));
                const int tile = form.Board()[clicked];
                const int dr = (clicked - 1) / 4 - (blank - 1) / 4;
                const int dc = (clicked - 1) % 4 - (blank - 1) % 4;
                const bool borders = std::abs(dr) + std::abs(dc) == 1;
                QTest::mouseClick(form.Cell(clicked), Qt::LeftButton);
                QVERIFY2(form.EmptyCell() == (borders ? clicked : blank),
                         qPrintable(QStringLiteral("blank %1, click %2").arg(blank).arg(clicked)));
                QCOMPARE(form.MoveCount(), borders ? 1 : 0);
                if (borders)
                    QCOMPARE(form.Board()[blank], tile);
            }
        }
        // Another button does not click.
        StartGameAt(form, BlankIn(6));
        QTest::mouseClick(form.Cell(7), Qt::RightButton);
        QCOMPARE(form.EmptyCell(), 6);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("blankAfter");
        const int blank = 6; // a tile on every side
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << blank + 1;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << blank - 1;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << blank + 4;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << blank - 4;
        QTest::newRow("Shift+Left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << blank + 1;
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << blank + 4;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << blank;
        QTest::newRow("other key") << int(Qt::Key_A) << 0 << blank;
    }
    void arrowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, blankAfter);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        form.ShowPosition(BlankIn(6));
        QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.EmptyCell(), 6); // no game yet
        StartGameAt(form, BlankIn(6));
        QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.EmptyCell(), blankAfter);
        QCOMPARE(form.MoveCount(), blankAfter == 6 ? 0 : 1); // each press is seen once
        QVERIFY(ViewMatchesBoard(form));
    }

    // A held key slides tile after tile, one per repeat, until the blank meets the edge.
    void autoRepeat()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(1));
        for (int press = 0; press < 5; ++press) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), press > 0);
            QApplication::sendEvent(form.windowHandle(), &event);
        }
        QCOMPARE(form.EmptyCell(), 4);
        QCOMPARE(form.MoveCount(), 3);
    }

    // The keys move tiles from the program's other windows too, and the control that has the
    // focus still gets them.
    void keysInOtherWindows()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));

        QDialog dialog(&form);
        auto *edit = new QLineEdit("abc", &dialog);
        QTimer::singleShot(0, &dialog, [&] {
            // A failed check leaves the dialog, not the test, waiting.
            auto closeDialog = qScopeGuard([&] { dialog.accept(); });
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            edit->setFocus();
            edit->setCursorPosition(3);
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Left);
        });
        QCOMPARE(ExecModal(dialog), int(QDialog::Accepted));
        QCOMPARE(form.EmptyCell(), 7);
        QCOMPARE(edit->cursorPosition(), 2);

        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(other.windowHandle(), Qt::Key_Up);
        QCOMPARE(form.EmptyCell(), 11);
    }

    // While a menu has the keys, arrows move through it and no tile moves.
    void noMovesWhileAMenuIsOpen()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));
        QMenu *menu = form.menuBar()->actions()[0]->menu();
        form.menuBar()->setActiveAction(form.menuBar()->actions()[0]);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu->windowHandle(), Qt::Key_Down);
        QTest::keyClick(menu->windowHandle(), Qt::Key_Left);
        QCOMPARE(form.EmptyCell(), 6);
        menu->close();
    }

    // The hook stays out of message boxes, as it does out of menus.
    void noMovesInAMessageBox()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));
        ModalAnswers<QMessageBox> boxes([](QMessageBox *box) {
            QTest::keyClick(box->windowHandle(), Qt::Key_Left);
            box->accept();
        });
        ShowFailure("Something failed");
        QCOMPARE(boxes.Count, 1);
        QCOMPARE(form.EmptyCell(), 6);
    }

    void newGame()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords()); // a solve asks for no name
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QList<Cells> boards;
        for (int game = 0; game < 20; ++game) {
            // Mid-game and after a solve alike, F2 starts afresh.
            if (game % 2) {
                StartGameAt(form, BlankIn(15));
                QTest::keyClick(form.windowHandle(), Qt::Key_Left);
                // The win picture comes once the solving tile has arrived.
                QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
            }
            QTest::keyClick(form.windowHandle(), Qt::Key_F2);
            QCOMPARE(form.GameActive(), 1);
            QCOMPARE(form.MoveCount(), 0);
            QCOMPARE(form.Board()[form.EmptyCell()], 16);
            auto sorted = form.Board();
            std::sort(sorted.begin() + 1, sorted.end());
            for (int c = 1; c <= 16; ++c)
                QCOMPARE(sorted[c], c);
            // Reachable from the solved order: the parity of the permutation matches the
            // blank's distance from its home cell.
            int inversions = 0;
            for (int a = 1; a <= 16; ++a)
                for (int b = a + 1; b <= 16; ++b)
                    inversions += form.Board()[a] > form.Board()[b];
            const int distance = 3 - (form.EmptyCell() - 1) / 4 + 3 - (form.EmptyCell() - 1) % 4;
            QCOMPARE(inversions % 2, distance % 2);
            QVERIFY(ViewMatchesBoard(form));
            QVERIFY(form.findChild<PictureControl *>("Image17")->isHidden());
            for (int c = 1; c <= 16; ++c)
                QVERIFY(form.Cell(c)->isVisible());
            QVERIFY(Timer(form)->isActive());
            boards << form.Board();
        }
        std::sort(boards.begin(), boards.end());
        QVERIFY(std::unique(boards.begin(), boards.end()) - boards.begin() > 15);
    }

    // A tile that cannot be read stops the new game before the board is reset: the old game's
    // board stays on screen as it is in the model, and takes no more input.
    void newGameWithAMissingTile()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        Action(form, "N2")->trigger();
        const auto board = form.Board();
        const qint32 count = form.MoveCount();
        QVERIFY(QFile::remove(start.path() + "/skin/9.bmp"));
        MessageBoxes boxes;
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        QCOMPARE(boxes.texts(), QStringList{"Cannot open file " + start.path() + "/skin/9.bmp."});
        QCOMPARE(form.GameActive(), 0);
        QCOMPARE(form.Board(), board);
        QCOMPARE(form.MoveCount(), count);
        QVERIFY(ViewMatchesBoard(form));
        QVERIFY(Timer(form)->isActive()); // left as it was
    }

    void timeText_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00";
        QTest::newRow("fraction dropped") << qint64(999) << "0:00:00";
        QTest::newRow("minutes") << qint64(207'400) << "0:03:27";
        QTest::newRow("hours") << qint64(10 * 3600'000 + 59'000) << "10:00:59";
        QTest::newRow("past a day") << qint64(27 * 3600'000 + 5'000) << "27:00:05";
    }
    void timeText()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(TForm1::TimeText(milliseconds), text);
    }

    // The line is rewritten once a second, with the moves made up to that tick.
    void clockTicks()
    {
        qint64 now = 0;
        StartFolder start;
        QVERIFY(start.ShowGame([&] { return now; }));
        TForm1 &form = start.game();
        Action(form, "N2")->trigger();
        QCOMPARE(StatusText(form), QString());
        form.ShowPosition(BlankIn(6));
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QTest::keyClick(form.windowHandle(), Qt::Key_Right);
        now += 3'725'000;
        QTRY_COMPARE_WITH_TIMEOUT(
            StatusText(form), QStringLiteral("Время игры: 1:02:05  Количество ходов: 2"), 30'000);
    }

    // Solving ends the game: the win picture in place of the grid, the clock stopped at the true
    // time of the solving move, and no more moves.
    void solving()
    {
        qint64 now = 50'000;
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        QVERIFY(start.ShowGame([&] { return now; }));
        TForm1 &form = start.game();
        Action(form, "N2")->trigger();
        Timer(form)->stop(); // solved before any tick
        now += 61'000;
        form.ShowPosition(BlankIn(15));
        QTest::keyClick(form.windowHandle(), Qt::Key_Right); // a move that leaves it unsolved
        QCOMPARE(form.EmptyCell(), 14);
        QVERIFY(form.Cell(1)->isVisible());
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        now += 2'500;
        // The solving move's tile slides, then the win picture takes the grid's place.
        qint64 slideTime = 0;
        form.Slide().SetClock([&] { return slideTime; });
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        now += 5'000;
        QVERIFY(form.Slide().Running());
        QVERIFY(form.Cell(1)->isVisible());
        QVERIFY(form.findChild<PictureControl *>("Image17")->isHidden());
        QVERIFY(!Timer(form)->isActive());
        slideTime = TileSlide::Duration;
        QTRY_VERIFY(!form.Slide().Running());

        QCOMPARE(form.EmptyCell(), 16);
        for (int c = 1; c <= 16; ++c)
            QVERIFY(form.Cell(c)->isHidden());
        QVERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QCOMPARE(form.findChild<PictureControl *>("Image17")->picture().size(), QSize(280, 280));
        QVERIFY(!Timer(form)->isActive());
        QCOMPARE(form.ElapsedTime(), 63'500);
        QCOMPARE(StatusText(form), QStringLiteral("Время игры: 0:01:03  Количество ходов: 3"));

        QCOMPARE(form.GameActive(), 0);
        QTest::keyClick(form.windowHandle(), Qt::Key_Right);
        QTest::mouseClick(form.findChild<PictureControl *>("Image17"), Qt::LeftButton, {},
                          QPoint(245, 245));
        QCOMPARE(form.EmptyCell(), 16);
        QCOMPARE(form.MoveCount(), 3);
    }

    // A tile glides from its cell into the blank while the model and the cells' names have
    // changed already: both cells show the blank behind it until it arrives.
    void slide()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        qint64 now = 0;
        form.Slide().SetClock([&] { return now; });
        StartGameAt(form, BlankIn(7));
        QTest::keyClick(form.windowHandle(), Qt::Key_Down); // tile 3 from cell 3 down into 7
        QCOMPARE(form.EmptyCell(), 3);
        QVERIFY(NamesMatchBoard(form));
        QVERIFY(ViewMatchesBoard(form));
        QVERIFY(form.Slide().Running());

        QWidget *grid = form.Cell(1)->parentWidget();
        const QPoint top = form.Cell(3)->geometry().center();
        const QPoint bottom = form.Cell(7)->geometry().center();
        const QPoint between = (top + bottom) / 2;
        const QPoint nearTop = form.Cell(3)->geometry().topLeft() + QPoint(30, 5);
        const QPoint nearBottom = form.Cell(7)->geometry().bottomLeft() + QPoint(30, -5);
        const QList<std::tuple<qint64, QColor, QColor, QColor>> frames = {
            {0, TileColour(3), QColor(), TileColour(16)}, // between the cells: the grid's line
            {50, TileColour(16), TileColour(3), TileColour(16)},
            {99, TileColour(16), QColor(), TileColour(3)},
        };
        for (const auto &[time, atTop, atBetween, atBottom] : frames) {
            now = time;
            const QImage shot = grid->grab().toImage();
            QCOMPARE(shot.pixelColor(nearTop), atTop);
            if (atBetween.isValid())
                QCOMPARE(shot.pixelColor(between), atBetween);
            QCOMPARE(shot.pixelColor(nearBottom), atBottom);
        }
        now = TileSlide::Duration;
        QTRY_VERIFY(!form.Slide().Running());
        const QImage shot = grid->grab().toImage();
        QCOMPARE(shot.pixelColor(top), TileColour(16));
        QCOMPARE(shot.pixelColor(bottom), TileColour(3));
        QVERIFY(ViewMatchesBoard(form));
    }

    // Nothing waits for a slide: the next move, a click, a menu command and a window that opens
    // each put the gliding tile where it goes at once. A move behind a modal window slides too.
    void inputFinishesTheSlide_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("the next move") << "key";
        QTest::newRow("a click away from the blank") << "click";
        QTest::newRow("a menu command") << "F3";
        QTest::newRow("a window that opens") << "window";
    }
    void inputFinishesTheSlide()
    {
        QFETCH(QString, input);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        form.Slide().SetClock([] { return 0; }); // no slide ends by itself
        StartGameAt(form, BlankIn(7));
        QTest::keyClick(form.windowHandle(), Qt::Key_Down);
        QVERIFY(form.Slide().Running());
        int finished = 0;
        connect(&form.Slide(), &TileSlide::finished, [&] { ++finished; });
        if (input == "key") {
            QTest::keyClick(form.windowHandle(), Qt::Key_Up); // tile 3 back up
            QCOMPARE(finished, 1);
            QVERIFY(form.Slide().Running());
            QCOMPARE(form.EmptyCell(), 7);
        } else if (input == "click") {
            QTest::mouseClick(form.Cell(16), Qt::LeftButton);
            QVERIFY(!form.Slide().Running());
        } else if (input == "F3") {
            QTest::keyClick(form.windowHandle(), Qt::Key_F3);
            QVERIFY(!form.Slide().Running());
        } else {
            bool runningWhenShown = true;
            bool slidBehind = false;
            ModalAnswers<QDialog> window([&](QDialog *dialog) {
                runningWhenShown = form.Slide().Running();
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Up);
                slidBehind = form.Slide().Running();
                dialog->reject();
            });
            QDialog dialog(&form);
            ExecModal(dialog);
            QCOMPARE(window.Count, 1);
            QVERIFY(!runningWhenShown);
            QVERIFY(slidBehind);
            QCOMPARE(form.EmptyCell(), 7);
        }
        QCOMPARE(finished, 1);
        QVERIFY(ViewMatchesBoard(form));
    }

    // Thirty quick presses, as held keys give them, leave exactly the board they predict.
    void quickPresses()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));
        BoardModel expected = BlankIn(6);
        // Some presses meet the edge and move nothing.
        const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Up,   Qt::Key_Up,   Qt::Key_Right,
                                Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Down};
        const std::pair<Qt::Key, Move> moves[] = {{Qt::Key_Left, Move::Left},
                                                  {Qt::Key_Up, Move::Up},
                                                  {Qt::Key_Right, Move::Right},
                                                  {Qt::Key_Down, Move::Down}};
        for (int press = 0; press < 30; ++press) {
            const Qt::Key key = keys[press % std::size(keys)];
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), press % 3 != 0);
            QApplication::sendEvent(form.windowHandle(), &event);
            for (const auto &[arrow, move] : moves) {
                if (arrow == key && expected.SourceCell(move) != 0)
                    expected.Commit(move);
            }
        }
        QCOMPARE(form.Board(), expected.Board);
        QCOMPARE(form.MoveCount(), expected.MoveCount);
        QCOMPARE(expected.MoveCount, 25);
        QVERIFY(ViewMatchesBoard(form));
        QVERIFY(NamesMatchBoard(form));
        QTRY_VERIFY(!form.Slide().Running());
    }

    // A shuffle that ends solved is no win: only a player's move can end a game.
    void noEndOfGameOutsideAGame()
    {
        StartFolder start;
        QVERIFY(start.ready());
        TForm1 form;
        form.ShowPosition(BlankIn(15));
        form.MoveLeft();
        QCOMPARE(form.EmptyCell(), 16);
        QVERIFY(form.Cell(1)->isVisibleTo(&form));
        QVERIFY(form.findChild<PictureControl *>("Image17")->isHidden());
    }
};

APPLICATION_TEST_MAIN(TestGame)
#include "test_game.moc"
