// One keystroke in the target board picker's search over 500 boards holding 30,000 tiles: from
// the key event that makes a two-letter search of a text not looked up before to the list
// repainted with what it found (the names matched, the board search's tile-word query, the
// sections built and painted), against the tile-word query alone over the same store, in the
// same run; with the ratio of the two.

#include "data/database/unit_of_work.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "data/providers/database_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/sync_providers.h"
#include "presentation/home/home_providers.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/board_picker_dialog.h"

#include "bench_page.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace kivoru;

// Measures typing in a live BoardPickerDialog against the bare SQL query for tile words. Both
// benchmarks share one PickerBenchPage, which fills a store file, points the providers at it and
// opens the dialog. A keystroke travels through the search field and the search provider to the
// list, while tileWordQuery reads the same database directly. Before each keystroke, with the
// timer paused, the field is set back to one letter and the kept result of the full text is
// dropped.
constexpr int kPickerBoardCount = 500;
constexpr int kPickerTilesPerBoard = 60;

const char *const kPickerWords[] = {"apple", "banana",  "cherry", "dog",    "elephant", "family", "garden", "house",
                                    "juice", "kitchen", "lemon",  "music",  "night",    "orange", "pencil", "queen",
                                    "river", "school",  "table",  "violin", "water",    "yellow", "Mom",    "Park",
                                    "בית",   "מים",     "תפוח",   "כלב",    "אמא",      "גן",     "ספר",    "שולחן"};
// Follows from the array, so words can be added without touching the loops. It is used as a
// divisor, so the array must not be empty.
constexpr int kPickerWordCount = sizeof(kPickerWords) / sizeof(kPickerWords[0]);
// The first letter is in the field; the keystroke types the second.
const char *const kPickerTexts[] = {"ap", "ba", "sc", "wa", "mu", "or", "מי", "ספ", "pa", "בי"};
constexpr int kPickerTextCount = sizeof(kPickerTexts) / sizeof(kPickerTexts[0]);

// Members are destroyed in reverse order: the window with the picker it owns, then the
// subscription, the container, the database and the directory. Each relies on something declared
// above it, so the order of declaration matters.
struct PickerBenchPage {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription allBoards;
    QWidget window;
    BoardPickerDialog *picker = nullptr;

    PickerBenchPage()
    {
        db = std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        awaitFuture(unitOfWork(*db, [](UnitOfWork &work) {
            for (int b = 0; b < kPickerBoardCount; ++b) {
                // Padded to three digits, so 1 becomes board-001. The picker is opened for that
                // id, which has to stay among those made here.
                const QString boardId = QStringLiteral("board-%1").arg(b, 3, 10, QLatin1Char('0'));
                const DateTime created = DateTime::fromSecondsSinceEpoch(1'714'546'800 + b);
                BoardEntity board{
                    .id = boardId,
                    .name = QStringLiteral("%1 %2").arg(QString::fromUtf8(kPickerWords[b % kPickerWordCount])).arg(b),
                    .createdAt = created,
                    .updatedAt = created};
                // Gives ten folders (0, 50 up to 450) and, on the next line, twenty templates (3,
                // 28 up to 478). Multiples of 50 leave 0 when divided by 25, so no board is both.
                board.isFolder = b % 50 == 0;
                board.isTemplate = b % 25 == 3;
                work.boards.insert(BoardEntityMapper::toCompanion(board));
                for (int t = 0; t < kPickerTilesPerBoard; ++t) {
                    // 13 shares no factor with the 32 words, so the first 32 tiles of a board take
                    // each word once and the other 28 repeat some. Board 2, tile 5 gives 79 % 32 =
                    // 15, "queen 5". Another word count could leave boards without some words and
                    // change how many rows a search finds.
                    const int word = (b * 7 + t * 13) % kPickerWordCount;
                    work.tiles.insert(TileEntityMapper::toCompanion(TileEntity{
                        .id = QStringLiteral("%1-t%2").arg(boardId).arg(t),
                        .boardId = boardId,
                        .wordHebrew = QStringLiteral("%1 %2").arg(QString::fromUtf8(kPickerWords[word])).arg(t),
                        .gridColumn = t % 10,
                        .gridRow = t / 10,
                        .createdAt = created,
                        .updatedAt = created}));
                }
            }
        }));
        // The override captures this copy, so it shares ownership of the database and does not
        // depend on the page object.
        std::shared_ptr<AppDatabase> database = db;
        // Signed out and offline: no patients or controllers to ask the backend for.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseProvider.overrideWith([database](Ref &) { return database; }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>()),
            patientsProvider.overrideWithValue(std::vector<Patient>{}),
            controllersProvider.overrideWithValue(std::vector<Controller>{}),
        });
        // The callback has nothing to do; holding the subscription keeps the board list listened
        // to between searches.
        allBoards = container->listen(allBoardsProvider, [](const auto &, const auto &) {});
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        window.resize(720, 760);
        picker = new BoardPickerDialog(*container, {.boardId = QStringLiteral("board-001")}, &window);
        picker->setGeometry(120, 40, 480, 680);
        window.show();
        // Loading is waited out here, or the first measured keystroke would also pay for reading
        // the boards and filling the list.
        waitFor([this] {
            return container->read(allBoardsProvider).hasValue() && container->read(userBoardsProvider).hasValue() &&
                   !picker->list()->boardNames().isEmpty();
        });
    }

    // The list shows what the search of `text` found.
    bool listShows(const QString &text) const
    {
        return picker->searchField()->text() == text &&
               container->read(boardSearchResultsByQueryProvider(text)).hasValue();
    }
};

