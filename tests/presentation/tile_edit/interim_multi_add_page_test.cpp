// The interim multi-add page's result: one tile per written word in the board's free cells,
// handed back over the router when the person adds, nothing when they cancel.
#include "presentation/tile_edit/interim_multi_add_page.h"

#include "presentation/router/router.h"
#include "support/event_loop.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace kivoru {
namespace {

using PlacedWord = std::tuple<QString, int, int>; // word, column, row

// Only what affects placing and numbering varies here: position, width, sort number and whether
// the tile belongs to the dynamic row.
TileEntityPtr shownTile(const QString &id, int column, int row, int sortOrder, int columnSpan = 1,
                        bool dynamicRow = false)
{
    return std::make_shared<const TileEntity>(TileEntity{.id = id,
                                                         .boardId = QStringLiteral("b1"),
                                                         .isDynamicRow = dynamicRow,
                                                         .gridColumn = column,
                                                         .gridRow = row,
                                                         .gridColumnSpan = columnSpan,
                                                         .sortOrder = sortOrder});
}

// In reading order, row by row, the free cells as (column, row) are (2,0), (0,1) and (1,1). "wide"
// covers (0,0) and (1,0), "corner" covers (2,1), and "band" stands at (1,1) without blocking it.
// Only two columns are visible, yet (2,0) is used: the whole grid counts, not the part on show.
TEST(InterimMultiAddResultTest, WordsTakeTheFreeCellsInReadingOrder)
{
    // A 3 x 2 grid: the top row's first two cells and the last cell of the second row are taken;
    // the dynamic-row tile takes no cell and its number does not count.
    const MultiAddRequest request{.boardId = QStringLiteral("b1"),
                                  .gridColumns = 3,
                                  .gridRows = 2,
                                  .visibleColumns = 2,
                                  .tiles = {shownTile(QStringLiteral("wide"), 0, 0, 4, 2),
                                            shownTile(QStringLiteral("corner"), 2, 1, 7),
                                            shownTile(QStringLiteral("band"), 1, 1, 20, 1, true)}};
    // Five words meet three free cells in the second case, so a, b and c are placed and d and e
    // are dropped.
    const struct {
        const char *name;
        QString text;
        std::vector<PlacedWord> placed;
    } cases[] = {
        {"blank lines skipped, words trimmed", QStringLiteral("  cup \n\n \t\nmilk"), {{"cup", 2, 0}, {"milk", 0, 1}}},
        {"words beyond the free cells dropped",
         QStringLiteral("a\nb\nc\nd\ne"),
         {{"a", 2, 0}, {"b", 0, 1}, {"c", 1, 1}}},
        {"nothing written", QStringLiteral("\n  \n"), {}},
    };
    // The time is passed in, so createdAt can be compared exactly.
    const DateTime now = DateTime::now();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MultiAddResult result = interimMultiAddResult(request, c.text, now);
        std::vector<PlacedWord> placed;
        std::set<QString> ids;
        for (std::size_t i = 0; i < result.tiles.size(); ++i) {
            const TileEntity &tile = result.tiles[i];
            placed.emplace_back(tile.wordHebrew, tile.gridColumn, tile.gridRow);
            ids.insert(tile.id);
            EXPECT_EQ(tile.boardId, QStringLiteral("b1"));
            EXPECT_EQ(tile.wordCategory, WordCategory::noun);
            EXPECT_EQ(tile.gridColumnSpan, 1);
            EXPECT_EQ(tile.gridRowSpan, 1);
            // The highest counted number is 7, from "corner"; the 20 of "band" is left out. So
            // "cup" gets 8 and "milk" gets 9.
            EXPECT_EQ(tile.sortOrder, 8 + static_cast<int>(i)) << "after the highest of the board's own tiles";
            EXPECT_EQ(tile.createdAt, now);
            EXPECT_FALSE(tile.isDynamicRow);
        }
        EXPECT_EQ(placed, c.placed);
        // A set drops duplicates, so equal sizes mean that no two tiles share an id. An empty id
        // shared by nobody would still pass, hence the next check.
        EXPECT_EQ(ids.size(), placed.size()) << "a new id each";
        EXPECT_EQ(ids.count(QString()), 0u);
        EXPECT_TRUE(result.deleteTileIds.empty());
        // The grid is not enlarged to make room, even when words are left over.
        EXPECT_FALSE(result.resizes());
    }
}

// `done` is kept apart from the result because a cancelled page also ends with an empty result.
// Without it, waiting for the end could not tell cancelled from still open.
struct MultiAddOutcome {
    bool done = false;
    std::optional<MultiAddResult> result;
};

// Both parameters are taken by value, so they live in the coroutine's own frame while it is
// suspended. `done` is set last: whoever sees it true can already read the result.
QCoro::Task<> collectMultiAdd(QCoro::Task<std::optional<MultiAddResult>> task, std::shared_ptr<MultiAddOutcome> outcome)
{
    outcome->result = co_await std::move(task);
    outcome->done = true;
}

TEST(InterimMultiAddPageTest, AddHandsBackTheWrittenWordsAndCancelNothing)
{
    const struct {
        const char *name;
        bool add;
        std::vector<QString> words; // none when nothing is handed back
    } cases[] = {
        {"add", true, {"cup", "milk"}},
        {"cancel", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RouterConfig config;
        // A bare widget at "/" plays the editor that the multi-add page is opened from and returns
        // to.
        config.routes = {{.path = QStringLiteral("/"), .builder = [](const RouteState &) { return new QWidget; }}};
        Router router(config);
        router.go(QStringLiteral("/"));
        QWidget *editor = router.currentPage();
        // One row of four free cells has room for both words, so nothing is dropped for want of
        // space.
        const MultiAddRequest request{
            .boardId = QStringLiteral("b1"), .gridColumns = 4, .gridRows = 1, .visibleColumns = 4};
        auto outcome = std::make_shared<MultiAddOutcome>();
        // A QCoro task starts running at once, up to its first suspension, so the page is already
        // the router's current one on the next line.
        QCoro::Task<> collecting = collectMultiAdd(interimMultiAddOpener()(editor, request), outcome);
        auto *page = qobject_cast<InterimMultiAddPage *>(router.currentPage());
        ASSERT_NE(page, nullptr);
        page->wordsField()->setPlainText(QStringLiteral("cup\n\nmilk"));
        QTest::mouseClick(c.add ? page->addButton() : page->cancelButton(), Qt::LeftButton);
        // The answer comes back through the router and the waiting coroutine, so events have to
        // run before it can be read.
        ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(router.currentPage(), editor);
        // This has to stop the test on a mismatch, since the loop over the tiles below reads the
        // result without asking again.
        ASSERT_EQ(outcome->result.has_value(), c.add);
        if (!c.add)
            continue;
        std::vector<QString> words;
        for (const TileEntity &tile : outcome->result->tiles)
            words.push_back(tile.wordHebrew);
        EXPECT_EQ(words, c.words);
    }
}

} // namespace
} // namespace kivoru
