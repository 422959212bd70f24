#include "GameSession.h"

#include <QtCore/qnamespace.h>
#include <chrono>

GameSession::Clock GameSession::SteadyClock()
{
    return [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

GameSession::GameSession(GameView &view, Clock clock) : View(view), Now(std::move(clock)) {}

void GameSession::Show(const BoardModel &position)
{
    View.ShowCells(position.Board);
    Model = position;
}

void GameSession::Stop()
{
    GameRuns = false;
}

void GameSession::Shuffle(std::mt19937 &random)
{
    // The view matches the solved board before the first move, which shows only two cells.
    BoardModel solved = Model;
    solved.Reset();
    Show(solved);
    for (Move move : BoardModel::DrawShuffle(random))
        MakeMove(move);
    Model.MoveCount = 0;
}

void GameSession::Start()
{
    GameRuns = true;
    StartedAt = Now();
}

// Both pictures are shown before the model changes, so a failure to show changes nothing.
void GameSession::MakeMove(Move move)
{
    const int from = Model.SourceCell(move);
    if (from == 0)
        return;
    View.ShowSlide(from, Model.EmptyCell, Model.Board[from]);
    Model.Commit(move);
    View.Moved();
    if (GameRuns)
        EndOfGame();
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

void GameSession::EndOfGame()
{
    if (!Model.IsSolved())
        return;
    // Once solved the game is over: no further input moves the tiles or wins it again. The
    // time is that of the solving move, not of the last tick.
    GameRuns = false;
    ElapsedMs = Now() - StartedAt;
    View.GameWon({Model.MoveCount, ElapsedMs});
}
