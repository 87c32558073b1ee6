/*
 * Plays the whole trip of a tile edit: a start call opens a fake editor page, the test closes that
 * page with a result, and the outcome is read back. The page is a coroutine that records its
 * request and then waits on a Completion, so a test decides when the result comes in. Handling
 * goes on after the close, which is why tests wait for resultHandled before they look at the
 * store. Grid results are checked against stored tiles, history entries and signals, band results
 * against the dynamic row provider with the store staying empty.
 */
#include "presentation/board_edit/tile_edit_round_trip.h"

#include "platform/completion.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/board_edit/tile_edit_store_fixture.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kivoru::test {
namespace {

// The tile editor page as the tests play it: it keeps the requests and closes when told.
struct FakeEditPage {
    std::vector<TileEditRequest> requests;
    // Copies have to share one state: the page waits on a copy while close() completes the
    // instance it took from here.
    Completion closed;
    // Set by close() and read by the page once released; an empty value means the user left
    // without saving.
    std::optional<TileEditResult> result;

    // Closes the open page; the next page waits anew.
    void close(std::optional<TileEditResult> with)
    {
        // The result must be in place before complete(), because the released page reads it from
        // here.
        result = std::move(with);
        // The fresh Completion goes in before the old one completes. A page opened in response to
        // the close would otherwise wait on a finished one and return at once with the old result.
        Completion open = std::exchange(closed, Completion());
        open.complete();
    }
};

// The page is passed by value so that the suspended coroutine keeps it alive, even when the round
// trip that opened it is already gone.
QCoro::Task<std::optional<TileEditResult>> fakeEditPageRun(std::shared_ptr<FakeEditPage> page, TileEditRequest request)
{
    page->requests.push_back(std::move(request));
    // A copy of its own ties this run to the Completion it opened with; close() replaces the
    // member while the run is waiting.
    Completion closed = page->closed;
    co_await closed;
    std::optional<TileEditResult> result = page->result;
    co_return result;
}

TileEditOpener fakeEditOpener(const std::shared_ptr<FakeEditPage> &page)
{
    // The lambda is no coroutine itself. It hands the captured page on as an argument, so the
    // coroutine does not depend on the lambda's captures living as long as the wait.
    return [page](TileEditRequest request) { return fakeEditPageRun(page, std::move(request)); };
}

// Works on a copy, so the tile a test passes in keeps its old word and can still serve as the
// state before the edit.
TileEntity withWord(TileEntity tile, const QString &word)
{
    tile.wordHebrew = word;
    return tile;
}

TileEntity withSpans(TileEntity tile, int columnSpan, int rowSpan)
{
    tile.gridColumnSpan = columnSpan;
    tile.gridRowSpan = rowSpan;
    return tile;
}

// Adds a round trip with a fake page to the store of board "b". Destruction runs backwards, so the
// round trip goes before the page and before the base class's container it points to.
class TileEditRoundTripTest : public TileEditStoreTest {
protected:
    void SetUp() override
    {
        TileEditStoreTest::SetUp();
        trip.setOpener(fakeEditOpener(page));
        QObject::connect(&trip, &TileEditRoundTrip::resultHandled, [this] { ++handled; });
        QObject::connect(&trip, &TileEditRoundTrip::noRoomForSize, [this] { signals_.push_back("no room"); });
        QObject::connect(&trip, &TileEditRoundTrip::storeFailed, [this] { signals_.push_back("failed"); });
    }

    // Stores the tiles and gives the same ones to the round trip, so the grid and the database
    // start out equal.
    void useGrid(const std::vector<TileEntity> &tiles, int columns, int rows)
    {
        trip.setContext(
            {.boardId = QStringLiteral("b"), .gridTiles = storeTiles(tiles), .gridColumns = columns, .gridRows = rows});
    }

