// How quickly a watched board sees a tile change. A store file holds one board of 120 tiles; a
// screen-like watcher listens to the board's tile list (a watched query over the tiles table,
// turned into entities by watchEntities). Each iteration renames one tile and measures, on the
// interface thread, the time until the new list reaches the watcher.
//
// The same, timed from the moment the write has committed on the worker (commit to watcher),
// leaves out the write's own cost (mostly the file sync of the commit) and shows what the
// watch itself adds.
//
// Against it, in the same run and on the same store:
//   raw query          the same SELECT sent to the database object and awaited
//   update             the rename alone, awaited
//   update + query     the rename awaited, then the SELECT awaited: what a screen would pay
//                      if it re-read the list itself after its own write
//
// The watcher's path is: the write commits on the worker, the notice reaches the interface
// thread, the query is queued to the worker, its rows come back and watchEntities maps the one
// changed row.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/watch_query.h"
#include "data/models/tile_mapper.h"
#include "data/models/watch_entities.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kivoru;

constexpr int kTileCount = 120;
constexpr int kChangedTile = 60;
const QString kBoardId = QStringLiteral("board-1");
const QString kSelect =
    QStringLiteral("SELECT * FROM tiles WHERE board_id = ? AND deleted_at IS NULL ORDER BY sort_order");
const QString kRename = QStringLiteral("UPDATE tiles SET word_hebrew = ?, updated_at = ? WHERE id = ?");

using Clock = std::chrono::steady_clock;
using TileList = std::vector<TileEntityPtr>;

QString tileId(int index)
{
    return QStringLiteral("tile-%1").arg(index, 4, 10, QLatin1Char('0'));
}

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int nextWord = 0;

    Store()
    {
        db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        const TilesTable &tiles = db->tiles();
        const BoardsTable &boards = db->boards();
        awaitFuture(db->transaction([&tiles, &boards](DatabaseSession &session) {
            const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);
            session.execute(insertCommand(
                boards,
                BoardsCompanion::insert(
                    {.id = kBoardId, .name = QStringLiteral("Home"), .createdAt = created, .updatedAt = created})));
            for (int i = 0; i < kTileCount; ++i) {
                TilesCompanion others{.imagePath = QStringLiteral("assets/images/arasaac/%1.png").arg(2000 + i),
                                      .arasaacId = std::int64_t{2000 + i},
                                      .gridColumn = std::int64_t{i % 12},
                                      .gridRow = std::int64_t{i / 12},
                                      .sortOrder = std::int64_t{i}};
                if (i % 3 == 0)
                    others.nikudText = QStringLiteral("מִלָּה %1").arg(i);
                session.execute(
                    insertCommand(tiles, TilesCompanion::insert({.id = tileId(i),
                                                                 .boardId = kBoardId,
                                                                 .wordHebrew = QStringLiteral("מילה %1").arg(i),
                                                                 .wordCategory = QStringLiteral("noun"),
                                                                 .createdAt = created.addSeconds(i),
                                                                 .updatedAt = created.addSeconds(i)},
                                                                others)));
            }
        }));
    }

    Stream<TileList> watchTiles()
    {
        return watchEntities(
            watchRows<Tile>(*db, {QStringLiteral("tiles")}, kSelect, {kBoardId}),
            [](const Tile &row) { return row.id; }, &TileMapper::toEntity);
    }

    // Renames the watched tile; gives the new word. The statement runs in autocommit mode, so
    // `committed` is stamped on the worker right after the commit.
    QString rename(QFuture<void> *future, std::shared_ptr<Clock::time_point> committed = {})
    {
        const QString word = QStringLiteral("word %1").arg(++nextWord);
        std::vector<sqlite::Value> arguments{word, DateTime::now().secondsSinceEpoch(), tileId(kChangedTile)};
        *future = db->run([arguments, committed](DatabaseSession &session) {
            session.execute(kRename, arguments);
            if (committed)
                *committed = Clock::now();
        });
        return word;
    }

    std::vector<Tile> rawQuery()
    {
        return awaitFuture(db->run([](DatabaseSession &session) {
            return selectRows<Tile>(session, kSelect, std::vector<sqlite::Value>{kBoardId});
        }));
    }
};

Store &store()
{
    static Store instance;
    return instance;
}

