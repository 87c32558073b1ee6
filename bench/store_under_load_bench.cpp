// The store while it is busy, in one run:
//
//   screen read, idle          a board screen's read (the board row, then its 120 tiles, through
//                              the data access) on a store with nothing queued
//   screen read behind sync    the same read issued right after 200 one-board sync transactions
//                              (a board and its 30 tiles each) were queued; timed from the read's
//                              start to its result. Aim: within 2x of the idle read.
//   commit to watcher          a tile renamed; from the commit on the worker to the new list at a
//                              screen-like watcher of the board's tiles
//   raw read                   the board's tile SELECT sent to the read lane and awaited: what
//                              the watcher's share is compared with. Aim: within 1.5x.
//   reorder 120 tiles          every tile of the board takes a new place through the tile
//                              repository's batch update; timed until the watcher has the new
//                              list. The number of lists the watcher received is printed (aim: one).

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/database/unit_of_work.h"
#include "data/database/watch_query.h"
#include "data/models/tile_mapper.h"
#include "data/models/watch_entities.h"
#include "data/repositories/tile_repository_impl.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace kivoru;

// Used for seeding, for the row check in screenRead and for the mirror step in the reorder
// benchmark, so these stay in step when the number changes.
constexpr int kTileCount = 120;
// One queueSync call writes 200 boards and, with 30 tiles each, 6,000 tiles.
constexpr int kSyncBoards = 200;
constexpr int kSyncTiles = 30;
const QString kBoardId = QStringLiteral("board-main");

using Clock = std::chrono::steady_clock;
using TileList = std::vector<TileEntityPtr>;

// Blocks the caller until the coroutine has finished. The lambda captures nothing and takes the
// task as a parameter, which lives in the coroutine frame; a capture would be lost with the
// temporary lambda at the first suspension. The flag sits on this stack frame, so the wait must
// not end before it is set.
void runTask(QCoro::Task<> task)
{
    bool done = false;
    auto wrapper = [](QCoro::Task<> inner, bool &finished) -> QCoro::Task<> {
        co_await std::move(inner);
        finished = true;
    }(std::move(task), done);
    waitFor([&] { return done; });
}

// A fixed instant, so the seeded rows carry the same times in every run.
const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800);

BoardsCompanion boardRecord(const QString &id)
{
    return BoardsCompanion::insert(
        {.id = id, .name = QStringLiteral("Board"), .createdAt = created, .updatedAt = created});
}

// The sort order is not among the required columns, so it travels in the second companion.
TilesCompanion tileRecord(const QString &id, const QString &boardId, int sortOrder)
{
    TilesCompanion others{.sortOrder = std::int64_t{sortOrder}};
    return TilesCompanion::insert({.id = id,
                                   .boardId = boardId,
                                   .wordHebrew = QStringLiteral("מילה %1").arg(sortOrder),
                                   .wordCategory = QStringLiteral("noun"),
                                   .createdAt = created,
                                   .updatedAt = created},
                                  others);
}

