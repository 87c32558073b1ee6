/*
 * Drives the selection model with taps, selection-wide commands, deletes and resizes, and checks
 * the selection, the signals and the store. Most signals are written as words into one list, so
 * their order across different signals can be compared; the outcome of a store goes into a
 * separate flag. The overlay and the answer to a press elsewhere come with later events, so tests
 * process pending events before they look. Deletes and resizes that reach the store are waited for
 * through that flag.
 */
#include "presentation/board_edit/tile_selection_model.h"

#include "presentation/board_edit/tile_edit_store_fixture.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kivoru::test {
namespace {

// Three 1 x 1 tiles in a row of a 4 x 2 grid: a (0, 0), b (1, 0), c (2, 0).
std::vector<TileEntity> rowOfThree()
{
    return {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0),
            boardTile(QStringLiteral("c"), 2, 0)};
}

// The model points to the base class's container and is destroyed before it. Signals are connected
// before any grid is set, so the list also holds what the first tap causes.
class TileSelectionModelTest : public TileEditStoreTest {
protected:
    void SetUp() override
    {
        TileEditStoreTest::SetUp();
        QObject::connect(&model, &TileSelectionModel::multiSelectChanged,
                         [this](bool on) { calls.push_back(on ? "multi on" : "multi off"); });
        QObject::connect(&model, &TileSelectionModel::selectionCountChanged,
                         [this](int count) { calls.push_back("count " + std::to_string(count)); });
        // The signal carries no value, so the word comes from asking the model at the moment it
        // fires.
        QObject::connect(&model, &TileSelectionModel::overlayChanged,
                         [this] { calls.push_back(model.overlayShown() ? "overlay" : "no overlay"); });
        // Resize and delete report into the same flag and nothing resets it, so a test can wait
        // for one store operation; a second wait would return at once.
        QObject::connect(&model, &TileSelectionModel::resizeFinished, [this](bool stored) { finished = stored; });
        QObject::connect(&model, &TileSelectionModel::deleteFinished, [this](bool stored) { finished = stored; });
        QObject::connect(&model, &TileSelectionModel::resizeRefused, [this] { calls.push_back("refused"); });
        QObject::connect(&model, &TileSelectionModel::storeFailed, [this] { calls.push_back("failed"); });
    }

    // Puts the tiles in the database as well as in the model, as tests that delete or resize
    // through the store need both to agree.
    void useTiles(const std::vector<TileEntity> &tiles, int columns = 4, int rows = 2)
    {
        model.setGrid(storeTiles(tiles), columns, rows, QStringLiteral("b"));
    }

    // The selection now: "none", "single x" (with "+overlay" while shown) or "multi x,y".
    std::string state() const
    {
        // A single selection is looked at first and hides whatever the multi-selection holds, so
        // "single x" says nothing about the latter.
        if (const std::optional<QString> &single = model.selectedTileId())
            return "single " + single->toStdString() + (model.overlayShown() ? "+overlay" : "");
        if (model.multiSelection().empty())
            return "none";
        std::string ids;
        // Keeps the model's own order, so the expected strings also fix the order of the selected
        // tiles.
        for (const QString &id : model.multiSelection())
            ids += (ids.empty() ? "" : ",") + id.toStdString();
        return "multi " + ids;
    }

    // True once a store has ended, even if it failed; the test still has to look at the value.
    bool waitForStore()
    {
        return waitUntil([this] { return finished.has_value(); });
    }

    TileSelectionModel model{&container};
    std::vector<std::string> calls;
    // Empty until a store operation ends, then true if it was stored and false if it failed.
    std::optional<bool> finished;
};

