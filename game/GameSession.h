#pragma once

#include "game/BoardModel.h"

#include <functional>
#include <random>
#include <vector>

// What a won game leaves for the record table and the status line.
struct GameResult {
    qint32 MoveCount;
    qint64 Elapsed; // milliseconds from the start to the solving move
};

// What goes with a change besides its picture, in the order the view gets them.
enum class Cue {
    MoveSound, // a tile has moved (or the new game's scramble is done)
    Fanfare,   // the game is won
    Record,    // the won game takes a place in the record table: its name is asked and stored
};

// One change of the game, told to the view as a whole before the session makes it.
struct GameChange {
    enum Kind {
        Shown,   // a position put on the board as it is
        NewGame, // a new game: the solved order scrambled, shown finished
        Moved,   // a tile moved into the blank
        Solved,  // the move that solved the running game; Result is the game's
    };
    Kind What = Shown;
    BoardModel Before;
    BoardModel After;
    int From = 0; // for a move, the cell the tile leaves, which then holds the blank
    int To = 0;   // and the cell it enters
    GameResult Result{};
    std::vector<Cue> Cues;
};

// Where a session shows its game: the main window, or a test's stand-in.
class GameView
{
public:
    // Shows a change before the session makes it. A Show that throws must have shown nothing;
    // the session then changes nothing either.
    virtual void Show(const GameChange &change) = 0;
    // One cue of a change the session has made, in their order. A failure ends the change
    // there: the position stands, the cues after it are not given.
    virtual void Play(Cue cue, const GameChange &change) = 0;

protected:
    ~GameView() = default;
};

// One game at a time, without a window: the board, whether a game runs, the shuffle, the
// clock, the end of the game and whether it wins a record place (never once it was helped). Keys
// and clicks come here as they are and become moves; MakeMove is the move of any other caller.
class GameSession
{
public:
    // Milliseconds on a monotonic clock, so a game shows its true duration past midnight too;
    // tests pass one they set themselves.
    using Clock = std::function<qint64()>;
    static Clock SteadyClock();
    // The record place a won game of that many moves takes, 0 for none. Asked after the
    // fanfare, so that a table that cannot be read leaves the game won and the fanfare heard.
    using RecordRule = std::function<int(qint32 moveCount)>;

    GameSession(GameView &view, RecordRule records, Clock clock = SteadyClock());

    const BoardModel &Position() const { return Model; }
    bool Running() const { return GameRuns; }
    // The game's time as of the last tick or the solving move; 0 until then.
    qint64 Elapsed() const { return ElapsedMs; }

    // Puts position on the board, its move count too; whether a game runs stays as it is.
    void Show(const BoardModel &position);
    // A new game: no game runs while the solved order is scrambled by 170 to 229 move
    // attempts, which do not count; the scrambled board is shown as one change, and then the
    // game runs and its clock starts. A scramble that ends solved wins nothing.
    void NewGame(std::mt19937 &random);
    // A game runs from the board as it is, and its clock starts.
    void Start();

    // Any tile move, key or click; an impossible one does nothing at all. The solving move of
    // a running game ends it.
    void MakeMove(Move move);
    // An arrow key (a Qt::Key) moves while a game runs; other keys do nothing.
    void Key(int key);
    // A click on cell c moves its tile into the blank beside it while a game runs.
    void Click(int c);
    // The clock's tick: Elapsed() becomes the time since the start.
    void Tick();
    // The running game has been shown a move of a shortest solution (a hint, or the solve that
    // plays them): it takes no record place, however it ends. True the first time in a game.
    bool MarkHelped();
    bool Helped() const { return HelpUsed; }

private:
    // Shows change, makes it, then gives its cues.
    void Make(const GameChange &change);

    GameView &View;
    RecordRule Records;
    Clock Now;
    BoardModel Model;
    bool GameRuns = false;
    qint64 StartedAt = 0;
    qint64 ElapsedMs = 0;
    bool HelpUsed = false;
};
