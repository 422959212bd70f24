// The hint and the solve through the real window: F6 names the tile a shortest solution moves
// next and the distance, F7 plays a shortest solution, a move or a new game cancels a search,
// a helped game enters no record, and a won game tells the shortest length of its start.
#include "game/MainForm.h"
#include "game/MovesText.h"
#include "skins/PictureControl.h"
#include "solver/PatternTables.h"
#include "solver/ShortestSolution.h"
#include "store/FEnterName6.h"
#include "tests/BoardPositions.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"
#include "tests/StartFolder.h"
#include "tests/TestMain.h"

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>

namespace
{

const PatternTables &Tables()
{
    static const PatternTables tables = PatternTables::Read(QStringLiteral(BUILT_TABLES));
    return tables;
}

// The tiles of a shortest solution of board, as the solver finds them.
std::vector<int> Solution(const Cells &board)
{
    const std::atomic<bool> never(false);
    return *ShortestSolution(board, Tables(), never);
}

int Distance(const Cells &board)
{
    return int(Solution(board).size());
}

QLabel *StatusPanel(const TForm1 &form)
{
    return form.findChild<QLabel *>("StatusPanel");
}

QString StatusText(const TForm1 &form)
{
    return StatusPanel(form)->text();
}

// What a screen reader reads of the status line.
QString ReadStatus(const TForm1 &form)
{
    return QAccessible::queryAccessibleInterface(StatusPanel(form))->text(QAccessible::Name);
}

// The solved board after the first attempts of a new game's shuffle drawn from seed.
BoardModel Scrambled(unsigned seed, int attempts)
{
    std::mt19937 random(seed);
    BoardModel model;
    const std::vector<Move> moves = BoardModel::DrawShuffle(random);
    for (int i = 0; i < attempts && i < int(moves.size()); ++i) {
        if (model.SourceCell(moves[i]) != 0)
            model.Commit(moves[i]);
    }
    model.MoveCount = 0;
    return model;
}

// One of the positions that need 80 moves: its search takes far longer than any test.
BoardModel Hardest()
{
    BoardModel model;
    model.Board = {0, 16, 12, 9, 13, 15, 11, 10, 14, 3, 7, 2, 5, 4, 8, 6, 1};
    model.EmptyCell = 1;
    return model;
}

void ClickTile(TForm1 &form, int tile)
{
    QTest::mouseClick(form.Cell(form.Session().Position().CellOf(tile)), Qt::LeftButton);
}

} // namespace

