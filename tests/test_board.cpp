// The board model on its own, without a window: moves, clicks, the solved test and the shuffle.
#include "game/BoardModel.h"
#include "tests/BoardPositions.h"

#include <QTest>
#include <map>
#include <set>

Q_DECLARE_METATYPE(Move)

class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    // Every move from every blank cell: where the tile comes from, or nothing at the edges.
    void moves_data()
    {
        QTest::addColumn<Move>("move");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("source"); // 0: impossible
        const struct {
            Move Call;
            const char *Name;
            int Offset;
            std::set<int> Impossible;
        } moves[] = {
            {Move::Down, "Down", -4, {1, 2, 3, 4}},
            {Move::Up, "Up", 4, {13, 14, 15, 16}},
            {Move::Right, "Right", -1, {1, 5, 9, 13}},
            {Move::Left, "Left", 1, {4, 8, 12, 16}},
        };
        for (const auto &m : moves) {
            for (int e = 1; e <= 16; ++e) {
                QTest::addRow("%s from %d", m.Name, e)
                    << m.Call << e << (m.Impossible.count(e) ? 0 : e + m.Offset);
            }
        }
    }
    void moves()
    {
        QFETCH(Move, move);
        QFETCH(int, blank);
        QFETCH(int, source);
        BoardModel model = BlankIn(blank);
        model.MoveCount = 7;
        QCOMPARE(model.SourceCell(move), source);
        if (source == 0)
            return;
        const BoardModel before = model;
        model.Commit(move);
        QCOMPARE(model.EmptyCell, source);
        QCOMPARE(model.Board[source], 16);
        QCOMPARE(model.Board[blank], before.Board[source]);
        QCOMPARE(model.MoveCount, 8);
        for (int c = 1; c <= 16; ++c) {
            if (c != source && c != blank)
                QCOMPARE(model.Board[c], before.Board[c]);
        }
    }

    // Two opposite moves put everything back but the count.
    void oppositeMovesUndo()
    {
        const std::pair<Move, Move> pairs[] = {{Move::Down, Move::Up},
                                               {Move::Up, Move::Down},
                                               {Move::Left, Move::Right},
                                               {Move::Right, Move::Left}};
        for (const auto &[there, back] : pairs) {
            BoardModel model = BlankIn(6);
            model.Commit(there);
            model.Commit(back);
            QCOMPARE(model.Board, BlankIn(6).Board);
            QCOMPARE(model.EmptyCell, 6);
            QCOMPARE(model.MoveCount, 2);
        }
    }

    void solved()
    {
        BoardModel model;
        QVERIFY(model.IsSolved());
        QCOMPARE(model.EmptyCell, 16);
        model.Commit(Move::Down);
        QVERIFY(!model.IsSolved());
        model.Commit(Move::Up);
        QVERIFY(model.IsSolved());
        model = BlankIn(15);
        QVERIFY(!model.IsSolved());
        model.Reset();
        QVERIFY(model.IsSolved());
    }

    // A click slides the clicked tile into the blank exactly when they share a side; the move is
    // the one that slides it there. Cells at the two ends of a row break are no neighbours.
    void clickTable()
    {
        for (int clicked = 1; clicked <= 16; ++clicked) {
            std::map<int, Move> expected;
            const int row = (clicked - 1) / 4, column = (clicked - 1) % 4;
            if (column > 0)
                expected[clicked - 1] = Move::Left;
            if (column < 3)
                expected[clicked + 1] = Move::Right;
            if (row > 0)
                expected[clicked - 4] = Move::Up;
            if (row < 3)
                expected[clicked + 4] = Move::Down;
            std::map<int, Move> table;
            for (const auto &entry : BoardModel::ClickEntries(clicked)) {
                QVERIFY2(table.emplace(entry.BlankCell, entry.Call).second, "a cell listed twice");
                // The move puts the blank into the clicked cell.
                BoardModel model = BlankIn(entry.BlankCell);
                QCOMPARE(model.SourceCell(entry.Call), clicked);
            }
            QVERIFY2(table == expected, qPrintable(QString("cell %1").arg(clicked)));
        }
        // The order of the entries: left, up, right, down, except for cell 12.
        const auto twelve = BoardModel::ClickEntries(12);
        QCOMPARE(twelve.size(), 3u);
        QCOMPARE(twelve[0].BlankCell, 16);
        QCOMPARE(twelve[1].BlankCell, 8);
        QCOMPARE(twelve[2].BlankCell, 11);
        const auto seven = BoardModel::ClickEntries(7);
        QCOMPARE(seven[0].BlankCell, 6);
        QCOMPARE(seven[1].BlankCell, 3);
        QCOMPARE(seven[2].BlankCell, 8);
        QCOMPARE(seven[3].BlankCell, 11);
    }

    // The draws: 150..209 plus 20 attempts, then 1..4 for Left, Right, Up, Down, in that order.
    void shuffleDraws()
    {
        std::mt19937 random(12345);
        std::mt19937 replay(12345);
        const std::vector<Move> moves = BoardModel::DrawShuffle(random);
        QCOMPARE(int(moves.size()), std::uniform_int_distribution(150, 209)(replay) + 20);
        const Move drawn[] = {Move::Left, Move::Right, Move::Up, Move::Down};
        for (Move move : moves)
            QCOMPARE(move, drawn[std::uniform_int_distribution(1, 4)(replay) - 1]);
    }

    // Over many games the number of attempts covers 170 to 229 and no more, each move is drawn
    // about as often as the others, and every shuffle leaves a board that can be solved.
    void shuffleRange()
    {
        std::mt19937 random(1);
        std::set<size_t> lengths;
        std::map<Move, int> drawn;
        int total = 0;
        for (int game = 0; game < 2000; ++game) {
            const std::vector<Move> moves = BoardModel::DrawShuffle(random);
            lengths.insert(moves.size());
            BoardModel model;
            int possible = 0;
            for (Move move : moves) {
                ++drawn[move];
                ++total;
                if (model.SourceCell(move) != 0) {
                    model.Commit(move);
                    ++possible;
                }
            }
            QCOMPARE(model.MoveCount, possible);
            QCOMPARE(model.Board[model.EmptyCell], 16);
            std::set<int> tiles(model.Board.begin() + 1, model.Board.end());
            QCOMPARE(int(tiles.size()), 16);
            // Solvable: the permutation's parity is that of the blank's distance from cell 16.
            int inversions = 0;
            for (int a = 1; a <= 16; ++a) {
                for (int b = a + 1; b <= 16; ++b)
                    inversions += model.Board[a] > model.Board[b];
            }
            const int distance = 3 - (model.EmptyCell - 1) / 4 + 3 - (model.EmptyCell - 1) % 4;
            QCOMPARE(inversions % 2, distance % 2);
        }
        QCOMPARE(*lengths.begin(), 170u);
        QCOMPARE(*lengths.rbegin(), 229u);
        QCOMPARE(int(lengths.size()), 60);
        for (const auto &[move, count] : drawn)
            QVERIFY(qAbs(count - total / 4) < total / 50);
    }
};

QTEST_APPLESS_MAIN(TestBoard)
#include "test_board.moc"
