/*
 * Drives a real grid widget with mouse and touch events and checks what it shows and which signals
 * it sends. A test delivers a board, presses on a cell, advances the hand-driven clock past the
 * hold delay, moves and releases. The fixture's vectors collect the signals along the way, and
 * loops over cases clear the ones they check, because the grid and its recorders are mostly
 * reused. The grid goes on showing a drop when the old board is delivered again, so tests that
 * need the stored places back have to ask for them.
 */
#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/edit_grid_selection_taps.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/board_edit/tile_selection_overlay.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/widgets/grid_tiles.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace kivoru {

namespace {

using namespace std::chrono_literals;
using test::gridTile;
using test::processPendingEvents;

// Copies of the two lists a move request carries, since the signal hands them over by reference.
// They hold just the tiles that changed place, not the whole board.
struct RecordedMove {
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
};

// Reduces tiles to id, column and row, so that a comparison ignores their other fields.
std::vector<std::tuple<QString, int, int>> cellsOf(const std::vector<TileEntity> &tiles)
{
    std::vector<std::tuple<QString, int, int>> cells;
    for (const TileEntity &tile : tiles)
        cells.emplace_back(tile.id, tile.gridColumn, tile.gridRow);
    return cells;
}

using Cells = std::vector<std::tuple<QString, int, int>>;

// A 4 x 3 board: "a" at (0, 0), "b" at (1, 0), "c" at (2, 1).
EditTileGridInputs dragBoard()
{
    return {.tiles = {gridTile("a", "apple", {0, 0}), gridTile("b", "ball", {1, 0}), gridTile("c", "cup", {2, 1})},
            .gridColumns = 4,
            .gridRows = 3,
            .visibleColumns = 4,
            .boardId = QStringLiteral("board")};
}

class EditGridDragWidgetTest : public ::testing::Test {
protected:
    // Also called from a test body to start again with a new grid. The connections have no context
    // object, so they end with the grid that sends the signals, and the recorders run directly
    // during the emit: the vectors are filled by the time the triggering event returns.
    void SetUp() override
    {
        grid = std::make_unique<EditTileGrid>();
        grid->resize(1000, 616);
        QObject::connect(
            grid.get(), &EditTileGrid::moveRequested,
            [this](const QString &, const std::vector<TileEntity> &before, const std::vector<TileEntity> &after) {
                moves.push_back({before, after});
            });
        QObject::connect(grid.get(), &EditTileGrid::multiSelectChanged,
                         [this](bool on) { multiSelectReports.push_back(on); });
        QObject::connect(grid.get(), &EditTileGrid::firstCellLayoutRequested,
                         [this](const QString &, const std::vector<TileEntity> &tiles) { laidOut.push_back(tiles); });
        QObject::connect(grid.get(), &EditTileGrid::undoRequested, [this] { swipes.push_back("undo"); });
        QObject::connect(grid.get(), &EditTileGrid::redoRequested, [this] { swipes.push_back("redo"); });
    }

    // Can be called again on a visible grid, where it acts as a new delivery of the board. The
    // event rounds let posted layout and resize work finish before a test asks for cell
    // rectangles.
    void show(EditTileGridInputs inputs)
    {
        grid->setInputs(std::move(inputs));
        grid->show();
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
    }

    QPointF centreOf(int column, int row) const { return grid->cellRectInWidget(column, row).center(); }

