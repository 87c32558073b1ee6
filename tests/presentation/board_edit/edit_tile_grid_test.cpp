/*
 * Drives an EditTileGrid through taps, clicks, hovers, repaints, arrow scrolls and magnification,
 * and checks what it reports and draws. The fixture gives each test a fresh grid and appends the
 * grid's signals to two lists, one for empty cells and one for tiles, so a test acts first and
 * then compares the lists. Inputs go in through show() or setInputs(), and positions are then read
 * back from the grid's own layout rather than hard-coded. Animated results are read after
 * advancing the manual clock, never after a real wait.
 */
#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/dynamic_row_band.h"
#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/widgets/grid_tiles.h"
#include "presentation/widgets/magnifier.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::gridTile;
using test::ManualUiClock;
using test::processPendingEvents;

// Records the regions a widget is asked to paint.
class EditGridPaintRecorder : public QObject {
public:
    // Grows as the union of the painted regions until a test assigns an empty QRegion, so one
    // check can cover several paint events.
    QRegion painted;
    int paints = 0;

protected:
    // Returning false lets the event go on to the watched widget, which therefore still paints
    // normally. The cast is valid because the type was checked first.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

// A 4 x 3 board with two tiles: "a" at (1, 0) and "b" two columns wide at (2, 1).
EditTileGridInputs smallBoard()
{
    // Positions are column, row and then an optional column and row span, so "b" covers (2, 1) and
    // (3, 1). That leaves 9 of the 12 cells empty. With as many visible columns as grid columns,
    // nothing needs scrolling.
    return {.tiles = {gridTile("a", "apple", {1, 0}), gridTile("b", "ball", {2, 1, 2, 1})},
            .gridColumns = 4,
            .gridRows = 3,
            .visibleColumns = 4};
}

// A tablet-sized grid: 1000 x 616 leaves 984 x 600 inside the padding.
class EditTileGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<EditTileGrid>();
        grid->resize(1000, 616);
        QObject::connect(grid.get(), &EditTileGrid::createRequested,
                         [this](int column, int row) { created.emplace_back(column, row); });
        // The tile a tap reached (what it does with the selection is the selection's tests').
        QObject::connect(grid->canvas(), &EditGridCanvas::tileTapped,
                         [this](const TileEntityPtr &tile) { edited.push_back(tile->id); });
    }

    // Settles after showing, so that layout and first paints are done before a test reads
    // positions or starts recording repaints.
    void show(EditTileGridInputs inputs)
    {
        grid->setInputs(std::move(inputs));
        grid->show();
        settle();
    }

    static void settle()
    {
        // Handling one batch of events can post further ones, such as a layout request that leads
        // to a repaint, so a single pass might stop too early.
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
    }

    // The result is in the grid widget's coordinates and follows the current layout direction and
    // scroll offset, so it has to be asked for again after either changes.
    QPointF centreOf(int column, int row) const { return grid->cellRectInWidget(column, row).center(); }

    // A real click on the canvas at a point of the grid.
    void click(const QPointF &point)
    {
        // Unlike tapAt(), this sends mouse events to the canvas itself. The point is therefore
        // converted from grid to canvas coordinates first, which works because the grid is an
        // ancestor of the canvas, and then rounded to a whole pixel.
        EditGridCanvas *canvas = grid->canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->mapFrom(grid.get(), point).toPoint());
    }

    void moveMouse(const QPointF &pointInGrid)
    {
        // No button is held, so this is a hover and not a drag. sendEvent() delivers at once and
        // takes no ownership, so the event can live on the stack and its effect can be checked
        // right after the call.
        EditGridCanvas *canvas = grid->canvas();
        const QPointF local = canvas->mapFrom(grid.get(), pointInGrid);
        QMouseEvent move(QEvent::MouseMove, local, canvas->mapToGlobal(local), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(canvas, &move);
    }

    // The point is in the arrow widget's own coordinates. The tab sits at the outer edge, so with
    // a tab 20 wide in an arrow 50 wide, x is 10 on the left and 40 on the right.
    QPoint tabCentre(bool left) const
    {
        ScrollIndicator *arrow = grid->arrow(left);
        const ScrollIndicatorGeometry g = arrow->geometryNow();
        const int x = left ? int(g.tabWidth / 2) : arrow->width() - int(g.tabWidth / 2);
        return QPoint(x, int(g.tabTop + g.tabHeight / 2));
    }

    // Declared before the grid, so it is constructed first and outlives the grid on teardown.
    ManualUiClock clock;
    std::unique_ptr<EditTileGrid> grid;
    // Kept in signal order and not emptied between steps, so tests that reuse the grid clear it or
    // count on from the earlier entries.
    std::vector<std::pair<int, int>> created;
    std::vector<QString> edited;
};

