// The game session without a window: a view that writes down what it is asked to show, and a
// clock the test sets.
#include "game/GameSession.h"
#include "game/MovesText.h"
#include "tests/BoardPositions.h"

#include <QTest>
#include <stdexcept>

namespace
{
// Notes every change and cue it is given; one whose note starts with Fails throws before it
// shows anything, as a picture that cannot be read or a sound that cannot be played does in the
// window.
struct NotingView final : GameView {
    QStringList Calls;
    QString Fails;
    std::vector<GameChange> Changes;
    const GameSession *Session = nullptr;

    void Note(const QString &call)
    {
        if (call.startsWith(Fails) && !Fails.isEmpty())
            throw std::runtime_error("cannot show");
        Calls << call;
    }
    void Show(const GameChange &change) override
    {
        static const char *kinds[] = {"shown", "new game", "move", "solved"};
        QString call = kinds[change.What];
        if (change.From != 0)
            call += QStringLiteral(" %1 %2").arg(change.From).arg(change.To);
        Note(call);
        Changes.push_back(change);
    }
    void Play(Cue cue, const GameChange &change) override
    {
        switch (cue) {
        case Cue::MoveSound:
            Note(QStringLiteral("move sound"));
            break;
        case Cue::Fanfare:
            Note(Session->Running() ? QStringLiteral("fanfare while the game runs")
                                    : QStringLiteral("fanfare"));
            break;
        case Cue::Record:
            Note(QStringLiteral("record %1").arg(change.Result.MoveCount));
            break;
        }
    }
    // The results of the solving moves shown.
    std::vector<GameResult> Won() const
    {
        std::vector<GameResult> won;
        for (const GameChange &change : Changes) {
            if (change.What == GameChange::Solved)
                won.push_back(change.Result);
        }
        return won;
    }
};

// A session with its view, clock and record table, a game running from position when asked.
// The table gives Place to every result, noting that it was asked; with TableFails it cannot be
// read.
struct Fixture {
    NotingView View;
    qint64 Now = 1'000'000;
    int Place = 0;
    bool TableFails = false;
    GameSession Session{View,
                        [this](qint32 count) {
                            View.Calls << QStringLiteral("table %1").arg(count);
                            if (TableFails)
                                throw std::runtime_error("cannot read the table");
                            return Place;
                        },
                        [this] { return Now; }};

