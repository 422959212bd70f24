#pragma once

#include "game/BoardModel.h"
#include "solver/PatternTables.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pattern tables of a run, read from their file at the first search that needs them and
// shared by every search after it.
class TableSource
{
public:
    // The tables of fileName: read now if they are not yet, or were read from another file. A
    // file that cannot be read raises EPlatformError, and is tried again the next time.
    std::shared_ptr<const PatternTables> Get(const QString &fileName);

private:
    std::mutex Lock;
    QString FileName;
    std::shared_ptr<const PatternTables> Tables;
};

// A shortest solution looked for on a thread of its own, so that the thread that asks for it
// goes on answering. Its answer comes as a signal on the thread the object lives in; a search
// cancelled, or replaced by the next, never answers.
class SolutionSearch : public QObject
{
    Q_OBJECT

public:
    explicit SolutionSearch(TableSource &tables, QObject *parent = nullptr);
    // Cancels the search that runs and waits for its thread.
    ~SolutionSearch() override;

    // Starts looking for the shortest solution of a solvable board with the tables of
    // tablesFile, cancelling the search that runs.
    void Start(const Cells &board, const QString &tablesFile);
    // The running search ends without an answer; nothing when none runs.
    void Cancel();
    // Whether a search runs that has not answered yet.
    bool Searching() const { return Running; }

signals:
    // The tiles a shortest solution slides, in order.
    void found(const std::vector<int> &tiles);
    // The tables could not be read: the failure's text.
    void failed(const QString &text);

private:
    TableSource &Tables;
    std::thread Worker;
    std::shared_ptr<std::atomic<bool>> Cancelled;
    bool Running = false;
};