class TestHints : public QObject
{
    Q_OBJECT

private slots:
    // F6 names a tile whose move shortens the solution by one and the true distance, shows it
    // on the board and to a screen reader; the first hint of a game says it takes no record.
    void hint_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("new game 1") << 1u;
        QTest::newRow("new game 2") << 2u;
    }
    void hint()
    {
        QFETCH(unsigned, seed);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        // No game runs yet: nothing to help.
        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        QVERIFY(!form.HelpSearch().Searching());
        StartGameAt(form, Scrambled(seed, 1000));
        const int distance = Distance(form.Board());
        QVERIFY(distance > 20);

        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        const QRegularExpression first(QStringLiteral("^Без рекорда\\. Фишка (\\d+), ещё (.+)$"));
        QTRY_VERIFY_WITH_TIMEOUT(first.match(StatusText(form)).hasMatch(), 30'000);
        const QRegularExpressionMatch named = first.match(StatusText(form));
        QCOMPARE(named.captured(2), MovesText(distance));
        QCOMPARE(ReadStatus(form), StatusText(form));
        const int tile = named.captured(1).toInt();
        QCOMPARE(form.HighlightedCell(), form.Session().Position().CellOf(tile));
        ClickTile(form, tile);
        QCOMPARE(form.MoveCount(), 1);
        QCOMPARE(Distance(form.Board()), distance - 1);
        QCOMPARE(form.HighlightedCell(), 0);

        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        const QRegularExpression next(QStringLiteral("^Подсказка: фишка (\\d+), ещё (.+)$"));
        QTRY_VERIFY_WITH_TIMEOUT(next.match(StatusText(form)).hasMatch(), 30'000);
        QCOMPARE(next.match(StatusText(form)).captured(2), MovesText(distance - 1));
        QCOMPARE(ReadStatus(form), StatusText(form));
    }

    // F7 plays a shortest solution, one counted move at a time, to the end of the game; the
    // helped game asks no name and enters no record.
    void solve()
    {
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        ModalAnswers<TForm6> names([](TForm6 *window) { window->close(); });
        StartGameAt(form, Scrambled(3, 40));
        const int distance = Distance(form.Board());
        QVERIFY(distance >= 5);
        QTest::keyClick(form.windowHandle(), Qt::Key_F7);
        QTRY_COMPARE_WITH_TIMEOUT(StatusText(form),
                                  QStringLiteral("Без рекорда. Решение: ") + MovesText(distance),
                                  30'000);
        QTRY_COMPARE_WITH_TIMEOUT(form.GameActive(), 0, 60'000);
        QCOMPARE(form.MoveCount(), distance);
        QVERIFY(BoardModel{form.Session().Position()}.IsSolved());
        QVERIFY(!form.Solving());
        QTRY_VERIFY(form.findChild<PictureControl *>("Image17")->isVisible());
        QCOMPARE(names.Count, 0);
    }

    // A key or a click of the player stops the solve, and the player plays on from there.
    void playerStopsTheSolve_data()
    {
        QTest::addColumn<bool>("key");
        QTest::newRow("key") << true;
        QTest::newRow("click") << false;
    }
    void playerStopsTheSolve()
    {
        QFETCH(bool, key);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, Scrambled(4, 1000));
        QTest::keyClick(form.windowHandle(), Qt::Key_F7);
        QTRY_VERIFY_WITH_TIMEOUT(form.MoveCount() >= 2, 30'000);
        if (key)
            QTest::keyClick(form.windowHandle(), Qt::Key_Shift);
        else
            QTest::mouseClick(form.Cell(form.EmptyCell()), Qt::LeftButton);
        QVERIFY(!form.Solving());
        const int count = form.MoveCount();
        QVERIFY(form.GameActive());
        // The player's own move counts on from there.
        const int distance = Distance(form.Board());
        ClickTile(form, Solution(form.Board()).front());
        QCOMPARE(form.MoveCount(), count + 1);
        QCOMPARE(Distance(form.Board()), distance - 1);
        QVERIFY(!form.Solving());
    }

    // A long search says so and the window answers meanwhile; a move or a new game cancels it,
    // and it never answers.
    void moveCancelsTheSearch_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("move") << int(Qt::Key_Left);
        QTest::newRow("new game") << int(Qt::Key_F2);
    }
    void moveCancelsTheSearch()
    {
        QFETCH(int, key);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        StartGameAt(form, Hardest());
        for (Qt::Key command : {Qt::Key_F6, Qt::Key_F7}) {
            QTest::keyClick(form.windowHandle(), command);
            QTRY_COMPARE_WITH_TIMEOUT(StatusText(form), QStringLiteral("Поиск решения…"), 30'000);
            QCOMPARE(ReadStatus(form), StatusText(form));
            QVERIFY(form.HelpSearch().Searching());
            QTest::keyClick(form.windowHandle(), Qt::Key(key));
            QVERIFY(!form.HelpSearch().Searching());
            QVERIFY(StatusText(form) != QStringLiteral("Поиск решения…"));
            if (key == Qt::Key_Left) {
                QCOMPARE(form.MoveCount(), 1);
                QTest::keyClick(form.windowHandle(), Qt::Key_Right);
            }
            StartGameAt(form, Hardest());
        }
        QCOMPARE(form.HighlightedCell(), 0);
        QVERIFY(!form.Solving());
    }

    // A game in which a hint was shown asks no name when it is won; without one it does.
    void noRecordAfterAHint_data()
    {
        QTest::addColumn<bool>("hint");
        QTest::newRow("hint") << true;
        QTest::newRow("no hint") << false;
    }
    void noRecordAfterAHint()
    {
        QFETCH(bool, hint);
        StartFolder start;
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        ModalAnswers<TForm6> names([](TForm6 *window) { window->close(); });
        StartGameAt(form, BlankIn(15, 3));
        if (hint) {
            QTest::keyClick(form.windowHandle(), Qt::Key_F6);
            QTRY_COMPARE_WITH_TIMEOUT(StatusText(form),
                                      QStringLiteral("Без рекорда. Фишка 15, ещё 1 ход"), 30'000);
            QCOMPARE(form.HighlightedCell(), 16);
        }
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(form.GameActive(), 0);
        QTRY_COMPARE(names.Count, hint ? 0 : 1);
    }

    // After a win the status line tells the shortest solution of the game's start beside the
    // player's count, to a screen reader too.
    void shortestLengthAfterAWin()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords());
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        QTest::keyClick(form.windowHandle(), Qt::Key_F2);
        const std::vector<int> path = Solution(form.Board());
        // Two moves out and back first: two more than the shortest.
        const int first = form.Board()[BoardModel::ClickEntries(form.EmptyCell())[0].BlankCell];
        ClickTile(form, first);
        ClickTile(form, first);
        for (int tile : path)
            ClickTile(form, tile);
        QCOMPARE(form.GameActive(), 0);
        QCOMPARE(form.MoveCount(), int(path.size()) + 2);
        const QString told = QStringLiteral("Ходов: %1, кратчайшее решение: %2")
                                 .arg(path.size() + 2)
                                 .arg(MovesText(int(path.size())));
        QTRY_COMPARE_WITH_TIMEOUT(StatusText(form), told, 30'000);
        QCOMPARE(ReadStatus(form), told);
    }

    // Tables that are missing fail the hint with a message, and the game goes on.
    void missingTables()
    {
        StartFolder start;
        QVERIFY(start.ready());
        QVERIFY(ForbidRecords()); // the move after it solves the game
        QVERIFY(start.ShowGame());
        TForm1 &form = start.game();
        form.TablesFile = start.path() + QStringLiteral("/none.bin");
        StartGameAt(form, BlankIn(15, 3));
        MessageBoxes boxes;
        QTest::keyClick(form.windowHandle(), Qt::Key_F6);
        QTRY_COMPARE_WITH_TIMEOUT(
            boxes.texts(),
            QStringList{"Tables of shortest solutions " + form.TablesFile + " are missing."},
            30'000);
        QVERIFY(!form.HelpSearch().Searching());
        QTest::keyClick(form.windowHandle(), Qt::Key_Left);
        QCOMPARE(form.EmptyCell(), 16);
    }
};

APPLICATION_TEST_MAIN(TestHints)
#include "test_hints.moc"
