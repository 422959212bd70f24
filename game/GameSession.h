#pragma once

#include "BoardModel.h"

#include <functional>
#include <random>

// What a won game leaves for the record table and the status line.
struct GameResult {
    qint32 MoveCount;
    qint64 Elapsed; // milliseconds from the start to the solving move
};

// Where a session shows its game: the main window, or a test's stand-in. A Show call that
// throws must have shown nothing; the session then changes nothing either.
class GameView
{
public:
    // Shows tile board[c] in every cell c.
    virtual void ShowCells(const std::array<quint8, 17> &board) = 0;
    // Shows the blank in cell from, which tile leaves, and tile in cell to.
    virtual void ShowSlide(int from, int to, int tile) = 0;
    // A tile has moved and counted. A failure here ends the move before the end of game.
    virtual void Moved() = 0;
    // The solving move of a running game; the session has already ended the game.
    virtual void GameWon(GameResult result) = 0;

protected:
    ~GameView() = default;
};

// One game at a time, without a window: the board, whether a game runs, the shuffle, the
// clock and the end of the game. Keys and clicks come here as they are and become moves.
class GameSession
{
public:
    // Milliseconds on a monotonic clock, so a game shows its true duration past midnight too;
    // tests pass one they set themselves.
    using Clock = std::function<qint64()>;
    static Clock SteadyClock();

    explicit GameSession(GameView &view, Clock clock = SteadyClock());

    const BoardModel &Position() const { return Model; }
    bool Running() const { return GameRuns; }
    // The game's time as of the last tick or the solving move; 0 until then.
    qint64 Elapsed() const { return ElapsedMs; }

    // Puts position on the board, its move count too; whether a game runs stays as it is.
    void Show(const BoardModel &position);
    // No game runs: keys and clicks move nothing, and no move ends a game.
    void Stop();
    // The solved order scrambled by 170 to 229 move attempts, each shown as it is made; the
    // moves do not count. Run while no game runs, so a scramble that ends solved wins nothing.
    void Shuffle(std::mt19937 &random);
    // A game runs from the board as it is, and its clock starts.
    void Start();

    // Any tile move, shuffle, key or click; an impossible one does nothing at all.
    void MakeMove(Move move);
    // An arrow key (a Qt::Key) moves while a game runs; other keys do nothing.
    void Key(int key);
    // A click on cell c moves its tile into the blank beside it while a game runs.
    void Click(int c);
    // The clock's tick: Elapsed() becomes the time since the start.
    void Tick();

private:
    // Ends the running game if the board is solved.
    void EndOfGame();

    GameView &View;
    Clock Now;
    BoardModel Model;
    bool GameRuns = false;
    qint64 StartedAt = 0;
    qint64 ElapsedMs = 0;
};
