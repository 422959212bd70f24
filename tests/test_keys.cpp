// The key hook through the real windows: it stays out of menus only while they have the keys, and
// acts on each physical key press once.
#include "game/MainForm.h"
#include "tests/BoardPositions.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace
{

QMenuBar *MenuBar(const TForm1 &form)
{
    return form.menuBar();
}

// The centre of menu m ("Игра" is 0) on the menu bar.
QPoint MenuTitle(const TForm1 &form, int m)
{
    return MenuBar(form)->actionGeometry(MenuBar(form)->actions()[m]).center();
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    // Each way of using the menu bar during a game, and then an arrow, which must move a tile:
    // the menu bar keeps the keys exactly as long as it navigates.
    void arrowsMoveAfterTheMenu_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("mouse open, Esc, Esc") << "click Esc Esc";
        QTest::newRow("Alt, Alt") << "Alt Alt";
        QTest::newRow("Alt, Esc") << "Alt Esc";
        QTest::newRow("Alt, Down, Return: Новая игра") << "Alt Down Return";
        QTest::newRow("opened and closed by a click") << "click click";
        QTest::newRow("twice Alt, Esc") << "Alt Esc Alt Esc";
    }
    void arrowsMoveAfterTheMenu()
    {
        QFETCH(QString, use);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(6));
        QMenu *game = MenuBar(form)->actions()[0]->menu();

        for (const QString &step : use.split(' ')) {
            if (step == "click") {
                QTest::mouseClick(MenuBar(form), Qt::LeftButton, {}, MenuTitle(form, 0));
            } else {
                const Qt::Key key = step == "Alt"    ? Qt::Key_Alt
                                    : step == "Esc"  ? Qt::Key_Escape
                                    : step == "Down" ? Qt::Key_Down
                                                     : Qt::Key_Return;
                QTest::keyClick(form.windowHandle(), key);
            }
            // While the menu is open or the bar navigates, the arrows are the menu's.
            if (step != use.split(' ').last()) {
                const int moves = form.MoveCount();
                const int blank = form.EmptyCell();
                QTest::keyClick(form.windowHandle(), Qt::Key_Left);
                QTest::keyClick(form.windowHandle(), Qt::Key_Right);
                QCOMPARE(form.MoveCount(), moves);
                QCOMPARE(form.EmptyCell(), blank);
            }
        }
        QTRY_VERIFY(!game->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(MenuBar(form)->activeAction() == nullptr);
        QVERIFY(!qobject_cast<QMenuBar *>(QApplication::focusWidget()));
        if (use.endsWith("Return")) { // a new game was started
            QCOMPARE(form.MoveCount(), 0);
            QCOMPARE(form.GameActive(), 1);
        }

        form.ShowPosition(BlankIn(6));
        const int moves = form.MoveCount();
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(form.EmptyCell(), 7);
        QCOMPARE(form.MoveCount(), moves + 1);
        // A pointer resting on the menu bar, which lights a title up, changes nothing.
        for (int m : {1, 2})
            QTest::mouseMove(form.windowHandle(), MenuBar(form)->mapTo(&form, MenuTitle(form, m)));
        QVERIFY(MenuBar(form)->activeAction());
        QTest::keyClick(form.windowHandle(), Qt::Key_Up);
        QCOMPARE(form.EmptyCell(), 11);
    }

    // A move that fails reports once, however its message box is closed: the key press that
    // follows the shortcut override of the same physical press is not taken as a second press.
    void failingMoveReportsOnce_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("Return") << "Return";
        QTest::newRow("Space") << "Space";
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Esc") << "Esc";
    }
    void failingMoveReportsOnce()
    {
        QFETCH(QString, close);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, BlankIn(8));
        const auto board = form.Board();
        const QString tileFile = form.TileFile(form.Board()[12]); // the tile below the blank
        QVERIFY(QFile::remove(tileFile));
        QStringList texts;
        ModalAnswers<QMessageBox> boxes([&](QMessageBox *box) {
            texts << box->text();
            if (close == "mouse")
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(box->windowHandle(), close == "Return"  ? Qt::Key_Return
                                                     : close == "Space" ? Qt::Key_Space
                                                                        : Qt::Key_Escape);
        });
        QTest::keyClick(form.windowHandle(), Qt::Key_Up);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(texts, QStringList{"Cannot open file " + tileFile + "."});
        QCOMPARE(form.Board(), board);
        QCOMPARE(form.EmptyCell(), 8);
        QCOMPARE(form.MoveCount(), 0);

        // The next press is a press of its own again.
        QVERIFY(QFile::copy(form.TileFile(1), tileFile));
        QTest::keyClick(form.windowHandle(), Qt::Key_Up);
        QCOMPARE(form.EmptyCell(), 12);
        QCOMPARE(boxes.Count, 1);
    }
};

APPLICATION_TEST_MAIN(TestKeys)
#include "test_keys.moc"