    Fixture(const BoardModel &position, bool running)
    {
        View.Session = &Session;
        Session.Show(position);
        if (running)
            Session.Start();
        View.Calls.clear();
        View.Changes.clear();
    }
};
} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // A move is shown as one change, the position before and after, before the model changes;
    // then it sounds. A failure to show or to sound stops it there.
    void moveSteps()
    {
        Fixture f(BlankIn(7, 4), true);
        f.Session.MakeMove(Move::Down); // tile 3 from cell 3 into cell 7
        QCOMPARE(f.View.Calls, QStringList({"move 3 7", "move sound"}));
        const GameChange &change = f.View.Changes.at(0);
        QCOMPARE(change.Before.Board, BlankIn(7, 4).Board);
        QCOMPARE(change.Before.MoveCount, 4);
        QCOMPARE(change.After.Board[7], 3);
        QCOMPARE(change.After.EmptyCell, 3);
        QCOMPARE(change.After.MoveCount, 5);
        QCOMPARE(f.Session.Position().EmptyCell, 3);
        QCOMPARE(f.Session.Position().MoveCount, 5);

        f.View.Fails = QStringLiteral("move 7");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.Session.MakeMove(Move::Up));
        QCOMPARE(f.Session.Position().EmptyCell, 3);
        QCOMPARE(f.Session.Position().MoveCount, 5);

        // Unsounded, the move stands, but it ends no game: the player's next move will.
        Fixture solving(BlankIn(15), true);
        solving.View.Fails = QStringLiteral("move sound");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, solving.Session.MakeMove(Move::Left));
        QVERIFY(solving.Session.Position().IsSolved());
        QVERIFY(solving.Session.Running());
        QCOMPARE(solving.View.Calls, QStringList{"solved 16 15"});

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
        QVERIFY(f.View.Won().empty());
        f.Session.Key(Qt::Key_Left);
        QCOMPARE(f.View.Calls.last(), QStringLiteral("table 44"));
        QCOMPARE(f.View.Won().size(), 1u);
        QCOMPARE(f.View.Won()[0].MoveCount, 44);
        QCOMPARE(f.View.Won()[0].Elapsed, 4'500);
        QCOMPARE(f.Session.Elapsed(), 4'500);
        QVERIFY(!f.Session.Running());
        f.Session.Key(Qt::Key_Right);
        f.Session.Click(15);
        QCOMPARE(f.Session.Position().MoveCount, 44);

        Fixture idle(BlankIn(15), false);
        idle.Session.MakeMove(Move::Left);
        QVERIFY(idle.Session.Position().IsSolved());
        QVERIFY(idle.View.Won().empty());
        QCOMPARE(idle.View.Calls, QStringList({"move 16 15", "move sound"}));
    }

    // The one click that makes two moves: the first entry of cell 16 solves the board, and the
    // ended game leaves the second entry nothing to do.
    void clickThatSolves()
    {
        Fixture f(BlankIn(15, 9), true);
        f.Session.Click(16);
        QCOMPARE(f.View.Won().size(), 1u);
        QCOMPARE(f.View.Won()[0].MoveCount, 10);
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

    // A new game scrambles the solved order by the drawn moves, which do not count, and shows
    // it finished as one change with the move sound; then the game runs. A scramble that ends
    // solved is no win.
    void newGame()
    {
        Fixture f(BlankIn(3, 17), true);
        f.Now += 5'000;
        std::mt19937 random(2024);
        std::mt19937 replay(2024);
        f.Session.NewGame(random);

        BoardModel expected;
        for (Move move : BoardModel::DrawShuffle(replay)) {
            if (expected.SourceCell(move) != 0)
                expected.Commit(move);
        }
        QCOMPARE(f.Session.Position().Board, expected.Board);
        QCOMPARE(f.Session.Position().EmptyCell, expected.EmptyCell);
        QCOMPARE(f.Session.Position().MoveCount, 0);
        QCOMPARE(f.View.Calls, QStringList({"new game", "move sound"}));
        QCOMPARE(f.View.Changes[0].Before.Board, BlankIn(3).Board);
        QCOMPARE(f.View.Changes[0].After.Board, expected.Board);
        QVERIFY(f.Session.Running());
        QVERIFY(f.View.Won().empty());
        f.Now += 2'000;
        f.Session.Tick();
        QCOMPARE(f.Session.Elapsed(), 2'000); // the clock starts with the game

        // A scramble that cannot be shown leaves the old board, and no game runs.
        Fixture failing(BlankIn(3, 17), true);
        failing.View.Fails = QStringLiteral("new game");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.Session.NewGame(random));
        QCOMPARE(failing.Session.Position().Board, BlankIn(3).Board);
        QCOMPARE(failing.Session.Position().MoveCount, 17);
        QVERIFY(!failing.Session.Running());
    }

    // The solving move: shown, then its sound, the fanfare once the game has ended, and the
    // record table asked last; a place won is the last cue, with the won game's count.
    // A game that was helped (a hint or the solve) never asks the table.
    void solveCues_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("helped");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no place") << 0 << false
                                  << QStringList{"solved 16 15", "move sound", "fanfare",
                                                 "table 8"};
        QTest::newRow("second place")
            << 2 << false
            << QStringList{"solved 16 15", "move sound", "fanfare", "table 8", "record 8"};
        QTest::newRow("second place, helped")
            << 2 << true << QStringList{"solved 16 15", "move sound", "fanfare"};
    }
    void solveCues()
    {
        QFETCH(int, place);
        QFETCH(bool, helped);
        QFETCH(QStringList, calls);
        Fixture f(BlankIn(15, 7), true);
        f.Place = place;
        if (helped)
            QVERIFY(f.Session.MarkHelped());
        f.Session.MakeMove(Move::Left);
        QCOMPARE(f.View.Calls, calls);
        QVERIFY(!f.Session.Running());
    }

    // A cue that fails ends the change there: the move stands and the game is over, but what
    // comes after the failure is not given.
    void failingCues_data()
    {
        QTest::addColumn<QString>("fails");
        QTest::addColumn<bool>("tableFails");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("fanfare") << "fanfare" << false << QStringList{"solved 16 15", "move sound"};
        QTest::newRow("record table")
            << "" << true << QStringList{"solved 16 15", "move sound", "fanfare", "table 8"};
        QTest::newRow("name entry")
            << "record" << false << QStringList{"solved 16 15", "move sound", "fanfare", "table 8"};
    }
    void failingCues()
    {
        QFETCH(QString, fails);
        QFETCH(bool, tableFails);
        QFETCH(QStringList, calls);
        Fixture f(BlankIn(15, 7), true);
        f.Place = 1;
        f.TableFails = tableFails;
        f.View.Fails = fails;
        f.Now += 9'000;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.Session.MakeMove(Move::Left));
        QCOMPARE(f.View.Calls, calls);
        QVERIFY(f.Session.Position().IsSolved());
        QCOMPARE(f.Session.Position().MoveCount, 8);
        QVERIFY(!f.Session.Running());
        QCOMPARE(f.Session.Elapsed(), 9'000);
    }

    // Help counts for the running game only: once a game, until the next game starts.
    void helped()
    {
        Fixture f(BlankIn(15, 7), false);
        QVERIFY(!f.Session.MarkHelped());
        QVERIFY(!f.Session.Helped());
        f.Session.Start();
        QVERIFY(f.Session.MarkHelped());
        QVERIFY(!f.Session.MarkHelped());
        QVERIFY(f.Session.Helped());
        std::mt19937 random(5);
        f.Session.NewGame(random);
        QVERIFY(!f.Session.Helped());
        QVERIFY(f.Session.MarkHelped());
    }

    // The number of moves in words, the noun in its Russian plural.
    void movesText()
    {
        const std::pair<int, const char *> cases[] = {
            {0, "0 ходов"},   {1, "1 ход"},       {2, "2 хода"},      {4, "4 хода"},
            {5, "5 ходов"},   {11, "11 ходов"},   {12, "12 ходов"},   {14, "14 ходов"},
            {21, "21 ход"},   {22, "22 хода"},    {35, "35 ходов"},   {80, "80 ходов"},
            {101, "101 ход"}, {111, "111 ходов"}, {112, "112 ходов"}, {123, "123 хода"},
        };
        for (const auto &[count, text] : cases)
            QCOMPARE(MovesText(count), QString::fromUtf8(text));
    }

    // A position put on the board is one change with no cue; one that cannot be shown changes
    // nothing.
    void shown()
    {
        Fixture f(BlankIn(3, 17), false);
        f.Session.Show(BlankIn(9, 2));
        QCOMPARE(f.View.Calls, QStringList{"shown"});
        QCOMPARE(f.Session.Position().EmptyCell, 9);
        f.View.Fails = QStringLiteral("shown");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.Session.Show(BlankIn(4)));
        QCOMPARE(f.Session.Position().EmptyCell, 9);
        QCOMPARE(f.Session.Position().MoveCount, 2);
    }
};

QTEST_APPLESS_MAIN(TestSession)
#include "test_session.moc"