// Members are destroyed in reverse order: the repository and the DAOs go before the database they
// refer to, and the directory with the database file goes last.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<TileDao> tiles;
    std::unique_ptr<BoardDao> boards;
    std::unique_ptr<TileRepositoryImpl> tileRepository;
    // Number of the current queueSync call. It becomes part of the board names, so a repeated
    // upsert of the same ids still changes the board rows.
    int round = 0;

    Store()
    {
        db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        tiles = std::make_shared<TileDao>(*db);
        boards = std::make_unique<BoardDao>(*db);
        tileRepository = std::make_unique<TileRepositoryImpl>(tiles);
        // The board and its tiles go in as one unit of work, and awaiting it means that no
        // benchmark sees a half-filled store.
        awaitFuture(unitOfWork(*db, [](UnitOfWork &work) {
            work.boards.insert(boardRecord(kBoardId));
            // Tile i starts at place i, so tile-60 is at index 60 of the sorted list.
            // BM_CommitToWatcher relies on this.
            for (int i = 0; i < kTileCount; ++i)
                work.tiles.insert(tileRecord(QStringLiteral("tile-%1").arg(i), kBoardId, i));
        }));
    }

    // What a board screen reads when it opens.
    void screenRead()
    {
        // The board row is awaited before the tile query is issued, so behind a sync the read has
        // to get through twice.
        const std::optional<Board> board = awaitFuture(boards->getBoardById(kBoardId));
        const std::vector<Tile> rows = awaitFuture(tiles->getTilesForBoard(kBoardId));
        // A short or missing result ends the process, since its time would mean nothing. The
        // synced tiles belong to other boards, so the count stays at 120.
        if (!board || rows.size() != kTileCount)
            std::abort();
    }

    // 200 one-board sync transactions, queued and not awaited.
    std::vector<QFuture<void>> queueSync()
    {
        ++round;
        std::vector<QFuture<void>> writes;
        writes.reserve(kSyncBoards);
        for (int b = 0; b < kSyncBoards; ++b) {
            const QString boardId = QStringLiteral("synced-%1").arg(b);
            // A local copy, because the transaction may run after this function has returned;
            // naming the member in the lambda would read it through the store at that later
            // moment.
            const int r = round;
            writes.push_back(unitOfWork(*db, [boardId, r](UnitOfWork &work) {
                BoardsCompanion board = boardRecord(boardId);
                board.name = QStringLiteral("Synced %1").arg(r);
                work.boards.upsert(board);
                // Kept in a local so that it lives until the last tile of this board is written.
                const auto keyed = work.session.keyWrites(QStringLiteral("tiles"), {boardId});
                // The ids repeat in each round, for example synced-7-t3, so from the second round
                // on the upserts rewrite rows and the tables stop growing.
                for (int t = 0; t < kSyncTiles; ++t)
                    work.session.execute(upsertCommand(
                        work.tiles.table(), tileRecord(boardId + QStringLiteral("-t%1").arg(t), boardId, t)));
            }));
        }
        // The caller has to await these futures, or the remaining writes run into its next
        // measurement.
        return writes;
    }

    Stream<TileList> watchTiles()
    {
        return watchEntities(
            tiles->watchTilesForBoard(kBoardId), [](const Tile &row) { return row.id; }, &TileMapper::toEntity);
    }
};

// A screen-like listener of the board's tiles, holding the list it got last.
struct Watcher {
    // Declared before the subscription, so the list and the counter are already initialised when
    // the listener can first be called.
    TileList latest;
    int lists = 0;
    Subscription subscription;

    // The listener captures this object's address, so a Watcher has to stay where it was built.
    explicit Watcher(Store &s)
        : subscription(s.watchTiles().listen([this](const TileList &list) {
              latest = list;
              ++lists;
          }))
    {
        // The first list is the board as it stands. Waiting for it here keeps it out of the counts
        // the benchmarks take later.
        waitFor([this] { return lists == 1; });
    }
    // Ends the delivery while the fields the listener writes to still exist.
    ~Watcher() { subscription.cancel(); }
};

// Built on the first call and shared by all benchmarks here, so changes one of them makes to the
// tiles are seen by the next.
Store &store()
{
    static Store instance;
    return instance;
}

void BM_ScreenReadIdle(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        const auto start = Clock::now();
        s.screenRead();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_ScreenReadBehindSync(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        // The transactions are queued before the clock starts, so the cost of queueing is not part
        // of the read's time.
        std::vector<QFuture<void>> writes = s.queueSync();
        const auto start = Clock::now();
        s.screenRead();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Empties the queue outside the measured span, so that each iteration starts with exactly
        // 200 new transactions.
        for (auto &write : writes)
            awaitFuture(write);
    }
}

void BM_CommitToWatcher(benchmark::State &state)
{
    Store &s = store();
    Watcher watcher(s);
    // References, so the wait below sees the values the listener writes, not a snapshot.
    const TileList &latest = watcher.latest;
    const int &lists = watcher.lists;
    int word = 0;
    for (auto _ : state) {
        const int before = lists;
        // The text differs from the one before it, so the wait cannot be met by the old list. The
        // counter restarts with each run of this function, but "word 1" then follows "word 50".
        const QString text = QStringLiteral("word %1").arg(++word);
        // Shared with the lambda, which fills it while the write runs.
        auto committed = std::make_shared<Clock::time_point>();
        QFuture<void> write = s.db->run([text, committed](DatabaseSession &session) {
            session.execute(QStringLiteral("UPDATE tiles SET word_hebrew = ? WHERE id = 'tile-60'"), {text});
            *committed = Clock::now();
        });
        // Both conditions are needed: a new list must have come, and it must hold this text. Index
        // 60 is tile-60 only while the board is in its seeded order.
        waitFor([&] { return lists > before && latest[60]->wordHebrew == text; });
        const auto end = Clock::now();
        // The end time is already taken, so this wait costs nothing in the result. It also
        // guarantees that the commit time is written before it is read below.
        awaitFuture(write);
        state.SetIterationTime(std::chrono::duration<double>(end - *committed).count());
    }
}

