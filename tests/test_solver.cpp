// Shortest solutions without a window: the pattern tables as the build made them, their file's
// checks, and the search's lengths against breadth-first search, published lengths and the
// game's own shuffles.
#include "game/BoardModel.h"
#include "platform/PlatformError.h"
#include "solver/PatternTables.h"
#include "solver/ShortestSolution.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

namespace
{

// A position written in the notation of Korf's benchmark: the cells from the top left, the blank
// as 0 and home in the top left corner. Turned half a turn, tile k standing for tile 16 - k, it
// is a position of this game with as many moves to go.
Cells FromKorf(const std::array<int, 16> &korf)
{
    Cells board{};
    for (int p = 0; p < 16; ++p)
        board[16 - p] = quint8(16 - korf[p]);
    return board;
}

// The cell (1 to 16) of tile on board.
int CellOf(const Cells &board, int tile)
{
    for (int c = 1; c <= 16; ++c) {
        if (board[c] == tile)
            return c;
    }
    return 0;
}

// Slides tile into the blank when it stands beside it; whether it did.
bool Slide(Cells &board, int tile)
{
    const int from = CellOf(board, tile), to = CellOf(board, 16);
    const int rows = qAbs((from - 1) / 4 - (to - 1) / 4),
              columns = qAbs((from - 1) % 4 - (to - 1) % 4);
    if (from == 0 || rows + columns != 1)
        return false;
    std::swap(board[from], board[to]);
    return true;
}

quint64 Packed(const Cells &board)
{
    quint64 packed = 0;
    for (int c = 1; c <= 16; ++c)
        packed = packed << 4 | (board[c] - 1);
    return packed;
}

const std::atomic<bool> NotCancelled(false);

} // namespace

Q_DECLARE_METATYPE(Cells)

class TestSolver : public QObject
{
    Q_OBJECT

    std::optional<PatternTables> Tables;