TEST_F(EditTileGridTest, TapsReportTheCellOrTileUnderThemInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        // Both passes share one grid, so what the first pass recorded and selected must go before
        // the second one starts.
        created.clear();
        edited.clear();
        grid->clearSelections();
        grid->setLayoutDirection(direction);
        show(smallBoard());
        // Column 0 stands at the start edge.
        const QRectF first = grid->cellRectInWidget(0, 0);
        if (direction == Qt::RightToLeft)
            EXPECT_NEAR(first.right(), 1000 - 8, 1.0);
        else
            EXPECT_NEAR(first.left(), 8, 1.0);

        // Mixes direct taps with real clicks on purpose: both routes have to end in the same list,
        // in the order they were made.
        grid->tapAt(centreOf(0, 0));
        grid->tapAt(centreOf(3, 2));
        click(centreOf(3, 0));
        const std::vector<std::pair<int, int>> cells = {{0, 0}, {3, 2}, {3, 0}};
        EXPECT_EQ(created, cells);

        grid->tapAt(centreOf(1, 0));
        // Both cells of the two-column tile belong to it.
        click(centreOf(2, 1));
        grid->tapAt(centreOf(3, 1));
        const std::vector<QString> tiles = {"a", "b", "b"};
        EXPECT_EQ(edited, tiles);
        EXPECT_EQ(created.size(), 3u);

        // The gap between two cells is neither.
        const QRectF cell = grid->cellRectInWidget(0, 2);
        // In right to left, column 1 lies to the left of column 0, so the gap is on the other side
        // of the cell. Both neighbours, (0, 2) and (1, 2), are empty, so a wrong hit would show up
        // as an extra entry in the created list.
        const double gapX = direction == Qt::RightToLeft ? cell.left() - grid->layoutNow().gap / 2
                                                         : cell.right() + grid->layoutNow().gap / 2;
        grid->tapAt(QPointF(gapX, cell.center().y()));
        EXPECT_EQ(created.size(), 3u);
        EXPECT_EQ(edited.size(), 3u);
    }
}

TEST_F(EditTileGridTest, AProtectedGridOrAnOpenEditorReportsNoTapButPlusCellsStillMove)
{
    struct Case {
        const char *name;
        bool editable;
        bool editorOpen;
        bool multiSelect;
        // Whether taps on tiles must stay silent (what a tile tap does in multi-select mode is
        // the selection's).
        bool tilesSilent;
    };
    for (const Case &c : {Case{"protected", false, false, false, true}, Case{"editor open", true, true, false, true},
                          Case{"multi-select", true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        created.clear();
        edited.clear();
        EditTileGridInputs inputs = smallBoard();
        inputs.editable = c.editable;
        inputs.multiSelectMode = c.multiSelect;
        show(inputs);
        // Set after show() because this state is a separate call and not one of the inputs.
        grid->setEditorOpen(c.editorOpen);
        grid->tapAt(centreOf(0, 0));
        click(centreOf(0, 1));
        grid->tapAt(centreOf(1, 0));
        click(centreOf(2, 1));
        EXPECT_TRUE(created.empty());
        // In multi-select mode only the empty cells are required to stay silent here.
        if (c.tilesSilent) {
            EXPECT_TRUE(edited.empty());
        }

        // A plus cell without an action still shrinks while pressed and grows back.
        EditGridCanvas *canvas = grid->canvas();
        const QPoint cell = canvas->mapFrom(grid.get(), centreOf(3, 2)).toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, cell);
        // The button stays down while time passes, so the checks below see the pressed look rather
        // than the start of the change.
        clock.advance(150ms);
        EXPECT_NEAR(canvas->emptyCellPaintAt(3, 2).scale, 0.93, 1e-9);
        EXPECT_EQ(canvas->emptyCellPaintAt(3, 2).fillAlpha, 30);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, cell);
        clock.advance(200ms);
        EXPECT_EQ(canvas->emptyCellPaintAt(3, 2), EmptyCellPaint::of(emptyCellLook(false, false)));
        EXPECT_TRUE(created.empty());
        // Closes the editor before the next case, whose show() would otherwise run with it still
        // open.
        grid->setEditorOpen(false);
    }
}