    // Gives the very pointer the context holds, which lets a test check that the request carries
    // the grid's own tile; null for an unknown id.
    TileEntityPtr gridTile(const QString &id) const
    {
        for (const TileEntityPtr &tile : trip.context().gridTiles)
            if (tile->id == id)
                return tile;
        return nullptr;
    }

    // Closes the open page with the result and waits until the grid has dealt with it.
    bool closeWith(std::optional<TileEditResult> result)
    {
        // Counted before the close, since the result may be handled inside close() itself; a count
        // taken afterwards would then wait for a second result.
        const int before = handled;
        page->close(std::move(result));
        return waitUntil([&] { return handled > before; });
    }

    std::shared_ptr<FakeEditPage> page = std::make_shared<FakeEditPage>();
    TileEditRoundTrip trip{&container};
    int handled = 0;
    // The underscore matters: Qt defines the plain word as a macro unless its keywords are
    // switched off.
    std::vector<std::string> signals_;
};

// Gives each case a data folder and container of its own, so no tile or history entry of one case
// can show up in the next.
TEST_F(TileEditRoundTripTest, EachEditorResultIsStoredWithItsEntry)
{
    const TileEntity a = boardTile(QStringLiteral("a"), 0, 0);
    const TileEntity b = boardTile(QStringLiteral("b"), 1, 0);
    const TileEntity fresh = boardTile(QStringLiteral("new"), 2, 1);
    struct Case {
        const char *name;
        std::vector<TileEntity> tiles;
        int columns;
        int rows;
        // Opens the page the way the grid would.
        std::function<bool(TileEditRoundTrip &)> open;
        std::optional<TileEditResult> result;
        std::map<std::string, std::string> stored;
        std::vector<std::string> entries;
        std::vector<std::string> signals_;
        QString wordOfA;
    };
    // Growing a to 2x1 on the 3 x 2 grid covers (1,0), where b stands. Searched column by column,
    // (0,0) belongs to a and (0,1) is free, so b lands on 0,1 and the entry is a move. On the 2 x
    // 1 board no cell is left for b: a stays 1x1, yet its new word is stored as a plain update
    // along with the "no room" signal.
    const Case cases[] = {
        {"left without saving",
         {a, b},
         3,
         2,
         [&](TileEditRoundTrip &t) { return t.startEdit(gridTile(QStringLiteral("a"))); },
         std::nullopt,
         {{"a", "0,0 1x1"}, {"b", "1,0 1x1"}},
         {},
         {},
         QStringLiteral("w-a")},
        {"a new tile at a plus cell",
         {a},
         3,
         2,
         [&](TileEditRoundTrip &t) { return t.startCreate(2, 1); },
         TileEditSaved{fresh},
         {{"a", "0,0 1x1"}, {"new", "2,1 1x1"}},
         {"createTile"},
         {},
         QStringLiteral("w-a")},
        {"only the word changed",
         {a, b},
         3,
         2,
         [&](TileEditRoundTrip &t) { return t.startEdit(gridTile(QStringLiteral("a"))); },
         TileEditSaved{withWord(a, QStringLiteral("changed"))},
         {{"a", "0,0 1x1"}, {"b", "1,0 1x1"}},
         {"updateTile"},
         {},
         QStringLiteral("changed")},
        {"1x1 to 2x1 beside a neighbour moves it aside",
         {a, b},
         3,
         2,
         [&](TileEditRoundTrip &t) { return t.startEdit(gridTile(QStringLiteral("a"))); },
         TileEditSaved{withSpans(a, 2, 1)},
         {{"a", "0,0 2x1"}, {"b", "0,1 1x1"}},
         {"moveTiles"},
         {},
         QStringLiteral("w-a")},
        {"the same on a full board keeps the old size",
         {a, b},
         2,
         1,
         [&](TileEditRoundTrip &t) { return t.startEdit(gridTile(QStringLiteral("a"))); },
         TileEditSaved{withSpans(withWord(a, QStringLiteral("changed")), 2, 1)},
         {{"a", "0,0 1x1"}, {"b", "1,0 1x1"}},
         {"updateTile"},
         {"no room"},
         QStringLiteral("changed")},
        {"deleted from the editor",
         {a, b},
         3,
         2,
         [&](TileEditRoundTrip &t) { return t.startEdit(gridTile(QStringLiteral("a"))); },
         TileEditDeleted{QStringLiteral("a")},
         {{"a", "deleted"}, {"b", "1,0 1x1"}},
         {"deleteTile"},
         {},
         QStringLiteral("w-a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDirectory folder;
        // Hides the tile of the same name from here on; the cases hold their copy of it already.
        // Declared after the folder, the container is also destroyed before it.
        ProviderContainer fresh;
        await(fresh.read(boardDaoProvider)->insertBoard(boardRecord({.id = QStringLiteral("b")})));
        for (const TileEntity &tile : c.tiles)
            await(fresh.read(tileDaoProvider)->insertTile(TileEntityMapper::toCompanion(tile)));
        auto onePage = std::make_shared<FakeEditPage>();
        TileEditRoundTrip round(&fresh);
        round.setOpener(fakeEditOpener(onePage));
        round.setContext({.boardId = QStringLiteral("b"),
                          .gridTiles = sharedTiles(c.tiles),
                          .gridColumns = c.columns,
                          .gridRows = c.rows});
        // The cases find their tile through gridTile(), which looks in the fixture's round trip.
        // It gets the same context for that lookup and opens no page in this test.
        trip.setContext(round.context());
        int done = 0;
        std::vector<std::string> seen;
        QObject::connect(&round, &TileEditRoundTrip::resultHandled, [&] { ++done; });
        QObject::connect(&round, &TileEditRoundTrip::noRoomForSize, [&] { seen.push_back("no room"); });
        QObject::connect(&round, &TileEditRoundTrip::storeFailed, [&] { seen.push_back("failed"); });

        ASSERT_TRUE(c.open(round));
        // Lets the opening run as far as the page's recorded request before the test looks at it.
        processPendingEvents();
        ASSERT_EQ(onePage->requests.size(), 1u);
        EXPECT_TRUE(round.editorOpen());
        onePage->close(c.result);
        ASSERT_TRUE(waitUntil([&] { return done == 1; }));
        EXPECT_FALSE(round.editorOpen());

        const std::shared_ptr<AppDatabase> db = fresh.read(databaseProvider);
        // The column order is what placeOf() expects: place and spans in columns 1 to 4,
        // deleted_at in column 5.
        const sqlite::ResultSet rows = await(db->select(QStringLiteral(
            "SELECT id, grid_column, grid_row, grid_column_span, grid_row_span, deleted_at FROM tiles")));
        std::map<std::string, std::string> places;
        for (std::size_t i = 0; i < rows.size(); ++i)
            places[rows.row(i).columnText(0).toStdString()] = placeOf(rows.row(i));
        EXPECT_EQ(places, c.stored);
        // No ORDER BY is needed, as a case expects one entry at most.
        const sqlite::ResultSet history = await(db->select(QStringLiteral("SELECT action_type FROM undo_entries")));
        std::vector<std::string> types;
        for (std::size_t i = 0; i < history.size(); ++i)
            types.push_back(history.row(i).columnText(0).toStdString());
        EXPECT_EQ(types, c.entries);
        EXPECT_EQ(seen, c.signals_);
        // Works for the deleted case too: a soft delete keeps the row, and with it the word.
        EXPECT_EQ(
            await(db->select(QStringLiteral("SELECT word_hebrew FROM tiles WHERE id = 'a'"))).row(0).columnText(0),
            c.wordOfA);
    }
}

TEST_F(TileEditRoundTripTest, TheEditorGetsTheRequestAndOnlyOnePageOpensAtATime)
{
    useGrid({boardTile(QStringLiteral("a"), 1, 1, 2, 1)}, 4, 3);
    ASSERT_TRUE(trip.startEdit(gridTile(QStringLiteral("a"))));
    // Both are refused while the first page waits, whether for the grid or the band; the single
    // request below shows that no second page was opened.
    EXPECT_FALSE(trip.startCreate(0, 0));
    EXPECT_FALSE(trip.startCreateDynamic(0));
    processPendingEvents();
    ASSERT_EQ(page->requests.size(), 1u);
    const TileEditRequest &request = page->requests.front();
    // Compares pointers, so an equal copy of the tile would not pass.
    EXPECT_EQ(request.tile, gridTile(QStringLiteral("a")));
    EXPECT_EQ(request.gridColumn, 1);
    EXPECT_EQ(request.gridRow, 1);
    EXPECT_EQ(request.gridColumns, 4);
    EXPECT_EQ(request.gridRows, 3);
    ASSERT_TRUE(closeWith(std::nullopt));
    EXPECT_TRUE(trip.startCreate(0, 0)) << "a new page once the first has returned";
}

// The round trip is destroyed while its page is open. The container lives on, so a result that was
// still handled would reach the database and be seen there.
TEST_F(TileEditRoundTripTest, AResultArrivingAfterTheGridWentIsDropped)
{
    useGrid({boardTile(QStringLiteral("a"), 0, 0)}, 3, 2);
    auto gone = std::make_unique<TileEditRoundTrip>(&container);
    gone->setOpener(fakeEditOpener(page));
    gone->setContext(trip.context());
    ASSERT_TRUE(gone->startEdit(gridTile(QStringLiteral("a"))));
    gone.reset();
    page->close(TileEditSaved{withWord(boardTile(QStringLiteral("a"), 0, 0), QStringLiteral("late"))});
    // With the round trip gone there is no signal to wait for; two rounds of events give a late
    // store the chance to happen.
    processPendingEvents();
    processPendingEvents();
    EXPECT_EQ(storedWord(QStringLiteral("a")), QStringLiteral("w-a"));
    EXPECT_TRUE(entries().empty());
}

TEST_F(TileEditRoundTripTest, AFailedStoreOfAnEditStoresNeitherTheTileNorItsNeighbour)
{
    const TileEntity a = boardTile(QStringLiteral("a"), 0, 0);
    useGrid({a, boardTile(QStringLiteral("b"), 1, 0)}, 3, 2);
    // The trigger fires on updates, so it hits b when the wider a pushes it from 1,0. The change
    // to a belongs to the same edit and has to be undone with it.
    failWritesOf(QStringLiteral("b"));
    ASSERT_TRUE(trip.startEdit(gridTile(QStringLiteral("a"))));
    // resultHandled has to come after a failed store as well, or this wait would run out.
    ASSERT_TRUE(closeWith(TileEditSaved{withSpans(withWord(a, QStringLiteral("changed")), 2, 1)}));
    const std::map<std::string, std::string> untouched{{"a", "0,0 1x1"}, {"b", "1,0 1x1"}};
    EXPECT_EQ(stored(), untouched);
    EXPECT_EQ(storedWord(QStringLiteral("a")), QStringLiteral("w-a"));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(signals_, std::vector<std::string>{"failed"});
}

// The band's tiles as ids in band order with their columns: "x@0 y@1".
std::string bandOf(ProviderContainer &container)
{
    std::string text;
    // A tile without the isDynamicRow flag gets a trailing "!", so a lost flag breaks the
    // comparison. The new tile n relies on this, as boardTile() does not set the flag.
    for (const TileEntityPtr &tile : container.read(dynamicRowProvider).tiles)
        text += (text.empty() ? "" : " ") + tile->id.toStdString() + "@" + std::to_string(tile->gridColumn) +
                (tile->isDynamicRow ? "" : "!");
    return text;
}

TEST_F(TileEditRoundTripTest, BandResultsChangeOnlyTheDynamicRow)
{
    // Makes a new object on every call, so a tile passed to the round trip is not the one in the
    // band and has to be matched by its id.
    auto bandTile = [](const char *id, int column) {
        TileEntity tile = boardTile(QString::fromLatin1(id), column, 0);
        tile.isDynamicRow = true;
        return std::make_shared<const TileEntity>(tile);
    };
    struct Case {
        const char *name;
        std::vector<TileEntityPtr> band;
        std::function<void(TileEditRoundTrip &)> act;
        std::string after;
    };
    // The new tile comes back at column 4, row 3, but the band is filled without gaps, so after
    // x@0 and y@1 it gets column 2. Dropping x at 5 is cut to the last column, 2, and exchanges it
    // with z: z y x. Taking x out and inserting it at the end would give y z x instead.
    const Case cases[] = {
        {"a new band tile from the slot of column 4 takes column 2",
         {bandTile("x", 0), bandTile("y", 1)},
         [&](TileEditRoundTrip &t) {
             // A failed ASSERT in a lambda leaves just the lambda; the checks after act() still
             // run.
             ASSERT_TRUE(t.startCreateDynamic(4));
             processPendingEvents();
             EXPECT_EQ(page->requests.back().gridColumn, 4);
             // The band is one row high for the editor, though the context's grid has two rows.
             EXPECT_EQ(page->requests.back().gridRows, 1);
             ASSERT_TRUE(closeWith(TileEditSaved{boardTile(QStringLiteral("n"), 4, 3, 2, 2)}));
         },
         "x@0 y@1 n@2"},
        {"a band tile edited in place",
         {bandTile("x", 0), bandTile("y", 1)},
         [&](TileEditRoundTrip &t) {
             ASSERT_TRUE(t.startEditDynamic(bandTile("y", 1)));
             ASSERT_TRUE(closeWith(TileEditSaved{withWord(*bandTile("y", 1), QStringLiteral("z"))}));
             // bandOf() does not show words, so the edited one is checked here.
             EXPECT_EQ(container.read(dynamicRowProvider).tiles.back()->wordHebrew, QStringLiteral("z"));
         },
         "x@0 y@1"},
        {"a band tile deleted closes the gap",
         {bandTile("x", 0), bandTile("y", 1), bandTile("z", 2)},
         [&](TileEditRoundTrip &t) {
             ASSERT_TRUE(t.startEditDynamic(bandTile("x", 0)));
             ASSERT_TRUE(closeWith(TileEditDeleted{QStringLiteral("x")}));
         },
         "y@0 z@1"},
        {"the first tile dropped beyond the last swaps with the last",
         {bandTile("x", 0), bandTile("y", 1), bandTile("z", 2)},
         [&](TileEditRoundTrip &t) { t.reorderDynamicTile(bandTile("x", 0), 5); },
         "z@0 y@1 x@2"},
        {"a tile no longer in the band is not reordered",
         {bandTile("x", 0), bandTile("y", 1)},
         [&](TileEditRoundTrip &t) { t.reorderDynamicTile(bandTile("gone", 0), 1); },
         "x@0 y@1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The container and round trip serve all cases, so the band left by the case before is
        // replaced, in the provider and in the context alike.
        container.read(dynamicRowProvider.notifier())->setTiles(c.band, 2);
        trip.setContext({.boardId = QStringLiteral("b"), .bandTiles = c.band, .gridColumns = 8, .gridRows = 2});
        c.act(trip);
        // Read without processing events first, so a reorder has to take effect before its call
        // returns.
        EXPECT_EQ(bandOf(container), c.after);
        // This test puts no tile in the store, so a single row here would come from the round
        // trip.
        EXPECT_TRUE(stored().empty()) << "nothing is stored";
        EXPECT_TRUE(entries().empty());
    }
}

} // namespace
} // namespace kivoru::test
