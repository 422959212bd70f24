#include "solver/SolutionSearch.h"

#include "platform/PlatformError.h"
#include "solver/ShortestSolution.h"

std::shared_ptr<const PatternTables> TableSource::Get(const QString &fileName)
{
    const std::lock_guard<std::mutex> hold(Lock);
    if (!Tables || FileName != fileName) {
        Tables.reset();
        Tables = std::make_shared<const PatternTables>(PatternTables::Read(fileName));
        FileName = fileName;
    }
    return Tables;
}

SolutionSearch::SolutionSearch(TableSource &tables, QObject *parent)
    : QObject(parent), Tables(tables)
{
}

SolutionSearch::~SolutionSearch()
{
    Cancel();
}

void SolutionSearch::Cancel()
{
    if (Cancelled)
        *Cancelled = true;
    // The search looks at its flag every few thousand positions: a moment's wait at most, but
    // for the first reading of the tables.
    if (Worker.joinable())
        Worker.join();
    Running = false;
}

void SolutionSearch::Start(const Cells &board, const QString &tablesFile)
{
    Cancel();
    Cancelled = std::make_shared<std::atomic<bool>>(false);
    Running = true;
    // The answer is handed to this object's thread, where it is dropped if the search was
    // cancelled meanwhile.
    Worker = std::thread([this, board, tablesFile, cancelled = Cancelled] {
        const auto answer = [this, cancelled](auto signal) {
            QMetaObject::invokeMethod(
                this,
                [this, cancelled, signal] {
                    if (*cancelled)
                        return;
                    Running = false;
                    signal();
                },
                Qt::QueuedConnection);
        };
        try {
            const std::shared_ptr<const PatternTables> tables = Tables.Get(tablesFile);
            std::optional<std::vector<int>> tiles = ShortestSolution(board, *tables, *cancelled);
            if (tiles)
                answer([this, tiles = std::move(*tiles)] { emit found(tiles); });
        } catch (const EPlatformError &failure) {
            answer([this, text = failure.text()] { emit failed(text); });
        } catch (const std::exception &failure) {
            answer([this, text = QString::fromLocal8Bit(failure.what())] { emit failed(text); });
        }
    });
}
