// The game session without a window: a view that writes down what it is asked to show, and a
// clock the test sets.
#include "BoardPositions.h"
#include "GameSession.h"

#include <QTest>
#include <stdexcept>

namespace
{
// Notes every call; a call named in Fails throws before it shows anything, as a picture that
// cannot be read or a sound that cannot be played does in the window.
struct NotingView final : GameView {
    QStringList Calls;
    QString Fails;
    std::vector<GameResult> Won;

    void Note(const QString &call)
    {
        if (call.startsWith(Fails) && !Fails.isEmpty())
            throw std::runtime_error("cannot show");
        Calls << call;
    }
    void ShowCells(const std::array<quint8, 17> &board) override
    {
        Note(QStringLiteral("cells %1").arg(board[16]));
    }
    void ShowSlide(int from, int to, int tile) override
    {
        Note(QStringLiteral("slide %1 %2 %3").arg(from).arg(to).arg(tile));
    }
    void Moved() override { Note(QStringLiteral("moved")); }
    void GameWon(GameResult result) override
    {
        Note(QStringLiteral("won"));
        Won.push_back(result);
    }
};

// A session with its view and clock, a game running from position when asked.
struct Fixture {
    NotingView View;
    qint64 Now = 1'000'000;
    GameSession Session{View, [this] { return Now; }};