TEST_F(EditTileGridTest, HoverChangesThePlusCellOverTimeAndShowsTheHandCursor)
{
    show(smallBoard());
    EditGridCanvas *canvas = grid->canvas();
    moveMouse(centreOf(0, 0));
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    // Half way through the 150 ms the look lies between idle and hovered.
    clock.advance(64ms);
    // 64 of 150 ms have passed, so the alpha has to lie strictly between the two end values. A
    // look that jumped at once would fail one of the bounds.
    const EmptyCellPaint midway = canvas->emptyCellPaintAt(0, 0);
    EXPECT_GT(midway.fillAlpha, 17);
    EXPECT_LT(midway.fillAlpha, 22);
    // Brings the total to 184 ms, past the 150 ms the change takes, so the look can be compared
    // exactly.
    clock.advance(120ms);
    EXPECT_EQ(canvas->emptyCellPaintAt(0, 0), EmptyCellPaint::of(emptyCellLook(true, false)));
    // Over a tile: no hand, and the cell left returns to idle.
    moveMouse(centreOf(1, 0));
    EXPECT_NE(canvas->cursor().shape(), Qt::PointingHandCursor);
    clock.advance(200ms);
    EXPECT_EQ(canvas->emptyCellPaintAt(0, 0), EmptyCellPaint::of(emptyCellLook(false, false)));
}

TEST_F(EditTileGridTest, AChangedTileRepaintsOnlyItsOwnRectangles)
{
    EditTileGridInputs inputs = smallBoard();
    show(inputs);
    clock.advance(50ms);
    EditGridCanvas *canvas = grid->canvas();
    EditGridPaintRecorder recorder;
    // Installed only after the first show has settled, so the initial full paint is not counted.
    canvas->installEventFilter(&recorder);

    // The same tiles again, and equal tiles read afresh: nothing to repaint.
    grid->setInputs(inputs);
    settle();
    EditTileGridInputs reread = inputs;
    // The copies have new addresses but equal contents, so a grid that compared pointers would
    // repaint here and fail.
    for (TileEntityPtr &tile : reread.tiles)
        tile = std::make_shared<const TileEntity>(*tile);
    grid->setInputs(reread);
    settle();
    EXPECT_TRUE(recorder.painted.isEmpty());

    // A new word on "a": its cell alone.
    inputs.tiles[0] = std::make_shared<const TileEntity>(inputs.tiles[0]->copyWith({.wordHebrew = "pear"}));
    grid->setInputs(inputs);
    settle();
    // Stops here if nothing was painted, since the size limits below would hold trivially for an
    // empty region.
    ASSERT_GT(recorder.paints, 0);
    const QRect cellA = grid->layoutNow().cellRect(1, 0).toAlignedRect();
    const QRect bounds = recorder.painted.boundingRect();
    EXPECT_TRUE(bounds.contains(cellA));
    // Allows the overdraw on both sides plus two pixels for rounding to whole pixels.
    EXPECT_LE(bounds.width(), cellA.width() + 2 * kCellOverdraw + 2);
    EXPECT_LE(bounds.height(), cellA.height() + 2 * kCellOverdraw + 2);
    for (const auto &[column, row] : std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {2, 1}, {0, 2}})
        EXPECT_FALSE(recorder.painted.contains(grid->layoutNow().cellRect(column, row).center().toPoint()))
            << column << ',' << row;

    // "a" moves from (1, 0) to (0, 2): it glides there over 200 ms, repainting only the
    // rectangles on its way.
    recorder.painted = QRegion();
    // Copies the tile that already has the new word, so position is the only difference and any
    // repaint comes from the move.
    inputs.tiles[0] = std::make_shared<const TileEntity>(inputs.tiles[0]->copyWith({.gridColumn = 0, .gridRow = 2}));
    grid->setInputs(inputs);
    const QRectF from = grid->layoutNow().cellRect(1, 0);
    const QRectF to = grid->layoutNow().cellRect(0, 2);
    clock.advance(96ms);
    // Has to hold before the next line dereferences the shown rectangle. 96 of 200 ms leaves the
    // tile well on its way.
    ASSERT_TRUE(canvas->isGliding("a"));
    const QRectF midway = *canvas->shownRect("a");
    EXPECT_GT(midway.top(), from.top() + 1);
    EXPECT_LT(midway.top(), to.top() - 1);
    // Brings the total to 246 ms, past the end of the glide, so the tile must stand exactly on its
    // target.
    clock.advance(150ms);
    EXPECT_FALSE(canvas->isGliding("a"));
    EXPECT_EQ(*canvas->shownRect("a"), to);
    // The union of start and end spans columns 0 to 1 and rows 0 to 2, which leaves column 3
    // outside it.
    const QRect path = from.united(to).toAlignedRect().adjusted(-kCellOverdraw - 1, -kCellOverdraw - 1,
                                                                kCellOverdraw + 1, kCellOverdraw + 1);
    EXPECT_TRUE(QRegion(path).contains(recorder.painted.boundingRect())) << "painted outside the tile's way";
    EXPECT_FALSE(recorder.painted.contains(grid->layoutNow().cellRect(3, 0).center().toPoint()));
    EXPECT_FALSE(recorder.painted.contains(grid->layoutNow().cellRect(3, 2).center().toPoint()));
    // The cell it left is free for a plus cell, the one it took is not.
    grid->tapAt(centreOf(1, 0));
    grid->tapAt(centreOf(0, 2));
    const std::vector<std::pair<int, int>> createdCells = {{1, 0}};
    EXPECT_EQ(created, createdCells);
    canvas->removeEventFilter(&recorder);
}

