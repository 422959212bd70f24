#include "game/GameSession.h"

#include <QtCore/qnamespace.h>
#include <chrono>
#include <utility>

GameSession::Clock GameSession::SteadyClock()
{
    return [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

GameSession::GameSession(GameView &view, RecordRule records, Clock clock)
    : View(view), Records(std::move(records)), Now(std::move(clock))
{
}

void GameSession::Make(const GameChange &change)
{
    View.Show(change);
    Model = change.After;
    for (Cue cue : change.Cues) {
        if (cue == Cue::Fanfare) {
            // Once solved the game is over: no further input moves the tiles or wins it again.
            // It ends only once the move has sounded, as a move that fails ends no game.
            GameRuns = false;
            ElapsedMs = change.Result.Elapsed;
        }
        if (cue == Cue::Record && Records(change.Result.MoveCount) == 0)
            continue;
        View.Play(cue, change);
    }
}

void GameSession::Show(const BoardModel &position)
{
    GameChange change;
    change.Before = Model;
    change.After = position;
    Make(change);
}

void GameSession::NewGame(std::mt19937 &random)
{
    GameRuns = false;
    BoardModel scrambled = Model;
    scrambled.Reset();
    scrambled.MoveCount = 0;
    for (Move move : BoardModel::DrawShuffle(random)) {
        if (scrambled.SourceCell(move) != 0)
            scrambled.Commit(move);
    }
    const bool moved = scrambled.MoveCount > 0;
    scrambled.MoveCount = 0;
    GameChange change;
    change.What = GameChange::NewGame;
    change.Before = Model;
    change.After = scrambled;
    if (moved)
        change.Cues = {Cue::MoveSound};
    Make(change);
    Start();
}

void GameSession::Start()
{
    GameRuns = true;
    HelpUsed = false;
    StartedAt = Now();
}

void GameSession::MakeMove(Move move)
{
    const int from = Model.SourceCell(move);
    if (from == 0)
        return;
    GameChange change;
    change.What = GameChange::Moved;
    change.Before = Model;
    change.After = Model;
    change.After.Commit(move);
    change.From = from;
    change.To = Model.EmptyCell;
    change.Cues = {Cue::MoveSound};
    if (GameRuns && change.After.IsSolved()) {
        // The time is that of the solving move, not of the last tick.
        change.What = GameChange::Solved;
        change.Result = {change.After.MoveCount, Now() - StartedAt};
        change.Cues = {Cue::MoveSound, Cue::Fanfare, Cue::Record};
        if (HelpUsed)
            change.Cues.pop_back();
    }
    Make(change);
}

void GameSession::Key(int key)
{
    static const std::pair<int, Move> arrows[] = {
        {Qt::Key_Left, Move::Left},
        {Qt::Key_Up, Move::Up},
        {Qt::Key_Right, Move::Right},
        {Qt::Key_Down, Move::Down},
    };
    if (!GameRuns)
        return;
    for (const auto &[arrow, move] : arrows) {
        if (key == arrow)
            MakeMove(move);
    }
}

void GameSession::Click(int c)
{
    if (!GameRuns)
        return;
    // The blank is looked up afresh for each entry, as the one before may have moved it.
    for (const BoardModel::ClickEntry &entry : BoardModel::ClickEntries(c)) {
        if (Model.EmptyCell == entry.BlankCell)
            MakeMove(entry.Call);
    }
}

void GameSession::Tick()
{
    ElapsedMs = Now() - StartedAt;
}

bool GameSession::MarkHelped()
{
    return GameRuns && !std::exchange(HelpUsed, true);
}
