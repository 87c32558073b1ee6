// A batch save of 120 selected tiles as the editor runs it (the changed keys applied to each
// selected grid tile, then every tile written whole by id through the tile rules together with
// its one "moveTiles" history entry, in one transaction) against 120 full-row UPDATEs in one
// raw transaction with one prepared statement. Both run on the store's write lane of a store
// file and are awaited on the interface thread through the event loop, as the editor awaits
// them. Each round switches the tiles between two text colours, so every save changes them.

#include "data/database/unit_of_work.h"
#include "data/models/tile_mapper.h"
#include "data/services/undo_redo_service_impl.h"
#include "presentation/board_edit/batch_edit.h"

#include "median_reporter.h"
#include "tile_write_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace kivoru;

constexpr int kBatchTileCount = 120;
const QString kBatchBoard = QStringLiteral("board-1");

struct BatchBenchStore {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<UndoRedoServiceImpl> service;
    std::vector<TileEntityPtr> gridTiles;
    std::vector<QString> selected;
};

TileEntity batchBenchTile(int i)
{
    TileEntity tile{.id = QStringLiteral("tile-%1").arg(i, 4, 10, QLatin1Char('0')),
                    .boardId = kBatchBoard,
                    .wordHebrew = QStringLiteral("מילה %1").arg(i),
                    .wordCategory = WordCategory::noun,
                    .imageSource = ImageSource::custom,
                    .imagePath = QStringLiteral("media/pictures/%1.png").arg(2000 + i),
                    .textColor = QStringLiteral("#000000"),
                    .gridColumn = i % 12,
                    .gridRow = i / 12,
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

BatchBenchStore &batchStore()
{
    static BatchBenchStore store = [] {
        BatchBenchStore made;
        made.db = std::make_unique<AppDatabase>(
            DatabaseConnection::atPath(made.dir.filePath(QStringLiteral("kivoru.sqlite"))));
        made.service = std::make_shared<UndoRedoServiceImpl>(std::make_shared<UndoDao>(*made.db),
                                                             std::make_shared<TileDao>(*made.db),
                                                             std::make_shared<BoardDao>(*made.db));
        std::vector<TileEntity> tiles;
        for (int i = 0; i < kBatchTileCount; ++i) {
            tiles.push_back(batchBenchTile(i));
            made.gridTiles.push_back(std::make_shared<const TileEntity>(tiles.back()));
            made.selected.push_back(tiles.back().id);
        }
        const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);
        awaitFuture(unitOfWork(*made.db, [tiles, created](UnitOfWork &work) {
            work.boards.insert(BoardsCompanion::insert(
                {.id = kBatchBoard, .name = QStringLiteral("Board"), .createdAt = created, .updatedAt = created}));
            for (const TileEntity &tile : tiles)
                work.tiles.insert(TileEntityMapper::toCompanion(tile));
        }));
        return made;
    }();
    return store;
}

TileBatchValues textColorValues(bool white)
{
    return {.textColor = white ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000")};
}

void BM_RawBatchUpdates(benchmark::State &state)
{
    BatchBenchStore &store = batchStore();
    const QSet<QString> fields{batch_key::textColor};
    const TileBatchWrite white =
        batchWrite(store.gridTiles, store.selected, fields, textColorValues(true), DateTime::now());
    const TileBatchWrite black =
        batchWrite(store.gridTiles, store.selected, fields, textColorValues(false), DateTime::now());
    bool toWhite = true;
    for (auto _ : state) {
        writeTilesRaw(*batchStore().db, toWhite ? white.after : black.after);
        toWhite = !toWhite;
    }
}

void BM_BatchSave(benchmark::State &state)
{
    BatchBenchStore &store = batchStore();
    const QSet<QString> fields{batch_key::textColor};
    bool toWhite = true;
    for (auto _ : state) {
        TileBatchWrite write =
            batchWrite(store.gridTiles, store.selected, fields, textColorValues(toWhite), DateTime::now());
        runBenchTask(store.service->storeMoveTiles(kBatchBoard, std::move(write.before), std::move(write.after)));
        toWhite = !toWhite;
    }
}

// Real time: the work runs on the store's worker, while the measuring thread waits.
BENCHMARK(BM_RawBatchUpdates)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    QCoreApplication app(argc, argv);
    batchStore();

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    const auto raw = reporter.medians.find("BM_RawBatchUpdates");
    const auto save = reporter.medians.find("BM_BatchSave");
    if (raw != reporter.medians.end() && save != reporter.medians.end()) {
        std::printf("\nBatch save of %d tiles, median: raw prepared UPDATEs %.0f us, batch save %.0f us\n",
                    kBatchTileCount, raw->second, save->second);
        std::printf("Ratio batch save / raw: %.2fx (aim: within 3x)\n", save->second / raw->second);
    }
    return 0;
}