// The steps build on one another: each starts from the selection the one before left, so they
// can't be reordered or run alone.
TEST_F(TileSelectionModelTest, TapsMoveThroughTheSelectionStatesAndTellTheScreenInOrder)
{
    useTiles(rowOfThree());
    struct Step {
        const char *name;
        std::function<void()> act;
        std::string state;
        std::vector<std::string> calls;
    };
    // The second tap turns the single a into the first member of a multi-selection, so b follows
    // it: a,b. Going down, the multi-selection b,c minus b does not stay a multi-selection of one:
    // the count drops to 0, the mode goes off and c becomes the single selection with its overlay.
    const Step steps[] = {
        {"tap a: single, overlay after the next frame",
         [&] { model.handleTileTap(QStringLiteral("a")); },
         "single a+overlay",
         {"overlay"}},
        {"tap b: multi with a first",
         [&] { model.handleTileTap(QStringLiteral("b")); },
         "multi a,b",
         {"no overlay", "multi on", "count 2"}},
        {"tap c: three", [&] { model.handleTileTap(QStringLiteral("c")); }, "multi a,b,c", {"count 3"}},
        {"untick a", [&] { model.handleTileTap(QStringLiteral("a")); }, "multi b,c", {"count 2"}},
        {"untick b: c stays singly selected",
         [&] { model.handleTileTap(QStringLiteral("b")); },
         "single c+overlay",
         {"count 0", "multi off", "overlay"}},
        {"tap c again: none", [&] { model.handleTileTap(QStringLiteral("c")); }, "none", {"no overlay"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Leaves just the signals of this step in the list.
        calls.clear();
        step.act();
        // The overlay is reported with a later event, so without this its word would land in the
        // next step's list.
        processPendingEvents();
        EXPECT_EQ(state(), step.state);
        EXPECT_EQ(calls, step.calls);
    }
}

TEST_F(TileSelectionModelTest, SelectionWideOperationsReportAsTheScreenExpects)
{
    struct Case {
        const char *name;
        std::vector<TileEntity> tiles;
        std::function<void()> act;
        std::string state;
        std::vector<std::string> calls;
        bool allSelected;
    };
    // Commands that start in the model report to the screen, while those that come from the
    // screen, exitMultiSelect() and setMultiSelectMode(false), change the selection silently.
    const Case cases[] = {
        {"select all in grid order",
         rowOfThree(),
         [&] {
             // c is tapped before a, yet the result must be a,b,c: select all takes the order of
             // the grid, not of the taps.
             model.handleTileTap(QStringLiteral("c"));
             model.handleTileTap(QStringLiteral("a"));
             calls.clear();
             model.selectAllTiles();
         },
         "multi a,b,c",
         {"count 3"},
         true},
        {"deselect all: count 0, then off",
         rowOfThree(),
         [&] {
             // No events run between the two taps, so the overlay due for a is still pending when
             // b starts the multi-selection. It must be dropped, as the expected signals have no
             // overlay.
             model.handleTileTap(QStringLiteral("a"));
             model.handleTileTap(QStringLiteral("b"));
             calls.clear();
             model.deselectAllTiles();
         },
         "none",
         {"count 0", "multi off"},
         false},
        {"leaving from the screen reports nothing",
         rowOfThree(),
         [&] {
             model.handleTileTap(QStringLiteral("a"));
             model.handleTileTap(QStringLiteral("b"));
             calls.clear();
             model.exitMultiSelect();
         },
         "none",
         {},
         false},
        {"the screen turning the mode off empties the selection",
         rowOfThree(),
         [&] {
             model.handleTileTap(QStringLiteral("a"));
             model.handleTileTap(QStringLiteral("b"));
             // Plays the screen's answer to "multi on", so the false below is a real switch from
             // on to off.
             model.setMultiSelectMode(true);
             calls.clear();
             model.setMultiSelectMode(false);
         },
         "none",
         {},
         false},
        {"select all of no tiles is not all selected",
         {},
         [&] {
             calls.clear();
             // With no tiles, none of them is unselected, but allSelected() must still be false;
             // the count is reported as 0 all the same.
             model.selectAllTiles();
         },
         "none",
         {"count 0"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves all cases, so the selection and mode of the case before are cleared,
        // and the events drained, before the new grid comes in.
        model.exitMultiSelect();
        model.setMultiSelectMode(false);
        processPendingEvents();
        // The tiles go to the model without being stored: nothing here touches the store, and
        // storing them would insert the ids a, b and c again for each case.
        model.setGrid(sharedTiles(c.tiles), 4, 2, QStringLiteral("b"));
        c.act();
        processPendingEvents();
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(model.allSelected(), c.allSelected);
    }
}

TEST_F(TileSelectionModelTest, APressElsewhereEndsASingleSelectionUnlessATileTookIt)
{
    useTiles(rowOfThree());
    model.handleTileTap(QStringLiteral("a"));
    processPendingEvents();
    ASSERT_EQ(state(), "single a+overlay");

    // The press lands on tile b: its tap comes before the next frame and starts multi-select.
    model.pressedElsewhere();
    // No events may run between the press and this tap. They would end the selection of a first,
    // and the tap would then select b alone instead of giving a,b.
    model.handleTileTap(QStringLiteral("b"));
    processPendingEvents();
    EXPECT_EQ(state(), "multi a,b");

    // Leaves nothing selected, so the next tap on a starts a single selection again.
    model.exitMultiSelect();
    model.handleTileTap(QStringLiteral("a"));
    processPendingEvents();
    model.pressedElsewhere();
    EXPECT_EQ(state(), "single a+overlay") << "decided only after the next frame";
    processPendingEvents();
    EXPECT_EQ(state(), "none");
}

TEST_F(TileSelectionModelTest, DeletingTheSelectionStoresItInSelectionOrderWithOneEntry)
{
    useTiles({boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0),
              boardTile(QStringLiteral("c"), 2, 0), boardTile(QStringLiteral("d"), 3, 0)});
    // Nothing is selected yet, so deleteFinished must not fire at all, not even with false.
    model.deleteSelectedTiles();
    processPendingEvents();
    EXPECT_FALSE(finished) << "an empty selection deletes nothing";

    model.handleTileTap(QStringLiteral("c"));
    model.handleTileTap(QStringLiteral("a"));
    model.handleTileTap(QStringLiteral("b"));
    // Drops the signals of the three taps, so the list shows what the delete itself reports.
    calls.clear();
    model.deleteSelectedTiles();
    ASSERT_TRUE(waitForStore());
    EXPECT_TRUE(*finished);
    const std::map<std::string, std::string> expected{
        {"a", "deleted"}, {"b", "deleted"}, {"c", "deleted"}, {"d", "3,0 1x1"}};
    EXPECT_EQ(stored(), expected);
    // Three tiles go into a single history entry, not one each.
    EXPECT_EQ(entries(), std::vector<std::string>{"deleteTiles"});
    // No "count 0" comes before it, unlike with deselectAllTiles().
    EXPECT_EQ(calls, std::vector<std::string>{"multi off"});
    EXPECT_EQ(state(), "none");
}

TEST_F(TileSelectionModelTest, AFailedDeleteStoresNothingAndKeepsTheSelection)
{
    useTiles(rowOfThree());
    model.handleTileTap(QStringLiteral("a"));
    model.handleTileTap(QStringLiteral("b"));
    model.handleTileTap(QStringLiteral("c"));
    // Set after the tiles are inserted and before the delete. A soft delete is an update of the
    // row, so the trigger stops it for c, and the changes to a and b must be taken back too.
    failWritesOf(QStringLiteral("c"));
    calls.clear();
    model.deleteSelectedTiles();
    ASSERT_TRUE(waitForStore());
    // A failed delete reports its end as well; without that the wait above would run out.
    EXPECT_FALSE(*finished);
    const std::map<std::string, std::string> untouched{{"a", "0,0 1x1"}, {"b", "1,0 1x1"}, {"c", "2,0 1x1"}};
    EXPECT_EQ(stored(), untouched);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
    // The multi-selection mode stays on too, as "multi off" is missing from the signals.
    EXPECT_EQ(state(), "multi a,b,c");
}

TEST_F(TileSelectionModelTest, AResizeMovesCoveredTilesAsideOrIsRefused)
{
    struct Case {
        const char *name;
        std::vector<TileEntity> tiles;
        int columns;
        int rows;
        int columnSpan;
        int rowSpan;
        std::map<std::string, std::string> stored;
        std::vector<std::string> entries;
        std::vector<std::string> calls;
    };
    // In the first case a grows to 2x1 and covers (1,0). Column by column, (0,0) is a, (0,1) is c,
    // (1,0) is a again and (1,1) is free, so b goes there; a search row by row would give (2,0).
    // In the second, a fills column 0 of the 2 x 3 grid, and b and c take 1,0 and 1,1 in that
    // order. In the third, a would need both cells of the board, which leaves none for b.
    const Case cases[] = {
        {"widen into a neighbour: it goes to the first free cell column by column",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0),
          boardTile(QStringLiteral("c"), 0, 1)},
         3,
         2,
         2,
         1,
         {{"a", "0,0 2x1"}, {"b", "1,1 1x1"}, {"c", "0,1 1x1"}},
         {"moveTiles"},
         {}},
        {"taller over two covered tiles keeps plan order",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 0, 1),
          boardTile(QStringLiteral("c"), 0, 2)},
         2,
         3,
         1,
         3,
         {{"a", "0,0 1x3"}, {"b", "1,0 1x1"}, {"c", "1,1 1x1"}},
         {"moveTiles"},
         {}},
        {"a full board refuses and stores nothing",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0)},
         2,
         1,
         2,
         1,
         {{"a", "0,0 1x1"}, {"b", "1,0 1x1"}},
         {},
         {"refused"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDirectory folder;
        ProviderContainer fresh;
        await(fresh.read(boardDaoProvider)->insertBoard(boardRecord({.id = QStringLiteral("b")})));
        for (const TileEntity &tile : c.tiles)
            await(fresh.read(tileDaoProvider)->insertTile(TileEntityMapper::toCompanion(tile)));
        TileSelectionModel resizing(&fresh);
        std::vector<std::string> seen;
        std::optional<bool> done;
        // storeFailed is not connected here; a failed store would show in the places and entries
        // instead.
        QObject::connect(&resizing, &TileSelectionModel::resizeRefused, [&] { seen.push_back("refused"); });
        QObject::connect(&resizing, &TileSelectionModel::resizeFinished, [&](bool stored) { done = stored; });
        const std::vector<TileEntityPtr> tiles = sharedTiles(c.tiles);
        resizing.setGrid(tiles, c.columns, c.rows, QStringLiteral("b"));
        // Resizes the first tile, so every case lists the tile to resize first.
        resizing.commitResize(tiles.front(), c.columnSpan, c.rowSpan);
        // A refusal stores nothing, so there is no finished store to wait for; the events are run
        // in case something is written after all.
        if (c.entries.empty())
            processPendingEvents();
        else
            ASSERT_TRUE(waitUntil([&] { return done.has_value(); }));

        const sqlite::ResultSet rows =
            await(fresh.read(databaseProvider)
                      ->select(QStringLiteral(
                          "SELECT id, grid_column, grid_row, grid_column_span, grid_row_span, deleted_at FROM tiles")));
        std::map<std::string, std::string> places;
        for (std::size_t i = 0; i < rows.size(); ++i)
            places[rows.row(i).columnText(0).toStdString()] = placeOf(rows.row(i));
        EXPECT_EQ(places, c.stored);
        const sqlite::ResultSet history =
            await(fresh.read(databaseProvider)->select(QStringLiteral("SELECT action_type FROM undo_entries")));
        std::vector<std::string> types;
        for (std::size_t i = 0; i < history.size(); ++i)
            types.push_back(history.row(i).columnText(0).toStdString());
        EXPECT_EQ(types, c.entries);
        EXPECT_EQ(seen, c.calls);
    }
}

TEST_F(TileSelectionModelTest, AFailedResizeStoresNeitherTheTileNorTheOneItMoved)
{
    const std::vector<TileEntity> tiles{boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0)};
    useTiles(tiles, 3, 2);
    // There is room on this 3 x 2 grid: a covers (1,0) and b could go to (0,1). The resize is
    // therefore not refused but gets as far as storing, where the update of b aborts.
    failWritesOf(QStringLiteral("b"));
    // Passes an equal copy of the tile, not the object the model's grid holds.
    model.commitResize(sharedTiles(tiles).front(), 2, 1);
    ASSERT_TRUE(waitForStore());
    EXPECT_FALSE(*finished);
    const std::map<std::string, std::string> untouched{{"a", "0,0 1x1"}, {"b", "1,0 1x1"}};
    EXPECT_EQ(stored(), untouched);
    EXPECT_TRUE(entries().empty());
    // "failed" and not "refused": the two tell a store error from a lack of room.
    EXPECT_EQ(calls, std::vector<std::string>{"failed"});
}

} // namespace
} // namespace kivoru::test