void keystrokeToRepaintedList(benchmark::State &state)
{
    PickerBenchPage &page = BenchPage<PickerBenchPage>::get();
    QLineEdit *field = page.picker->searchField();
    int turn = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        const QString text = QString::fromUtf8(kPickerTexts[turn++ % kPickerTextCount]);
        state.PauseTiming();
        // A text typed for the first time: its kept result, if any, is dropped.
        field->setText(text.left(1));
        page.container->invalidate(boardSearchResultsByQueryProvider(text));
        // Gives the work set off by the one-letter text and the invalidation a turn now, outside
        // the measured time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // setText left the cursor at the end, so the letter lands after the first one: "a" becomes
        // "ap". The field inserts the event's text, so one key code serves Latin and Hebrew
        // letters.
        sendKeystroke(field, Qt::Key_unknown, text.right(1));
        waitFor([&page, &text] { return page.listShows(text); });
        // repaint() draws at once, whereas update() would only queue a paint that the measurement
        // could miss.
        page.picker->list()->repaint();
        listed += static_cast<std::size_t>(page.picker->list()->boardNames().size());
    }
    benchmark::DoNotOptimize(listed);
}

// The pattern, "%ap%" for "ap", starts with a wildcard, so an ordinary index on the words could
// not narrow the search. LIKE ignores case for ASCII letters by default, which is how "pa" finds
// "Park".
void tileWordQuery(benchmark::State &state)
{
    PickerBenchPage &page = BenchPage<PickerBenchPage>::get();
    int turn = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const QString pattern =
            QLatin1Char('%') + QString::fromUtf8(kPickerTexts[turn++ % kPickerTextCount]) + QLatin1Char('%');
        const sqlite::ResultSet rows = awaitFuture(page.db->read([pattern](DatabaseSession &session) {
            return session.select(
                QStringLiteral("SELECT DISTINCT board_id FROM tiles WHERE deleted_at IS NULL AND word_hebrew LIKE ?"),
                {pattern});
        }));
        found += rows.size();
    }
    benchmark::DoNotOptimize(found);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Makes the page now, so that filling the store does not fall into the first benchmark's run.
    BenchPage<PickerBenchPage>::get();
    // Real time is needed because the measuring thread waits for the database, and its own
    // processor time would leave that work out.
    registerMillisecondBenchmark("keystroke_to_repainted_list", keystrokeToRepaintedList)->UseRealTime();
    registerMillisecondBenchmark("tile_word_query", tileWordQuery)->UseRealTime();
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "keystroke_to_repainted_list", "tile_word_query",
                     "keystroke to repainted list / tile-word query (aim: within 2x)");
    // The page sits in a function-local static, which would otherwise be destroyed after main has
    // returned, when the application its widgets need is gone.
    BenchPage<PickerBenchPage>::release();
    return 0;
}