void BM_RawRead(benchmark::State &state)
{
    Store &s = store();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<Tile> rows = awaitFuture(s.tiles->getTilesForBoard(kBoardId));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Keeps the compiler from treating the rows as unused.
        benchmark::DoNotOptimize(rows.data());
    }
}

// The most lists seen for one reorder over all iterations and repetitions; -1 until the benchmark
// has run.
int reorderLists = -1;

void BM_ReorderTiles(benchmark::State &state)
{
    Store &s = store();
    Watcher watcher(s);
    const TileList &latest = watcher.latest;
    const int &lists = watcher.lists;
    // Own copies, because the sort orders are changed here and carried from one iteration to the
    // next.
    std::vector<TileEntity> board;
    for (const TileEntityPtr &tile : latest)
        board.push_back(*tile);
    for (auto _ : state) {
        QString first;
        for (TileEntity &tile : board) {
            // Mirrors the order: 0 becomes 119, 60 becomes 59. As 119 is odd, no tile keeps its
            // place, and a second pass restores the first order.
            tile.sortOrder = kTileCount - 1 - tile.sortOrder;
            if (tile.sortOrder == 0)
                first = tile.id;
        }
        // Read before the update is issued, so a list that arrives while the update is still being
        // awaited counts too.
        const int before = lists;
        const auto start = Clock::now();
        runTask(s.tileRepository->updateTiles(board));
        waitFor([&] { return lists > before && latest.front()->id == first; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Anything else the watcher would receive for this reorder comes before the next write's notice.
        awaitFuture(s.tiles->getMaxSortOrder(kBoardId));
        // Delivers what is already posted to this thread, so that a second list for the same
        // reorder would be counted.
        QCoreApplication::processEvents();
        reorderLists = std::max(reorderLists, lists - before);
    }
}

// Only the times passed to SetIterationTime count. The iteration number is fixed, so the library
// does not choose its own.
#define KIVORU_LOAD_BENCH(name, iterations)                                                                            \
    BENCHMARK(name)                                                                                                    \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMicrosecond)                                                                                \
        ->Iterations(iterations)                                                                                       \
        ->Repetitions(7)                                                                                               \
        ->ReportAggregatesOnly(true)
KIVORU_LOAD_BENCH(BM_ScreenReadIdle, 50);
// With 7 repetitions, 3 iterations already queue 4,200 transactions.
KIVORU_LOAD_BENCH(BM_ScreenReadBehindSync, 3);
KIVORU_LOAD_BENCH(BM_CommitToWatcher, 50);
KIVORU_LOAD_BENCH(BM_RawRead, 50);
// Keep this number even: each iteration mirrors the board, so 10 of them leave tile-60 back at
// index 60, where BM_CommitToWatcher waits for it. After an odd number that wait would not end.
KIVORU_LOAD_BENCH(BM_ReorderTiles, 10);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application and the store exist, so times are handled in the same zone on
    // every machine.
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    QCoreApplication app(argc, argv);
    // Seeds the store now, once the application object exists and before the first benchmark.
    store();

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    // Gives -1 for a benchmark that did not run, for example when a filter left it out; the checks
    // below then skip its lines.
    const auto median = [&](const char *name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const double idle = median("BM_ScreenReadIdle");
    const double behindSync = median("BM_ScreenReadBehindSync");
    const double commitToWatcher = median("BM_CommitToWatcher");
    const double raw = median("BM_RawRead");
    const double reorder = median("BM_ReorderTiles");
    std::printf("\nStore under load; medians:\n");
    if (idle > 0 && behindSync > 0)
        std::printf("  screen read, idle            %9.1f us\n"
                    "  screen read behind %d syncs %9.1f us   ratio %.2fx (aim: within 2x)\n",
                    idle, kSyncBoards, behindSync, behindSync / idle);
    if (commitToWatcher > 0 && raw > 0)
        std::printf("  commit to watcher            %9.1f us\n"
                    "  raw read                     %9.1f us   ratio %.2fx (aim: within 1.5x)\n",
                    commitToWatcher, raw, commitToWatcher / raw);
    if (reorder > 0)
        std::printf("  reorder %d tiles            %9.1f us   lists delivered per reorder: %d (aim: one)\n", kTileCount,
                    reorder, reorderLists);
    return 0;
}