    // The search's solution, checked to be one: each tile beside the blank, the last move
    // leaving the board solved.
    [[nodiscard]] bool Solve(const Cells &board, std::vector<int> &tiles)
    {
        const std::optional<std::vector<int>> found =
            ShortestSolution(board, *Tables, NotCancelled);
        if (!found) {
            qWarning("no solution found");
            return false;
        }
        tiles = *found;
        Cells played = board;
        for (int tile : tiles) {
            if (!Slide(played, tile)) {
                qWarning("tile %d is not beside the blank", tile);
                return false;
            }
        }
        BoardModel solved;
        if (played != solved.Board) {
            qWarning("the moves do not solve the board");
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() { Tables = PatternTables::Read(QStringLiteral(BUILT_TABLES)); }

    void solvedAndUnsolvable()
    {
        const Cells solved = BoardModel().Board;
        QVERIFY(IsPosition(solved));
        QVERIFY(IsSolvable(solved));
        std::vector<int> tiles{1};
        QVERIFY(Solve(solved, tiles));
        QVERIFY(tiles.empty());

        // Two tiles swapped: the other half of all positions, which no moves reach.
        Cells swapped = solved;
        std::swap(swapped[14], swapped[15]);
        QVERIFY(IsPosition(swapped));
        QVERIFY(!IsSolvable(swapped));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ShortestSolution(swapped, *Tables, NotCancelled));
        // A move keeps it so; two more tiles swapped make it solvable again.
        std::swap(swapped[15], swapped[16]);
        QVERIFY(!IsSolvable(swapped));
        std::swap(swapped[1], swapped[2]);
        QVERIFY(IsSolvable(swapped));

        Cells twice = solved;
        twice[1] = 2;
        QVERIFY(!IsPosition(twice));
        QVERIFY(!IsSolvable(twice));
        for (quint8 wrong : {quint8(0), quint8(17)}) {
            Cells outside = solved;
            outside[5] = wrong;
            QVERIFY(!IsPosition(outside));
        }
    }

    // Every position up to fifteen moves from the solved board, by breadth-first search; the
    // search's length is the true distance for a sample at each distance, and its first move
    // leads to a position one move nearer.
    void nearPositionsByBreadthFirstSearch()
    {
        std::unordered_map<quint64, int> distance;
        std::vector<std::vector<Cells>> layers{{BoardModel().Board}};
        distance[Packed(layers[0][0])] = 0;
        for (int d = 1; d <= 15; ++d) {
            std::vector<Cells> layer;
            for (const Cells &board : layers.back()) {
                for (int tile = 1; tile <= 15; ++tile) {
                    Cells next = board;
                    if (Slide(next, tile) && distance.emplace(Packed(next), d).second)
                        layer.push_back(next);
                }
            }
            layers.push_back(std::move(layer));
        }
        QCOMPARE(layers[15].size(), 60842u); // as published for the blank starting in a corner
        for (int d = 0; d <= 15; ++d) {
            const std::vector<Cells> &layer = layers[d];
            const std::size_t step = std::max<std::size_t>(1, layer.size() / 40);
            for (std::size_t i = 0; i < layer.size(); i += step) {
                std::vector<int> tiles;
                QVERIFY(Solve(layer[i], tiles));
                QCOMPARE(int(tiles.size()), d);
                if (d == 0)
                    continue;
                Cells next = layer[i];
                QVERIFY(Slide(next, tiles.front()));
                QCOMPARE(distance.at(Packed(next)), d - 1);
            }
        }
    }

    // Positions of Korf's benchmark of random positions, with their published shortest lengths.
    void publishedLengths_data()
    {
        QTest::addColumn<Cells>("board");
        QTest::addColumn<int>("length");
        QTest::newRow("Korf 1") << FromKorf({14, 13, 15, 7, 11, 12, 9, 5, 6, 0, 2, 1, 4, 8, 10, 3})
                                << 57;
        QTest::newRow("Korf 12") << FromKorf({14, 1, 9, 6, 4, 8, 12, 5, 7, 2, 3, 0, 10, 11, 13, 15})
                                 << 45;
        QTest::newRow("Korf 19") << FromKorf({7, 11, 8, 3, 14, 0, 6, 15, 1, 4, 13, 9, 5, 12, 2, 10})
                                 << 46;
        QTest::newRow("Korf 30") << FromKorf({12, 15, 2, 6, 1, 14, 4, 8, 5, 3, 7, 0, 10, 13, 9, 11})
                                 << 47;
        QTest::newRow("Korf 42") << FromKorf({4, 5, 7, 2, 9, 14, 12, 13, 0, 3, 6, 11, 8, 1, 15, 10})
                                 << 42;
        QTest::newRow("Korf 46") << FromKorf({8, 4, 6, 1, 14, 12, 2, 15, 13, 10, 9, 5, 3, 7, 0, 11})
                                 << 49;
        QTest::newRow("Korf 55") << FromKorf({13, 8, 14, 3, 9, 1, 0, 7, 15, 5, 4, 10, 12, 2, 6, 11})
                                 << 41;
        QTest::newRow("Korf 79") << FromKorf({0, 1, 9, 7, 11, 13, 5, 3, 14, 12, 4, 2, 8, 6, 10, 15})
                                 << 42;
    }
    void publishedLengths()
    {
        QFETCH(Cells, board);
        QFETCH(int, length);
        QVERIFY(IsSolvable(board));
        std::vector<int> tiles;
        QVERIFY(Solve(board, tiles));
        QCOMPARE(int(tiles.size()), length);
        // The hint: its move leaves a position one move shorter.
        Cells next = board;
        QVERIFY(Slide(next, tiles.front()));
        std::vector<int> rest;
        QVERIFY(Solve(next, rest));
        QCOMPARE(int(rest.size()), length - 1);
    }

    // New games as the game shuffles them: each hint's move shortens the solution by one, all
    // the way to the solved board.
    void hintsAlongShuffledGames()
    {
        std::mt19937 random(38);
        for (int game = 0; game < 3; ++game) {
            BoardModel model;
            for (Move move : BoardModel::DrawShuffle(random)) {
                if (model.SourceCell(move) != 0)
                    model.Commit(move);
            }
            Cells board = model.Board;
            std::vector<int> tiles;
            QVERIFY(Solve(board, tiles));
            for (int left = int(tiles.size()); left > 0; --left) {
                std::vector<int> hint;
                QVERIFY(Solve(board, hint));
                QCOMPARE(int(hint.size()), left);
                QVERIFY(Slide(board, hint.front()));
            }
            QCOMPARE(board, BoardModel().Board);
        }
    }

    // A search cancelled before it starts or while it runs ends without a solution.
    void cancelled()
    {
        // One of the positions that need 80 moves, the most any needs: far beyond a moment's
        // search.
        const Cells hardest = {0, 16, 12, 9, 13, 15, 11, 10, 14, 3, 7, 2, 5, 4, 8, 6, 1};
        std::atomic<bool> cancel(true);
        QVERIFY(!ShortestSolution(hardest, *Tables, cancel));
        cancel = false;
        std::optional<std::vector<int>> found{std::vector<int>{}};
        std::thread search([&] { found = ShortestSolution(hardest, *Tables, cancel); });
        cancel = true;
        search.join();
        QVERIFY(!found);
    }

    // The file as written reads back the same, and anything else is refused with its reason.
    void tableFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath("patterns.bin");
        Tables->Write(copy);
        QFile built(QStringLiteral(BUILT_TABLES)), written(copy);
        QVERIFY(built.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        const QByteArray bytes = built.readAll();
        QVERIFY(written.readAll() == bytes);
        written.close();

        const auto refused = [&](const QString &fileName, const char *reason) {
            try {
                PatternTables::Read(fileName);
            } catch (const EPlatformError &failure) {
                if (failure.text() == QStringLiteral("Tables of shortest solutions %1 %2")
                                          .arg(fileName, QLatin1String(reason)))
                    return true;
                qWarning("%s", qPrintable(failure.text()));
                return false;
            }
            qWarning("%s was read", qPrintable(fileName));
            return false;
        };
        QVERIFY(refused(folder.filePath("none.bin"), "are missing"));
        QVERIFY(refused(folder.path(), "cannot be read"));
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(refused(pipe, "cannot be read"));

        const auto changed = [&](const QByteArray &content) {
            QFile file(copy);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write(content) == content.size();
        };
        QByteArray damaged = bytes;
        damaged[bytes.size() / 2] = char(damaged[bytes.size() / 2] ^ 1);
        QVERIFY(changed(damaged));
        QVERIFY(refused(copy, "are damaged"));
        damaged = bytes;
        damaged[0] = 'X';
        QVERIFY(changed(damaged));
        QVERIFY(refused(copy, "are damaged"));
        QVERIFY(changed(bytes.left(bytes.size() - 1)));
        QVERIFY(refused(copy, "are damaged"));
        QVERIFY(changed(bytes + 'x'));
        QVERIFY(refused(copy, "are damaged"));
        QVERIFY(changed(QByteArray()));
        QVERIFY(refused(copy, "are damaged"));
        QVERIFY(changed(bytes));
        PatternTables::Read(copy);
    }
};

QTEST_APPLESS_MAIN(TestSolver)
#include "test_solver.moc"