    Fixture(const BoardModel &position, bool running)
    {
        Session.Show(position);
        if (running)
            Session.Start();
        View.Calls.clear();
    }
};
} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // A move shows its two cells before the model changes, then sounds; a failure to show or
    // to sound stops it there.
    void moveSteps()
    {
        Fixture f(BlankIn(7, 4), true);
        f.Session.MakeMove(Move::Down); // tile 3 from cell 3 into cell 7
        QCOMPARE(f.View.Calls, QStringList({"slide 3 7 3", "moved"}));
        QCOMPARE(f.Session.Position().EmptyCell, 3);
        QCOMPARE(f.Session.Position().MoveCount, 5);

        f.View.Fails = QStringLiteral("slide");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.Session.MakeMove(Move::Up));
        QCOMPARE(f.Session.Position().EmptyCell, 3);
        QCOMPARE(f.Session.Position().MoveCount, 5);

        // Unsounded, the move stands, but it ends no game: the player's next move will.
        Fixture solving(BlankIn(15), true);
        solving.View.Fails = QStringLiteral("moved");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, solving.Session.MakeMove(Move::Left));
        QVERIFY(solving.Session.Position().IsSolved());
        QVERIFY(solving.Session.Running());
        QVERIFY(solving.View.Won.empty());

        // An impossible move shows nothing.
        Fixture edge(BlankIn(4), true);
        edge.Session.MakeMove(Move::Left);
        QVERIFY(edge.View.Calls.isEmpty());
        QCOMPARE(edge.Session.Position().MoveCount, 0);
    }

    // The arrow keys and the clicks move only while a game runs; other keys do nothing.
    void input_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("key"); // 0: a click on cell instead
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("blankAfter");
        QTest::newRow("Left") << true << int(Qt::Key_Left) << 0 << 7;
        QTest::newRow("Up") << true << int(Qt::Key_Up) << 0 << 10;
        QTest::newRow("Right") << true << int(Qt::Key_Right) << 0 << 5;
        QTest::newRow("Down") << true << int(Qt::Key_Down) << 0 << 2;
        QTest::newRow("Space") << true << int(Qt::Key_Space) << 0 << 6;
        QTest::newRow("Left, no game") << false << int(Qt::Key_Left) << 0 << 6;
        QTest::newRow("click beside") << true << 0 << 2 << 2;
        QTest::newRow("click in the next row's start") << true << 0 << 9 << 6;
        QTest::newRow("click diagonal") << true << 0 << 1 << 6;
        QTest::newRow("click on the blank") << true << 0 << 6 << 6;
        QTest::newRow("click beside, no game") << false << 0 << 7 << 6;
    }
    void input()
    {
        QFETCH(bool, running);
        QFETCH(int, key);
        QFETCH(int, cell);
        QFETCH(int, blankAfter);
        Fixture f(BlankIn(6), running);
        if (key != 0)
            f.Session.Key(key);
        else
            f.Session.Click(cell);
        QCOMPARE(f.Session.Position().EmptyCell, blankAfter);
        QCOMPARE(f.Session.Position().MoveCount, blankAfter == 6 ? 0 : 1);
        QCOMPARE(f.View.Calls.isEmpty(), blankAfter == 6);
    }

    // The solving move of a running game ends it, once, with the count and the time of that
    // move; after it no input moves a tile. A solved board outside a game wins nothing.
    void endOfGame()
    {
        Fixture f(BlankIn(15, 41), true);
        f.Now += 3'000;
        f.Session.Tick();
        QCOMPARE(f.Session.Elapsed(), 3'000);
        f.Session.Key(Qt::Key_Right); // unsolves it
        f.Session.Key(Qt::Key_Left);
        f.Now += 1'500;
        QVERIFY(f.View.Won.empty());
        f.Session.Key(Qt::Key_Left);
        QCOMPARE(f.View.Calls.last(), QStringLiteral("won"));
        QCOMPARE(f.View.Won.size(), 1u);
        QCOMPARE(f.View.Won[0].MoveCount, 44);
        QCOMPARE(f.View.Won[0].Elapsed, 4'500);
        QCOMPARE(f.Session.Elapsed(), 4'500);
        QVERIFY(!f.Session.Running());
        f.Session.Key(Qt::Key_Right);
        f.Session.Click(15);
        QCOMPARE(f.Session.Position().MoveCount, 44);

        Fixture idle(BlankIn(15), false);
        idle.Session.MakeMove(Move::Left);
        QVERIFY(idle.Session.Position().IsSolved());
        QVERIFY(idle.View.Won.empty());
    }

    // The one click that makes two moves: the first entry of cell 16 solves the board, and the
    // ended game leaves the second entry nothing to do.
    void clickThatSolves()
    {
        Fixture f(BlankIn(15, 9), true);
        f.Session.Click(16);
        QCOMPARE(f.View.Won.size(), 1u);
        QCOMPARE(f.View.Won[0].MoveCount, 10);
        QCOMPARE(f.Session.Position().EmptyCell, 16);
    }

    // The time is 0 until the first tick; it runs from the start, and a new start starts it
    // again.
    void clock()
    {
        Fixture f(BlankIn(6), false);
        QCOMPARE(f.Session.Elapsed(), 0);
        f.Session.Start();
        f.Now += 62'000;
        f.Session.Tick();
        QCOMPARE(f.Session.Elapsed(), 62'000);
        f.Session.Start();
        f.Now += 1'000;
        f.Session.Tick();
        QCOMPARE(f.Session.Elapsed(), 1'000);
    }

    // The shuffle shows the solved board first, then makes the drawn moves through the view;
    // they do not count, and a solved end of it is no win.
    void shuffle()
    {
        Fixture f(BlankIn(3, 17), true);
        f.Session.Stop();
        std::mt19937 random(2024);
        std::mt19937 replay(2024);
        f.Session.Shuffle(random);

        BoardModel expected;
        for (Move move : BoardModel::DrawShuffle(replay)) {
            if (expected.SourceCell(move) != 0)
                expected.Commit(move);
        }
        QCOMPARE(f.Session.Position().Board, expected.Board);
        QCOMPARE(f.Session.Position().EmptyCell, expected.EmptyCell);
        QCOMPARE(f.Session.Position().MoveCount, 0);
        QCOMPARE(f.View.Calls.first(), QStringLiteral("cells 16"));
        QCOMPARE(f.View.Calls.count(QStringLiteral("moved")), expected.MoveCount);
        QVERIFY(!f.Session.Running());
        QVERIFY(f.View.Won.empty());

        // A solved board that cannot be shown leaves the old one.
        Fixture failing(BlankIn(3, 17), false);
        failing.View.Fails = QStringLiteral("cells");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.Session.Shuffle(random));
        QCOMPARE(failing.Session.Position().Board, BlankIn(3).Board);
        QCOMPARE(failing.Session.Position().MoveCount, 17);
    }
};

QTEST_APPLESS_MAIN(TestSession)
#include "test_session.moc"
