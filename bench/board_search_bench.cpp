// One keystroke of the home's board search over 500 boards holding 30,000 tiles: the search of a
// text not looked up before (the board list already current, the names matched, one tile-word
// query on the store's read lane, both groups ordered), against the raw LIKE query of the tile
// words alone over the same store, in the same run. Both are awaited on the interface thread
// through the event loop, as the home awaits them.

#include "data/database/unit_of_work.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "data/providers/database_providers.h"
#include "presentation/home/home_providers.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kivoru;

// Times the provider behind the home's search against a plain SQL query for tile words, with no
// widgets involved. searchStore builds one database and one container on its first call and gives
// both benchmarks the same ones. The raw benchmark reads through the database, while the other
// asks the container for the provider's future and drives it with awaitTask. Both take the texts
// in turn from the same list. main drops the subscription and the container while the application
// still exists.
constexpr int kSearchBoardCount = 500;
constexpr int kSearchTilesPerBoard = 60;

const char *const kSearchWords[] = {"apple",     "banana", "cherry",  "dog",   "elephant", "family", "garden", "house",
                                    "ice cream", "juice",  "kitchen", "lemon", "music",    "night",  "orange", "pencil",
                                    "queen",     "river",  "school",  "table", "umbrella", "violin", "water",  "yellow",
                                    "Mom",       "Dad",    "Park",    "TV",    "בית",      "מים",    "תפוח",   "כלב",
                                    "אמא",       "גן",     "ספר",     "שולחן"};
constexpr int kSearchWordCount = sizeof(kSearchWords) / sizeof(kSearchWords[0]);
// The texts typed, one per keystroke in turn.
const char *const kSearchTexts[] = {"ap", "ban", "scho", "wat", "mus", "ora", "מי", "ספ", "pa", "בי"};
constexpr int kSearchTextCount = sizeof(kSearchTexts) / sizeof(kSearchTexts[0]);

// The container's database override holds its own share of `db`, so the database stays open as
// long as either needs it. `dir` comes first and is therefore removed last, after the store file
// in it is no longer used.
struct SearchBenchStore {
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AppDatabase> db;
    ProviderSubscription boards;
};

// Fills the store on the first call only and returns the same object afterwards. main calls it
// before the benchmarks run, so the inserts are not measured.
SearchBenchStore &searchStore()
{
    static SearchBenchStore store = [] {
        SearchBenchStore made;
        made.db = std::make_shared<AppDatabase>(
            DatabaseConnection::atPath(made.dir.filePath(QStringLiteral("kivoru.sqlite"))));
        awaitFuture(unitOfWork(*made.db, [](UnitOfWork &work) {
            for (int b = 0; b < kSearchBoardCount; ++b) {
                const QString boardId = QStringLiteral("board-%1").arg(b, 3, 10, QLatin1Char('0'));
                const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800 + b);
                // Words repeat after 36 boards, but the number keeps the names distinct: board 40
                // takes word 4 and is called "elephant 40".
                BoardEntity board{
                    .id = boardId,
                    .name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kSearchWords[b % kSearchWordCount])).arg(b),
                    .createdAt = created,
                    .updatedAt = created};
                board.isFolder = b % 50 == 0;
                work.boards.insert(BoardEntityMapper::toCompanion(board));
                for (int t = 0; t < kSearchTilesPerBoard; ++t) {
                    // 13 shares no factor with the 36 words, so the 60 tiles of a board cover
                    // every word at least once. Board 2, tile 5 gives 79 % 36 = 7, "house 5". As
                    // each typed text occurs in some word, each query has matches in all 500
                    // boards.
                    const int word = (b * 7 + t * 13) % kSearchWordCount;
                    work.tiles.insert(TileEntityMapper::toCompanion(TileEntity{
                        .id = QStringLiteral("%1-t%2").arg(boardId).arg(t),
                        .boardId = boardId,
                        .wordHebrew = QStringLiteral("%1 %2").arg(QString::fromUtf8(kSearchWords[word])).arg(t),
                        .gridColumn = t % 10,
                        .gridRow = t / 10,
                        .createdAt = created,
                        .updatedAt = created}));
                }
            }
        }));
        // Captured by value below: `made` is local to this lambda, so the override must not refer
        // to it.
        std::shared_ptr<AppDatabase> db = made.db;
        made.container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseProvider.overrideWith([db](Ref &) { return db; }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>()),
        });
        // Kept in the store, not in a local, because the board list should stay listened to for
        // the whole run; the callback itself has nothing to do.
        made.boards = made.container->listen(allBoardsProvider, [](const auto &, const auto &) {});
        // Without this wait, the first measured search would include loading the 500 boards.
        waitFor([&made] { return made.container->read(allBoardsProvider).hasValue(); });
        return made;
    }();
    return store;
}