    // `buttons` is the state after the event, which is why a release passes none. The point is in
    // grid coordinates and is mapped to the canvas, which receives the event directly.
    void mouse(QEvent::Type type, const QPointF &pointInGrid, Qt::MouseButtons buttons)
    {
        EditGridCanvas *canvas = grid->canvas();
        const QPointF local = canvas->mapFrom(grid.get(), pointInGrid);
        QMouseEvent event(type, local, canvas->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(canvas, &event);
    }
    void press(const QPointF &at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(const QPointF &at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(const QPointF &at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    // Press, hold for the drag delay, move in `steps` and release.
    void drag(const QPointF &from, const QPointF &to, int steps = 4)
    {
        press(from);
        clock.advance(100ms);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * (double(i) / steps));
        release(to);
    }

    // Declared before the grid and therefore destroyed after it, so the clock is still there while
    // the grid is torn down.
    test::ManualUiClock clock;
    std::unique_ptr<EditTileGrid> grid;
    std::vector<RecordedMove> moves;
    std::vector<bool> multiSelectReports;
    std::vector<std::vector<TileEntity>> laidOut;
    std::vector<const char *> swipes;
};

TEST_F(EditGridDragWidgetTest, AHeldPressBecomesADragAfterTheDelayAndEightPixelsOfTravelIsStillATap)
{
    show(dragBoard());
    for (const auto &[magnified, delay] : {std::pair{false, 100ms}, std::pair{true, 150ms}}) {
        SCOPED_TRACE(magnified ? "magnified" : "plain");
        EditTileGridInputs inputs = dragBoard();
        inputs.magnified = magnified;
        show(inputs);
        const QPointF at = centreOf(0, 0);
        press(at);
        // One millisecond short of the delay and then exactly on it: this pins the limit to 100
        // ms, or 150 ms when magnified.
        clock.advance(delay - 1ms);
        EXPECT_FALSE(grid->dragState());
        clock.advance(1ms);
        ASSERT_TRUE(grid->dragState());
        EXPECT_EQ(grid->dragState()->tile->id, QStringLiteral("a"));
        release(at);
        EXPECT_FALSE(grid->dragState());
    }
    // Goes back to the plain grid, since the last pass left it magnified and the 100 ms holds
    // below would then be too short.
    show(dragBoard());
    const struct {
        double travel;
        bool tap;
    } cases[] = {{8.0, true}, {8.1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.travel);
        // Without this the selection from an earlier tap would still be there and hide a missing
        // one.
        grid->clearSelections();
        const QPointF at = centreOf(0, 0);
        press(at);
        clock.advance(100ms);
        // The travel comes in two halves. With 8.1 pixels each half is 4.05, below the limit by
        // itself, so the case passes only if the way is counted from the press and not per move.
        moveTo(at + QPointF(c.travel / 2, 0));
        moveTo(at + QPointF(c.travel, 0));
        release(at + QPointF(c.travel, 0));
        // A tap selects the tile.
        EXPECT_EQ(grid->selectedTileId(), c.tap ? std::optional(QStringLiteral("a")) : std::nullopt);
        EXPECT_TRUE(moves.empty()) << "over its own cell nothing is stored";
        EXPECT_FALSE(grid->dragState());
    }
}

TEST_F(EditGridDragWidgetTest, DroppingOnAnotherTileSwapsThemShowsThemAtOnceAndLandsFromTheReleasePoint)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        moves.clear();
        grid->setLayoutDirection(direction);
        show(dragBoard());
        // Slightly off the centre, so that the tile is let go away from its final place and has
        // some way to glide.
        const QPointF to = centreOf(1, 0) + QPointF(3, 2);
        press(centreOf(0, 0));
        clock.advance(100ms);
        moveTo(to);
        // While hovering: the dragged tile in its planned cell, the covered one where it goes.
        const std::vector<DropOutline> outlines = grid->dropPreviewsNow();
        ASSERT_EQ(outlines.size(), 2u);
        EXPECT_EQ(outlines[0].kind, DropOutlineKind::group);
        EXPECT_EQ(outlines[1].kind, DropOutlineKind::displaced);
        EXPECT_TRUE(grid->canvas()->dragPaint().lifted.contains(QStringLiteral("a")));
        release(to);

        ASSERT_EQ(moves.size(), 1u);
        // "c" is in neither list because the swap does not touch it.
        EXPECT_EQ(cellsOf(moves[0].before), (Cells{{"a", 0, 0}, {"b", 1, 0}}));
        EXPECT_EQ(cellsOf(moves[0].after), (Cells{{"a", 1, 0}, {"b", 0, 0}}));
        // The swap is visible as soon as the release returns, before any new board is delivered.
        EXPECT_EQ(grid->gridTiles()[0]->gridColumn, 1);
        EXPECT_EQ(grid->gridTiles()[1]->gridColumn, 0);
        // The dropped tile starts where it was let go (scaled around the pointer) and glides in.
        const std::optional<QRectF> landing = grid->canvas()->shownRect(QStringLiteral("a"));
        ASSERT_TRUE(landing);
        // shownRect is in canvas coordinates, so the release point has to be mapped before the two
        // are compared.
        const QPointF canvasTo = grid->canvas()->mapFrom(grid.get(), to);
        EXPECT_TRUE(landing->contains(canvasTo));
        // Wider than a cell: the landing begins at the enlarged size of the lifted tile and
        // shrinks on the way.
        EXPECT_GT(landing->width(), grid->layoutNow().cellWidth);
        EXPECT_TRUE(grid->canvas()->isGliding(QStringLiteral("a")));
        clock.advance(250ms);
        // After 250 ms the glide is over and the tile has exactly its cell's rectangle, with
        // nothing left floating.
        EXPECT_EQ(*grid->canvas()->shownRect(QStringLiteral("a")), grid->layoutNow().cellRect(1, 0));
        EXPECT_TRUE(grid->canvas()->dragPaint().floating.empty());

        // The old tiles delivered again (nothing stored yet) keep showing the drop ...
        show(dragBoard());
        EXPECT_EQ(grid->gridTiles()[0]->gridColumn, 1);
        // ... until the store fails: the stored places show again.
        grid->showStoredPlaces();
        EXPECT_EQ(grid->gridTiles()[0]->gridColumn, 0);
        EXPECT_EQ(grid->gridTiles()[1]->gridColumn, 1);
    }
}

TEST_F(EditGridDragWidgetTest, AGroupDragKeepsTheMultiSelectionAndASingleDragEndsIt)
{
    const struct {
        const char *name;
        std::vector<QString> selected;
        Cells after;
        bool selectionKept;
    } cases[] = {
        {"the dragged tile is selected: the group moves", {"a", "b"}, {{"a", 0, 1}, {"b", 1, 1}}, true},
        {"the dragged tile is not selected: it moves alone", {"b", "c"}, {{"a", 0, 1}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        moves.clear();
        multiSelectReports.clear();
        EditTileGridInputs inputs = dragBoard();
        inputs.multiSelectMode = true;
        show(inputs);
        // The first case leaves "a" shown at (0, 1), and delivering the same board does not undo
        // that. Without this call the second case would press on the wrong cell.
        grid->showStoredPlaces();
        test::selectTilesByTaps(*grid, c.selected);
        // Drops the reports caused by the selecting taps, so that the final check sees those of
        // the drag alone.
        multiSelectReports.clear();
        // In multi-select mode unselected tiles count here too: in the second case "a" is not
        // selected, yet lifting it is expected to take one mark away.
        const std::size_t marksBefore = grid->selectionMarks()->marks().size();
        press(centreOf(0, 0));
        clock.advance(100ms);
        moveTo(centreOf(0, 1));
        ASSERT_TRUE(grid->dragState());
        // The lifted tiles' cells carry no selection mark while they are dragged.
        EXPECT_EQ(grid->selectionMarks()->marks().size(), marksBefore - grid->dragState()->groupIds.size());
        release(centreOf(0, 1));
        EXPECT_EQ(grid->selectionMarks()->marks().size(), c.selectionKept ? marksBefore : 0u);
        ASSERT_EQ(moves.size(), 1u);
        // The group lands on (0, 1) and (1, 1), beside "c" at (2, 1), so no tile has to make room
        // and "c" is not listed.
        EXPECT_EQ(cellsOf(moves[0].after), c.after);
        EXPECT_EQ(grid->multiSelection().empty(), !c.selectionKept);
        // A drag that ends the multi-selection reports false exactly once; one that keeps it
        // reports nothing.
        EXPECT_EQ(multiSelectReports, c.selectionKept ? std::vector<bool>{} : std::vector<bool>{false});
    }
}

TEST_F(EditGridDragWidgetTest, ARefusedDropStoresNothingAndTheTilesStay)
{
    // Every cell taken: the 2x2 tile under the target has nowhere to go.
    show({.tiles = {gridTile("wide", "w", {0, 0, 2, 1}), gridTile("big", "b", {2, 0, 2, 2}), gridTile("x", "x", {0, 1}),
                    gridTile("y", "y", {1, 1})},
          .gridColumns = 4,
          .gridRows = 2,
          .visibleColumns = 4});
    press(centreOf(0, 0));
    clock.advance(100ms);
    moveTo(centreOf(2, 0));
    const std::vector<DropOutline> outlines = grid->dropPreviewsNow();
    // A refused drop has one outline, for the dragged tile. "big" gets none, although it lies
    // under the target.
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].kind, DropOutlineKind::refused);
    release(centreOf(2, 0));
    // The release ends the drag without a move request, and both tiles keep the columns they
    // started in.
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(grid->gridTiles()[0]->gridColumn, 0);
    EXPECT_EQ(grid->gridTiles()[1]->gridColumn, 2);
}

TEST_F(EditGridDragWidgetTest, TilesAllInTheFirstCellAreLaidOutAndStoredOnlyOnAnEditableBoard)
{
    const struct {
        const char *name;
        std::vector<TileEntityPtr> tiles;
        bool editable;
        Cells shown;
        bool stored;
    } cases[] = {
        {"several tiles",
         {gridTile("a", "a"), gridTile("b", "b"), gridTile("c", "c")},
         true,
         {{"a", 0, 0}, {"b", 1, 0}, {"c", 2, 0}},
         true},
        {"one tile", {gridTile("a", "a")}, true, {{"a", 0, 0}}, false},
        {"a protected board",
         {gridTile("a", "a"), gridTile("b", "b"), gridTile("c", "c")},
         false,
         {{"a", 0, 0}, {"b", 1, 0}, {"c", 2, 0}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        laidOut.clear();
        grid = std::make_unique<EditTileGrid>();
        // Replaces the grid and connects the recorders to the new one, because the old connections
        // went away with the old grid.
        SetUp();
        show({.tiles = c.tiles,
              .gridColumns = 3,
              .gridRows = 2,
              .visibleColumns = 3,
              .editable = c.editable,
              .boardId = QStringLiteral("board")});
        std::vector<TileEntity> shown;
        for (const TileEntityPtr &tile : grid->gridTiles())
            shown.push_back(*tile);
        // A protected board is laid out on screen in the same way; what it lacks is the request to
        // store the new cells. A single tile stays at (0, 0) and asks for nothing.
        EXPECT_EQ(cellsOf(shown), c.shown);
        ASSERT_EQ(laidOut.size(), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(cellsOf(laidOut[0]), c.shown);
        }
        // The same tiles delivered again ask for nothing more.
        show({.tiles = c.tiles,
              .gridColumns = 3,
              .gridRows = 2,
              .visibleColumns = 3,
              .editable = c.editable,
              .boardId = QStringLiteral("board")});
        EXPECT_EQ(laidOut.size(), c.stored ? 1u : 0u);
    }
}

TEST_F(EditGridDragWidgetTest, HoldingATileInAnEdgeZoneScrolls8PixelsEvery50Milliseconds)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = direction == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        grid->setLayoutDirection(direction);
        show({.tiles = test::filledGrid(6, 3), .gridColumns = 6, .gridRows = 3, .visibleColumns = 4});
        clock.advance(200ms);
        // Four of six columns are visible, so two are hidden and there is something to scroll.
        ASSERT_TRUE(grid->layoutNow().scrollable);
        // The zone on the side of the hidden columns.
        const QPointF zone(rtl ? 30 : grid->width() - 30, centreOf(0, 1).y());
        press(centreOf(1, 1));
        clock.advance(100ms);
        moveTo(zone);
        EXPECT_TRUE(grid->autoScrolling());
        // Entering the zone starts the timer but does not scroll yet; the first step comes after
        // 50 ms.
        EXPECT_EQ(grid->scrollOffset(), 0);
        clock.advance(50ms);
        EXPECT_EQ(grid->scrollOffset(), 8);
        clock.advance(100ms);
        // Two more ticks of 8 pixels on top of the first: 8 + 16 = 24.
        EXPECT_EQ(grid->scrollOffset(), 24);
        // Out of the zone the scroll stops; the release ends the drag.
        moveTo(QPointF(grid->width() / 2.0, zone.y()));
        EXPECT_FALSE(grid->autoScrolling());
        // Long enough for four ticks, so a timer that kept running would show as 56 instead of 24.
        clock.advance(200ms);
        EXPECT_EQ(grid->scrollOffset(), 24);
        // Until the end of the content.
        moveTo(zone);
        // 100 ticks could cover 800 pixels, more than the two hidden columns of a grid 1000 pixels
        // wide, so the offset has to stop at its maximum.
        clock.advance(5000ms);
        EXPECT_DOUBLE_EQ(grid->scrollOffset(), grid->maxScrollOffset());
        // Released while still in the zone, so it is the end of the drag that has to stop the
        // scrolling here.
        release(zone);
        EXPECT_FALSE(grid->autoScrolling());
        grid->scrollByOneColumn(!rtl);
        // All four columns of this board are visible, which leaves nothing to scroll, and the next
        // direction can start from offset 0.
        grid->setInputs(dragBoard());
        clock.advance(300ms);
    }
}

TEST_F(EditGridDragWidgetTest, AHeldArrowInTheEditorLookScrollsAColumnAtOnceThenRepeatsAfterItsWait)
{
    show({.tiles = test::filledGrid(8, 3), .gridColumns = 8, .gridRows = 3, .visibleColumns = 4});
    clock.advance(200ms);
    // The argument chooses the side: false is the arrow on the right, true the one on the left.
    ScrollIndicator *arrow = grid->arrow(false);
    ASSERT_TRUE(arrow->isShown());
    EXPECT_TRUE(arrow->editorLook());
    const double inset = grid->layoutNow().padding;
    const ScrollIndicatorGeometry look = arrow->geometryNow();
    EXPECT_EQ(arrow->width(), int(std::ceil(inset + 80)));
    EXPECT_EQ(look.tabHeight, 72);
    EXPECT_EQ(look.tabWidth, inset + 48);
    EXPECT_FALSE(grid->arrow(true)->isShown()) << "nothing hidden on the left";

    // One column is a cell and the gap after it, which is how far each step of the arrow moves the
    // content.
    const double step = grid->layoutNow().cellWidth + grid->layoutNow().gap;
    // The tab sits at the right edge of the arrow's widget, so its middle is half a tab width back
    // from there. The rest of the widget is wider than the tab.
    const QPoint tab(arrow->width() - int(look.tabWidth / 2), int(look.tabTop + look.tabHeight / 2));
    QTest::mousePress(arrow, Qt::LeftButton, {}, tab);
    // The wait of 350 ms, then a step at every tick of 300 ms; each step glides for 200 ms.
    clock.advance(640ms);
    // The wait ends at 350 ms and the first tick follows at 650 ms, so at 640 ms only the step
    // made by the press is visible, with its 200 ms glide finished.
    EXPECT_NEAR(grid->scrollOffset(), step, 1e-6) << "one column at once, none more during the wait";
    clock.advance(220ms);
    // Now at 860 ms: the tick at 650 ms started a glide that ended at 850 ms. The next check, at
    // 1160 ms, falls just after the glide of the 950 ms tick in the same way.
    EXPECT_NEAR(grid->scrollOffset(), 2 * step, 1e-6) << "the first tick after the wait";
    clock.advance(300ms);
    EXPECT_NEAR(grid->scrollOffset(), 3 * step, 1e-6) << "then every 300 ms";
    clock.advance(3000ms);
    EXPECT_DOUBLE_EQ(grid->scrollOffset(), grid->maxScrollOffset()) << "until the end";
    // The repeating ends by itself at the end of the content, although the button is still held
    // down.
    EXPECT_FALSE(arrow->isRepeating());
    QTest::mouseRelease(arrow, Qt::LeftButton, {}, tab);
}

TEST_F(EditGridDragWidgetTest, TwoFingerSwipesUndoOrRedoAndPanAMagnifiedGrid)
{
    QPointingDevice *screen = QTest::createTouchDevice();
    const struct {
        double dx;
        Qt::LayoutDirection direction;
        bool magnified;
        std::vector<const char *> expected;
    } cases[] = {
        {-81, Qt::LeftToRight, false, {"undo"}}, {-80, Qt::LeftToRight, false, {}},
        {81, Qt::LeftToRight, false, {"redo"}},  {-81, Qt::RightToLeft, false, {"redo"}},
        {81, Qt::RightToLeft, false, {"undo"}},  {-81, Qt::LeftToRight, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << (c.direction == Qt::RightToLeft ? " rtl" : " ltr")
                                        << (c.magnified ? " magnified" : ""));
        swipes.clear();
        // The last check of each pass expects no selected tile, so nothing may be left over from
        // an earlier one.
        grid->clearSelections();
        grid->setLayoutDirection(c.direction);
        EditTileGridInputs inputs = dragBoard();
        inputs.magnified = c.magnified;
        show(inputs);
        const QPoint first = centreOf(0, 0).toPoint();
        const QPoint second = centreOf(2, 2).toPoint();
        // Each statement sends one touch event, when the temporary sequence is destroyed at its
        // end. The first finger goes down alone and is listed as stationary from then on, because
        // a touch event describes all points that are down.
        QTest::touchEvent(grid.get(), screen).press(0, first, grid.get());
        QTest::touchEvent(grid.get(), screen).stationary(0).press(1, second, grid.get());
        EXPECT_EQ(grid->fingers().activePointers(), 2);
        EXPECT_EQ(grid->fingers().multiTouchPan(), c.magnified);
        // Longer than both hold delays, 100 ms and 150 ms, so the first finger's press would have
        // become a drag by now if the second finger had not cancelled it.
        clock.advance(200ms);
        EXPECT_FALSE(grid->dragState()) << "no drag with two fingers down";
        const QPoint end = second + QPoint(int(c.dx), 0);
        QTest::touchEvent(grid.get(), screen).stationary(0).move(1, end, grid.get());
        // The second finger lifts first, and its travel decides between undo and redo. When
        // magnified the same movement is a pan, which ends here with one finger left.
        QTest::touchEvent(grid.get(), screen).stationary(0).release(1, end, grid.get());
        EXPECT_FALSE(grid->fingers().multiTouchPan());
        // Lifting the last finger brings the count back to 0, so the next case starts with a clean
        // gesture.
        QTest::touchEvent(grid.get(), screen).release(0, first, grid.get());
        EXPECT_EQ(grid->fingers().activePointers(), 0);
        EXPECT_EQ(swipes, c.expected);
        EXPECT_FALSE(grid->selectedTileId()) << "the first finger's press is no tap";
    }
}

} // namespace
} // namespace kivoru
