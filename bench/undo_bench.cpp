// Undo of a "moveTiles" history entry of 120 tiles (the entry read, both snapshots parsed, every
// tile written back whole by id, the board stamped and the entry marked, in one transaction)
// against the same 120 full-row UPDATEs in one raw transaction with one prepared statement.
// Both run on the store's write lane of a store file and are awaited on the interface thread
// through the event loop, as the editor awaits them. The redo that makes the next undo possible
// is outside the measured time.

#include "data/database/unit_of_work.h"
#include "data/models/tile_mapper.h"
#include "data/services/undo_redo_service_impl.h"

#include "median_reporter.h"
#include "tile_write_bench.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kivoru;

constexpr int kUndoTileCount = 120;
const QString kUndoBoard = QStringLiteral("board-1");

struct UndoBenchStore {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<UndoRedoServiceImpl> service;
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
};

TileEntity benchTile(int i, int column, int row)
{
    TileEntity tile{.id = QStringLiteral("tile-%1").arg(i, 4, 10, QLatin1Char('0')),
                    .boardId = kUndoBoard,
                    .wordHebrew = QStringLiteral("מילה %1").arg(i),
                    .wordCategory = WordCategory::noun,
                    .imagePath = QStringLiteral("assets/images/arasaac/%1.png").arg(2000 + i),
                    .arasaacId = 2000 + i,
                    .gridColumn = column,
                    .gridRow = row,
                    .sortOrder = i,
                    .createdAt = DateTime::fromSecondsSinceEpoch(1'714'546'800 + i),
                    .updatedAt = DateTime::fromSecondsSinceEpoch(1'714'546'900 + i)};
    if (i % 3 == 0) {
        tile.nikudText = QStringLiteral("מִלָּה %1").arg(i);
        tile.backgroundColor = QStringLiteral("#FFF3E0");
        tile.borderWidth = 1.5;
    }
    return tile;
}

bool runBenchStep(QCoro::Task<bool> task)
{
    bool taken = false;
    runBenchTask([](QCoro::Task<bool> inner, bool &out) -> QCoro::Task<> {
        out = co_await std::move(inner);
    }(std::move(task), taken));
    return taken;
}

UndoBenchStore &undoStore()
{
    static UndoBenchStore store = [] {
        UndoBenchStore made;
        made.db = std::make_unique<AppDatabase>(
            DatabaseConnection::atPath(made.dir.filePath(QStringLiteral("kivoru.sqlite"))));
        made.service = std::make_shared<UndoRedoServiceImpl>(std::make_shared<UndoDao>(*made.db),
                                                             std::make_shared<TileDao>(*made.db),
                                                             std::make_shared<BoardDao>(*made.db));
        for (int i = 0; i < kUndoTileCount; ++i) {
            made.before.push_back(benchTile(i, i % 10, i / 10));
            made.after.push_back(benchTile(i, 9 - i % 10, i / 10));
        }
        const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);
        awaitFuture(unitOfWork(*made.db, [after = made.after, created](UnitOfWork &work) {
            work.boards.insert(BoardsCompanion::insert(
                {.id = kUndoBoard, .name = QStringLiteral("Board"), .createdAt = created, .updatedAt = created}));
            for (const TileEntity &tile : after)
                work.tiles.insert(TileEntityMapper::toCompanion(tile));
        }));
        runBenchTask(made.service->recordMoveTiles(kUndoBoard, made.before, made.after));
        return made;
    }();
    return store;
}

void BM_RawTileUpdates(benchmark::State &state)
{
    UndoBenchStore &store = undoStore();
    bool toBefore = true;
    for (auto _ : state) {
        writeTilesRaw(*undoStore().db, toBefore ? store.before : store.after);
        toBefore = !toBefore;
    }
}

void BM_UndoMoveTiles(benchmark::State &state)
{
    UndoBenchStore &store = undoStore();
    for (auto _ : state) {
        if (!runBenchStep(store.service->undo(kUndoBoard)))
            state.SkipWithError("nothing to undo");
        state.PauseTiming();
        if (!runBenchStep(store.service->redo(kUndoBoard)))
            state.SkipWithError("nothing to redo");
        state.ResumeTiming();
    }
}

// Real time: the work runs on the store's worker, while the measuring thread waits.
BENCHMARK(BM_RawTileUpdates)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UndoMoveTiles)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    QCoreApplication app(argc, argv);
    undoStore();

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    const auto raw = reporter.medians.find("BM_RawTileUpdates");
    const auto undo = reporter.medians.find("BM_UndoMoveTiles");
    if (raw != reporter.medians.end() && undo != reporter.medians.end()) {
        std::printf("\nWrite-back of %d tiles, median: raw prepared UPDATEs %.0f us, undo %.0f us\n", kUndoTileCount,
                    raw->second, undo->second);
        std::printf("Ratio undo / raw: %.2fx (aim: within 3x)\n", undo->second / raw->second);
    }
    return 0;
}