TEST_F(EditTileGridTest, AScrollableGridShowsItsArrowsAndAnArrowScrollsOneColumn)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        const bool rtl = direction == Qt::RightToLeft;
        grid->setLayoutDirection(direction);
        show({.tiles = test::filledGrid(6, 3), .gridColumns = 6, .gridRows = 3, .visibleColumns = 4});
        clock.advance(200ms);
        ASSERT_TRUE(grid->layoutNow().scrollable);
        // The arrow toward the hidden columns shows; the other does not yet.
        ScrollIndicator *toEnd = grid->arrow(rtl);
        // arrow(true) is the left one. Left to right, the hidden columns are on the right, so the
        // end arrow is arrow(false); right to left swaps the two.
        ScrollIndicator *toStart = grid->arrow(!rtl);
        EXPECT_TRUE(toEnd->isVisible() && toEnd->isShown());
        EXPECT_FALSE(toStart->isShown());

        const double step = grid->layoutNow().cellWidth + grid->layoutNow().gap;
        const double before = grid->cellRectInWidget(0, 0).left();
        QTest::mousePress(toEnd, Qt::LeftButton, {}, tabCentre(rtl));
        QTest::mouseRelease(toEnd, Qt::LeftButton, {}, tabCentre(rtl));
        clock.advance(250ms);
        EXPECT_NEAR(grid->scrollOffset(), step, 1e-6);
        // The offset is measured from the start edge and so grows in both directions, while the
        // cells move left on screen in left to right and right in right to left.
        EXPECT_NEAR(grid->cellRectInWidget(0, 0).left() - before, rtl ? step : -step, 1.0);
        EXPECT_TRUE(toStart->isShown());
        // A tap still finds the tile under it after the scroll.
        edited.clear();
        // Column 4 was hidden at offset 0, where columns 0 to 3 show. One step brings columns 1 to
        // 4 into view.
        grid->tapAt(centreOf(4, 1));
        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited[0], "c4r1");
        // Scrolls back toward the start, so the next direction begins at offset 0 again.
        grid->scrollByOneColumn(!rtl);
        clock.advance(250ms);
        EXPECT_NEAR(grid->scrollOffset(), 0, 1e-6);
    }
    // All columns visible: no scrolling, no arrows.
    show(smallBoard());
    EXPECT_FALSE(grid->layoutNow().scrollable);
    EXPECT_FALSE(grid->arrow(true)->isVisible());
    EXPECT_FALSE(grid->arrow(false)->isVisible());
    EXPECT_FALSE(grid->scrollByOneColumn(false));
}