void BM_UpdateToWatcher(benchmark::State &state)
{
    Store &s = store();
    TileList latest;
    int lists = 0;
    Subscription subscription = s.watchTiles().listen([&](const TileList &list) {
        latest = list;
        ++lists;
    });
    waitFor([&] { return lists == 1; });

    for (auto _ : state) {
        const int before = lists;
        QFuture<void> write;
        const auto start = Clock::now();
        const QString word = s.rename(&write);
        waitFor([&] { return lists > before && latest[kChangedTile]->wordHebrew == word; });
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        awaitFuture(write);
    }
    subscription.cancel();
}

// The watch's own share: from the moment the write is committed on the worker.
void BM_CommitToWatcher(benchmark::State &state)
{
    Store &s = store();
    TileList latest;
    int lists = 0;
    Subscription subscription = s.watchTiles().listen([&](const TileList &list) {
        latest = list;
        ++lists;
    });
    waitFor([&] { return lists == 1; });

    for (auto _ : state) {
        const int before = lists;
        QFuture<void> write;
        auto committed = std::make_shared<Clock::time_point>();
        const QString word = s.rename(&write, committed);
        waitFor([&] { return lists > before && latest[kChangedTile]->wordHebrew == word; });
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - *committed).count());
        awaitFuture(write);
    }
    subscription.cancel();
}

void BM_RawQuery(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<Tile> rows = s.rawQuery();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(rows.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_Update(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        QFuture<void> write;
        const auto start = Clock::now();
        s.rename(&write);
        awaitFuture(write);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_UpdateThenRawQuery(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        QFuture<void> write;
        const auto start = Clock::now();
        s.rename(&write);
        awaitFuture(write);
        std::vector<Tile> rows = s.rawQuery();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(rows.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

#define KIVORU_WATCH_BENCH(name)                                                                                       \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)
KIVORU_WATCH_BENCH(BM_UpdateToWatcher);
KIVORU_WATCH_BENCH(BM_CommitToWatcher);
KIVORU_WATCH_BENCH(BM_RawQuery);
KIVORU_WATCH_BENCH(BM_Update);
KIVORU_WATCH_BENCH(BM_UpdateThenRawQuery);

// Keeps the median time of each benchmark for the ratios printed at the end.
// The watcher must hand out the new list with one new entity and the other 119 kept, or the
// timing measures the wrong thing.
bool watcherKeepsUnchangedEntities()
{
    Store &s = store();
    std::vector<TileList> lists;
    Subscription subscription = s.watchTiles().listen([&](const TileList &list) { lists.push_back(list); });
    waitFor([&] { return lists.size() == 1; });
    QFuture<void> write;
    const QString word = s.rename(&write);
    waitFor([&] { return lists.size() == 2; });
    awaitFuture(write);
    if (lists[0].size() != kTileCount || lists[1].size() != kTileCount || lists[1][kChangedTile]->wordHebrew != word)
        return false;
    int kept = 0;
    for (int i = 0; i < kTileCount; ++i)
        kept += lists[0][i] == lists[1][i] ? 1 : 0;
    return kept == kTileCount - 1 && s.rawQuery().size() == kTileCount;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    QCoreApplication app(argc, argv);
    if (!watcherKeepsUnchangedEntities()) {
        std::fprintf(stderr, "The watcher did not deliver the expected list\n");
        return 1;
    }

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    const auto median = [&](const char *name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const double watcher = median("BM_UpdateToWatcher");
    const double commitToWatcher = median("BM_CommitToWatcher");
    const double raw = median("BM_RawQuery");
    const double update = median("BM_Update");
    const double updateThenRaw = median("BM_UpdateThenRawQuery");
    if (watcher > 0 && raw > 0) {
        std::printf("\nBoard of %d tiles, one tile renamed; medians:\n", kTileCount);
        std::printf("  update to watcher      %9.1f us\n", watcher);
        std::printf("  commit to watcher      %9.1f us\n", commitToWatcher);
        std::printf("  raw query              %9.1f us\n", raw);
        std::printf("  update alone           %9.1f us\n", update);
        std::printf("  update then raw query  %9.1f us\n", updateThenRaw);
        std::printf("Ratio watcher / raw query: %.2fx (aim: within 2x)\n", watcher / raw);
        if (commitToWatcher > 0)
            std::printf("Ratio commit-to-watcher / raw query: %.2fx\n", commitToWatcher / raw);
        if (updateThenRaw > 0)
            std::printf("Ratio watcher / (update then raw query): %.2fx\n", watcher / updateThenRaw);
    }
    return 0;
}