// Runs the event loop until the task ends, then returns its result or rethrows its exception in
// the caller. The optional spares T a default constructor. It has to be called on the thread whose
// event loop resumes the task, and it blocks its caller while other events are still handled.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    // The lambda captures nothing and receives everything as parameters, since those live in the
    // coroutine's frame while captures would live in the lambda object, which is gone after this
    // statement. The references point at the locals above, so the function must not return before
    // the coroutine has finished.
    auto runner = [](QCoro::Task<T> inner, std::optional<T> &out, std::exception_ptr &error,
                     bool &finished) -> QCoro::Task<> {
        try {
            out.emplace(co_await std::move(inner));
        } catch (...) {
            // Stored instead of thrown on, because an exception left inside the runner's own task
            // would not reach the caller.
            error = std::current_exception();
        }
        // Set last on both paths, so whoever sees it true finds either the value or the failure in
        // place.
        finished = true;
    }(std::move(task), value, failure, done);
    waitFor([&done] { return done; });
    if (failure)
        std::rethrow_exception(failure);
    // With no failure recorded, emplace has run and the optional holds a value.
    return std::move(*value);
}

void BM_RawTileWordLike(benchmark::State &state)
{
    SearchBenchStore &store = searchStore();
    int turn = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const QString pattern =
            QLatin1Char('%') + QString::fromUtf8(kSearchTexts[turn++ % kSearchTextCount]) + QLatin1Char('%');
        // The pattern is copied into the closure, which runs on the store's read lane. It is bound
        // as a parameter, so Hebrew and Latin texts go through the same statement.
        const sqlite::ResultSet rows = awaitFuture(store.db->read([pattern](DatabaseSession &session) {
            return session.select(
                QStringLiteral("SELECT DISTINCT board_id FROM tiles WHERE deleted_at IS NULL AND word_hebrew LIKE ?"),
                {pattern});
        }));
        found += rows.size();
    }
    benchmark::DoNotOptimize(found);
}

// There are only ten texts, so they soon come round again. Dropping the kept result with the timer
// paused makes each turn a full search instead of a lookup of the earlier answer.
void BM_BoardSearchKeystroke(benchmark::State &state)
{
    SearchBenchStore &store = searchStore();
    int turn = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const QString text = QString::fromUtf8(kSearchTexts[turn++ % kSearchTextCount]);
        state.PauseTiming();
        // A text typed for the first time: its kept result, if any, is dropped.
        store.container->invalidate(boardSearchResultsByQueryProvider(text));
        state.ResumeTiming();
        // Asking for the future after the invalidation starts a new search; the measured time runs
        // until awaitTask has its result.
        found += awaitTask(store.container->read(boardSearchResultsByQueryProvider(text).future())).size();
    }
    benchmark::DoNotOptimize(found);
}

// Real time: the query runs on the store's worker, while the measuring thread waits.
BENCHMARK(BM_RawTileWordLike)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BoardSearchKeystroke)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    searchStore();

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    // If either median is absent, no summary is printed, which also keeps the ratio from using a
    // missing value.
    const auto raw = reporter.medians.find("BM_RawTileWordLike");
    const auto search = reporter.medians.find("BM_BoardSearchKeystroke");
    if (raw != reporter.medians.end() && search != reporter.medians.end()) {
        std::printf("\nSearch over %d boards and %d tiles, median per keystroke: raw LIKE %.0f us, search %.0f us\n",
                    kSearchBoardCount, kSearchBoardCount * kSearchTilesPerBoard, raw->second, search->second);
        std::printf("Ratio search / raw: %.2fx (aim: within 1.5x)\n", search->second / raw->second);
    }
    // The store is a static that outlives `app`, so these are released by hand: first the
    // subscription, then the container it listens to.
    searchStore().boards = {};
    searchStore().container.reset();
    return 0;
}