TEST_F(EditTileGridTest, TheBandInsideTakesTheTopStripAndShowsOnlyTheGridsColumns)
{
    EditTileGridInputs inputs = smallBoard();
    inputs.dynamicRowEnabled = true;
    // Six band tiles for four grid columns: "band4" and "band5" have no column to stand over and
    // are left out.
    for (int i = 0; i < 6; ++i)
        inputs.bandTiles.push_back(gridTile(QStringLiteral("band%1").arg(i), "word", {i, 0}));
    show(inputs);
    ASSERT_EQ(grid->bandTiles().size(), 4u);
    EXPECT_EQ(grid->bandTiles().back()->id, "band3");
    DynamicRowBandWidget *band = grid->band();
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->parentWidget(), grid->canvas());
    const EditGridLayout &layout = grid->layoutNow();
    // The band holds one row of cells with a gap above and below, and row 0 starts one more gap
    // further down. With cells 100 high and a gap of 8, the band is 116 high and row 0 starts at
    // 124.
    EXPECT_NEAR(band->height(), layout.cellHeight + 2 * layout.gap, 1.0);
    EXPECT_NEAR(layout.cellRect(0, 0).top(), band->height() + layout.gap, 1.0);
    // Its slots stand over the grid's columns.
    EXPECT_EQ(band->state(), DynamicRowBandState::populated);
    EXPECT_EQ(band->inputs().tiles.size(), 4u);
    const QRectF slot = band->slotView()->slotRect(2);
    EXPECT_NEAR(slot.left(), layout.cellRect(2, 0).left(), 1.0);
    EXPECT_NEAR(slot.width(), layout.cellWidth, 1.0);
    EXPECT_NEAR(slot.top(), layout.gap, 1.0);
    // The band is not a plus cell.
    grid->tapAt(band->geometry().center() + grid->canvas()->mapTo(grid.get(), QPoint(0, 0)));
    EXPECT_TRUE(created.empty());
    // Dynamic-row tiles among the board's tiles stay off the grid.
    inputs.tiles.push_back(
        std::make_shared<const TileEntity>(gridTile("dyn", "dyn", {0, 0})->copyWith({.isDynamicRow = true})));
    grid->setInputs(inputs);
    EXPECT_EQ(grid->gridTiles().size(), 2u);
    // The dynamic-row tile was also placed at (0, 0), so a created entry for that cell shows that
    // it does not occupy the grid.
    grid->tapAt(centreOf(0, 0));
    const std::vector<std::pair<int, int>> cellsTapped = {{0, 0}};
    EXPECT_EQ(created, cellsTapped);
}

// A phone-sized window: the magnified grid pans in a viewport under the pinned band strip.
TEST_F(EditTileGridTest, AMagnifiedGridPansUnderThePinnedBandStrip)
{
    grid->resize(390, 700);
    EditTileGridInputs inputs{.tiles = test::filledGrid(6, 5),
                              .gridColumns = 6,
                              .gridRows = 5,
                              .visibleColumns = 6,
                              .dynamicRowEnabled = true,
                              .magnified = true};
    show(inputs);
    const EditGridLayout &empty = grid->layoutNow();
    MagnifiedViewport *viewport = grid->magnifiedViewport();
    ASSERT_TRUE(viewport);
    // Sizes are rounded up so no part of the content is cut off. The small subtraction keeps
    // floating-point noise from adding a pixel: 500.0000001 gives 500, while 500.2 gives 501.
    EXPECT_EQ(viewport->contentSize(), QSize(int(std::ceil(empty.contentSize.width() - 1e-6)),
                                             int(std::ceil(empty.contentSize.height() - 1e-6))));
    DynamicRowBandWidget *band = grid->band();
    ASSERT_TRUE(band);
    // A child of the canvas would pan along with it, so the pinned band needs another parent.
    EXPECT_NE(band->parentWidget(), grid->canvas());
    // With no band tiles yet, the strip has a fixed height. Once a tile is added below, the height
    // follows the cell size and the viewport's top moves with it.
    EXPECT_EQ(band->height(), 72);
    EXPECT_NEAR(viewport->geometry().top(), empty.padding + 72 + empty.gap, 1.0);

    inputs.bandTiles = {gridTile("band0", "word", {0, 0})};
    grid->setInputs(inputs);
    const EditGridLayout &filled = grid->layoutNow();
    EXPECT_NEAR(band->height(), filled.cellHeight + 2 * filled.gap, 1.0);
    EXPECT_NEAR(viewport->geometry().top(), filled.padding + band->height() + filled.gap, 1.0);
    // Cells sized for three columns; a tap on a tile in view reaches it through the viewport.
    EXPECT_NEAR(filled.cellWidth, (390 - 2 * filled.padding - 2 * filled.gap) / 3, 1e-6);
    grid->tapAt(centreOf(1, 1));
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0], "c1r1");

    // Off again: the canvas comes back out of the viewport.
    inputs.magnified = false;
    // Back to the tablet size before magnification is switched off, so the new inputs are laid out
    // at the full width.
    grid->resize(1000, 616);
    grid->setInputs(inputs);
    EXPECT_FALSE(grid->magnifiedViewport());
    EXPECT_EQ(grid->band()->parentWidget(), grid->canvas());
    grid->tapAt(centreOf(2, 2));
    // The list was not cleared, so the earlier tap is still its first entry and this one is the
    // second.
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1], "c2r2");
}

} // namespace
} // namespace kivoru
