/*
 * Drives a real TileGrid through its inputs, mouse events and a manual clock, and checks what it
 * lays out, paints, scrolls and reports. The fixture makes a new grid for each test; show() hands
 * it the inputs, shows it and lets pending events run, after which rectangles and offsets can be
 * read. Taps on the canvas or the band arrive through the grid's tileTapped signal in taps.
 * Scrolling and the arrows' animations are driven with clock.advance(), so a test can stop at an
 * exact millisecond.
 */
#include "presentation/tiles/tile_grid.h"

#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/grid_tiles.h"
#include "presentation/widgets/magnifier.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::filledGrid;
using test::gridTile;
using test::ManualUiClock;
using test::processPendingEvents;

// Records the regions the canvas is asked to paint.
class PaintRecorder : public QObject {
public:
    // Union of the painted regions in the canvas's own coordinates, which its cells() use too. It
    // is not reset, so a test must find it empty before the change it watches.
    QRegion painted;
    int paints = 0;

protected:
    // A filter sees the event before its target does. Returning false passes it on, so the canvas
    // paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

// A tablet-sized grid: 1000 x 616 leaves 984 x 600 inside the margins.
class TileGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<TileGrid>();
        grid->resize(1000, 616);
        connect();
    }

    void connect()
    {
        QObject::connect(grid.get(), &TileGrid::tileTapped,
                         [this](const TileEntityPtr &tile) { taps.push_back(tile); });
    }

    void show(TileGridInputs inputs)
    {
        grid->setInputs(std::move(inputs));
        grid->show();
        settle();
    }

    void settle()
    {
        // Handling an event can post further ones, such as a repaint after a layout, so a single
        // round might leave work over.
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
    }

    // An 8-column board showing 4: three steps of one column and a shorter last one.
    static TileGridInputs wideBoard()
    {
        // The tile in column 7 alone makes the board scroll, as the filled 4 x 3 part would fit.
        // At 984 wide a step is about 230.7 and the largest offset about 853.6: three steps make
        // 692.1 and the last one is 161.5.
        std::vector<TileEntityPtr> tiles = filledGrid(4, 3);
        tiles.push_back(gridTile(QStringLiteral("far"), QStringLiteral("far"), {7, 2}));
        return {.tiles = tiles, .gridColumns = 8, .gridRows = 3, .visibleColumns = 4};
    }

    QPoint tabCentre(bool left) const
    {
        ScrollIndicator *arrow = grid->arrow(left);
        const ScrollIndicatorGeometry g = arrow->geometryNow();
        // The tab hangs on the outer edge of its indicator, so the right arrow's is measured back
        // from its width. The point is in the arrow's own coordinates, as the QTest mouse calls
        // need it.
        const int x = left ? int(g.tabWidth / 2) : arrow->width() - int(g.tabWidth / 2);
        return QPoint(x, int(g.tabTop + g.tabHeight / 2));
    }

    // Declared before the grid, so it is destroyed after it.
    ManualUiClock clock;
    std::unique_ptr<TileGrid> grid;
    std::vector<TileEntityPtr> taps;
};

TEST_F(TileGridTest, TapOnACellHandsOverItsTileAndAGapHandsOverNothing)
{
    show({.tiles = filledGrid(6, 3), .gridColumns = 6, .gridRows = 3});
    const QRectF cell = *grid->cellRectInGrid(QStringLiteral("c2r1"));
    EXPECT_EQ(grid->tileAt(cell.center())->id, QStringLiteral("c2r1"));
    // cellRectInGrid() and tileAt() use the grid's coordinates but mouse events the canvas's.
    // Without mapFrom() the click would be off by the canvas's position in the grid.
    const QPoint inCanvas = grid->canvas()->mapFrom(grid.get(), cell.center().toPoint());
    QTest::mouseClick(grid->canvas(), Qt::LeftButton, {}, inCanvas);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]->id, QStringLiteral("c2r1"));

    // The gap between two columns belongs to no cell.
    const QPointF gap(cell.right() + grid->layoutNow().gap / 2, cell.center().y());
    EXPECT_FALSE(grid->tileAt(gap));
    QTest::mouseClick(grid->canvas(), Qt::LeftButton, {}, grid->canvas()->mapFrom(grid.get(), gap.toPoint()));
    EXPECT_EQ(taps.size(), 1u);
}

// The press begins in c0r0 and ends in c3r2, and neither tile may be reported: a tap needs both
// ends in one cell.
TEST_F(TileGridTest, PressThatLeavesTheCellIsNoTap)
{
    show({.tiles = filledGrid(6, 3), .gridColumns = 6, .gridRows = 3});
    const QRectF first = *grid->cellRectInGrid(QStringLiteral("c0r0"));
    const QRectF other = *grid->cellRectInGrid(QStringLiteral("c3r2"));
    QWidget *canvas = grid->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, canvas->mapFrom(grid.get(), first.center().toPoint()));
    QTest::mouseMove(canvas, canvas->mapFrom(grid.get(), other.center().toPoint()));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->mapFrom(grid.get(), other.center().toPoint()));
    EXPECT_TRUE(taps.empty());
}

TEST_F(TileGridTest, ChangingOneTileRepaintsOnlyItsCell)
{
    std::vector<TileEntityPtr> tiles = filledGrid(6, 3);
    TileGridInputs inputs{.tiles = tiles, .gridColumns = 6, .gridRows = 3};
    show(inputs);
    // The painting of the first show has to be over before the recorder is installed, or it would
    // count as a repaint.
    clock.advance(50ms);
    PaintRecorder recorder;
    grid->canvas()->installEventFilter(&recorder);

    // The same tiles again (a rebuild of the board screen): nothing to repaint.
    grid->setInputs(inputs);
    settle();
    EXPECT_TRUE(recorder.painted.isEmpty());
    // Equal tiles read from the store afresh are the same tiles too.
    TileGridInputs reread = inputs;
    // New objects with the same contents. A comparison of pointers alone would take all 18 tiles
    // for changed and repaint the board.
    for (TileEntityPtr &tile : reread.tiles)
        tile = std::make_shared<const TileEntity>(*tile);
    grid->setInputs(reread);
    settle();
    EXPECT_TRUE(recorder.painted.isEmpty());

    // The tiles run row by row, so with 6 columns c2r1 is at 1 * 6 + 2 = 8.
    const std::size_t changed = 8; // c2r1
    inputs.tiles[changed] =
        std::make_shared<const TileEntity>(tiles[changed]->copyWith({.wordHebrew = QStringLiteral("חדש")}));
    grid->setInputs(inputs);
    settle();
    // If nothing had been painted, the checks that other cells stay untouched would prove nothing.
    ASSERT_GT(recorder.paints, 0);
    const QRect cell = grid->canvas()->cells()[changed].rect.toAlignedRect();
    const QRect bounds = recorder.painted.boundingRect();
    EXPECT_TRUE(bounds.contains(cell)) << bounds.x() << ',' << bounds.y() << ' ' << bounds.width() << 'x'
                                       << bounds.height();
    // Only the overdraw margin around the cell, no neighbour's centre.
    EXPECT_LE(bounds.width(), cell.width() + 2 * 8 + 2);
    EXPECT_LE(bounds.height(), cell.height() + 2 * 8 + 2);
    // The overdraw margin may reach a neighbour's edge, so it is the neighbours' centres that must
    // stay unpainted.
    for (const TileGridCell &other : grid->canvas()->cells()) {
        if (other.tile->id != QStringLiteral("c2r1")) {
            EXPECT_FALSE(recorder.painted.contains(other.rect.center().toPoint())) << other.tile->id.toStdString();
        }
    }
    grid->canvas()->removeEventFilter(&recorder);
}

// Cells are rectangles inside one canvas and not widgets of their own, so going from 18 tiles to 6
// must neither replace the canvas nor change the number of child widgets.
TEST_F(TileGridTest, ANewTileListRelaysOutTheSameCanvas)
{
    show({.tiles = filledGrid(6, 3), .gridColumns = 6, .gridRows = 3});
    TileGridCanvas *canvas = grid->canvas();
    const int children = int(grid->findChildren<QWidget *>().size());
    grid->setInputs({.tiles = filledGrid(3, 2), .gridColumns = 3, .gridRows = 2});
    settle();
    EXPECT_EQ(grid->canvas(), canvas);
    EXPECT_EQ(int(grid->findChildren<QWidget *>().size()), children);
    EXPECT_EQ(canvas->cells().size(), 6u);
    EXPECT_NEAR(canvas->cells()[0].rect.width(), (984 - 2 * grid->layoutNow().gap) / 3, 1e-9);
}

TEST_F(TileGridTest, RightToLeftPutsColumnZeroAtTheRightAndShowsTheLeftArrowFirst)
{
    grid->setLayoutDirection(Qt::RightToLeft);
    show(wideBoard());
    const QRectF first = *grid->cellRectInGrid(QStringLiteral("c0r0"));
    // In grid coordinates the right end is the margin of 8 plus 984. The tolerance of a pixel
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(first.right(), 8 + 984, 1.0);
    EXPECT_TRUE(grid->arrow(true)->isShown());
    EXPECT_FALSE(grid->arrow(false)->isShown());
    // The left arrow reveals the next columns at the left.
    QTest::mousePress(grid->arrow(true), Qt::LeftButton, {}, tabCentre(true));
    QTest::mouseRelease(grid->arrow(true), Qt::LeftButton, {}, tabCentre(true));
    clock.advance(250ms);
    const double step = grid->layoutNow().cellWidth + grid->layoutNow().gap;
    EXPECT_NEAR(grid->scrollOffset(), step, 1e-6);
    // The offset counts from the right edge here, so scrolling on moves the content to the right
    // and column 0 leaves the view on that side.
    EXPECT_NEAR(grid->cellRectInGrid(QStringLiteral("c0r0"))->right(), 8 + 984 + step, 1.0);
    EXPECT_TRUE(grid->arrow(false)->isShown());
}

// The press steps at once, then the arrow waits 350 ms and repeats every 300 ms, so the second
// step comes at 350 + 300 = 650 ms and the next ones at 950 and 1250. The target jumps when a step
// begins while the offset follows in an animation, which is why the steps are read from the
// target.
TEST_F(TileGridTest, HoldingAnArrowRepeatsAfter350AndEvery300MsAndStopsAtTheEnd)
{
    show(wideBoard());
    const double step = grid->layoutNow().cellWidth + grid->layoutNow().gap;
    const double max = grid->maxScrollOffset();
    // The times below rely on this: three whole steps fit and the fourth is cut to the end.
    ASSERT_GT(max, 3 * step);
    ASSERT_LT(max, 4 * step);
    ScrollIndicator *right = grid->arrow(false);
    EXPECT_TRUE(right->isShown());
    EXPECT_FALSE(grid->arrow(true)->isShown());

    QTest::mousePress(right, Qt::LeftButton, {}, tabCentre(false));
    EXPECT_TRUE(right->isPressed());
    EXPECT_NEAR(grid->scrollTarget(), step, 1e-6);
    clock.advance(200ms);
    EXPECT_NEAR(grid->scrollOffset(), step, 1e-6);
    // One millisecond before the first repeat is due, to catch one that comes early.
    clock.advance(449ms); // 649 ms after the press
    EXPECT_NEAR(grid->scrollTarget(), step, 1e-6);
    clock.advance(1ms); // 650
    EXPECT_NEAR(grid->scrollTarget(), 2 * step, 1e-6);
    clock.advance(300ms); // 950
    EXPECT_NEAR(grid->scrollTarget(), 3 * step, 1e-6);
    clock.advance(300ms); // 1250: the last, shorter step
    EXPECT_NEAR(grid->scrollTarget(), max, 1e-6);
    // Reaching the end does not stop the repeat yet; the next one finds nowhere to go and ends it.
    EXPECT_TRUE(right->isRepeating());
    clock.advance(300ms); // 1550: nothing left, the repeat ends by itself
    EXPECT_FALSE(right->isRepeating());
    EXPECT_NEAR(grid->scrollOffset(), max, 1e-6);
    clock.advance(200ms);
    EXPECT_FALSE(right->isShown());
    EXPECT_TRUE(grid->arrow(true)->isShown());
    // Otherwise the hidden arrow would swallow taps meant for the cells it lies over.
    EXPECT_TRUE(right->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TileGridTest, ReleasingAnArrowStopsTheRepeat)
{
    show(wideBoard());
    ScrollIndicator *right = grid->arrow(false);
    QTest::mousePress(right, Qt::LeftButton, {}, tabCentre(false));
    clock.advance(300ms);
    QTest::mouseRelease(right, Qt::LeftButton, {}, tabCentre(false));
    EXPECT_FALSE(right->isPressed());
    EXPECT_FALSE(right->isRepeating());
    clock.advance(1000ms);
    // Only the step made by the press itself remains. It was released at 300 ms, before the first
    // repeat at 650, and a repeat left running would have scrolled on during the last second.
    EXPECT_NEAR(grid->scrollOffset(), grid->layoutNow().cellWidth + grid->layoutNow().gap, 1e-6);
}

TEST_F(TileGridTest, PressingShrinksTheTabAndHoverFollowsThePointer)
{
    show(wideBoard());
    ScrollIndicator *right = grid->arrow(false);
    const double rest = right->tabWidth();
    QTest::mousePress(right, Qt::LeftButton, {}, tabCentre(false));
    clock.advance(100ms);
    // The tab loses 10 of its width within 100 ms of the press and gets it back as fast after the
    // release.
    EXPECT_NEAR(right->tabWidth(), rest - 10, 1e-6);
    QTest::mouseRelease(right, Qt::LeftButton, {}, tabCentre(false));
    clock.advance(100ms);
    EXPECT_NEAR(right->tabWidth(), rest, 1e-6);
    // Sent directly to the arrow, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(right, &enter);
    EXPECT_TRUE(right->isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(right, &leave);
    EXPECT_FALSE(right->isHovered());
}

TEST_F(TileGridTest, ABoardThatStopsScrollingHidesItsArrows)
{
    show(wideBoard());
    EXPECT_TRUE(grid->arrow(false)->isVisible());
    // The board still has 8 columns with 4 visible. Only the far tile is gone, and that alone ends
    // the scrolling.
    show({.tiles = filledGrid(4, 3), .gridColumns = 8, .gridRows = 3, .visibleColumns = 4});
    EXPECT_FALSE(grid->layoutNow().scrollable);
    // isVisible() asks about the widget itself, while isShown() in the other tests tells whether
    // an arrow has columns to reveal.
    EXPECT_FALSE(grid->arrow(false)->isVisible());
    EXPECT_FALSE(grid->arrow(true)->isVisible());
}

TEST_F(TileGridTest, EmptyBandShowsItsLabelAndAFullBandFadesAtItsEnd)
{
    show({.tiles = filledGrid(3, 3), .gridColumns = 3, .gridRows = 3, .bandShown = true});
    DynamicRowBandView *band = grid->band();
    ASSERT_TRUE(band->isVisible());
    EXPECT_EQ(band->labelText(), QStringLiteral("Dynamic row"));
    // No events run between these calls, so the label must follow the new language at once and
    // without new inputs.
    setLocalizationScope(grid.get(), QLocale(QLocale::Hebrew, QLocale::Israel));
    EXPECT_EQ(band->labelText(), QStringLiteral("שורה דינאמית"));
    setLocalizationScope(grid.get(), QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    EXPECT_EQ(band->labelText(), QStringLiteral("صف ديناميكي"));
    setLocalizationScope(grid.get(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(band->geometry(), grid->layoutNow().bandRect.toAlignedRect());

    std::vector<TileEntityPtr> bandTiles;
    for (int i = 0; i < 10; ++i)
        bandTiles.push_back(gridTile(QStringLiteral("b%1").arg(i), QStringLiteral("w%1").arg(i), {i, 0}));
    show({.tiles = filledGrid(3, 3), .gridColumns = 3, .gridRows = 3, .bandShown = true, .bandTiles = bandTiles});
    clock.advance(200ms);
    EXPECT_FALSE(band->fade(true)->isShown());
    EXPECT_TRUE(band->fade(false)->isShown());
    EXPECT_EQ(band->cellRects().size(), 10u);
    EXPECT_NEAR(band->cellRects()[0].width(), (984 - 7 * grid->layoutNow().gap) / 8, 1.0);

    // A tap on a band cell hands over the band tile.
    const QRectF second = band->cellRects()[1];
    // The band's cells are in its own coordinates, so no mapping is needed, and the tap arrives by
    // the same signal as one on the board.
    QTest::mouseClick(band, Qt::LeftButton, {}, second.center().toPoint());
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]->id, QStringLiteral("b1"));
}

TEST_F(TileGridTest, BandKeepsItsScrollOffsetInItsHolder)
{
    DynamicRowNotifier store;
    store.setScrollOffset(120);
    grid->setBandScrollStore(&store);
    std::vector<TileEntityPtr> bandTiles;
    // With a gap of 8, twelve cells of 116 and eleven gaps take 1480, so 496 can be scrolled. An
    // offset of 120 lies inside that range and both fades show.
    for (int i = 0; i < 12; ++i)
        bandTiles.push_back(gridTile(QStringLiteral("b%1").arg(i), QStringLiteral("w%1").arg(i), {i, 0}));
    show({.tiles = filledGrid(3, 3), .gridColumns = 3, .gridRows = 3, .bandShown = true, .bandTiles = bandTiles});
    DynamicRowBandView *band = grid->band();
    EXPECT_DOUBLE_EQ(band->offset(), 120);
    clock.advance(200ms);
    EXPECT_TRUE(band->fade(true)->isShown());
    EXPECT_TRUE(band->fade(false)->isShown());

    // One wheel notch down, an angle of -120 without a pixel delta, moves the band on by 60, from
    // 120 to 180.
    QWheelEvent wheel(QPointF(50, 20), band->mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(band, &wheel);
    EXPECT_DOUBLE_EQ(band->offset(), 180);
    EXPECT_DOUBLE_EQ(store.scrollOffset(), 180);

    // A new band view (the next board screen) starts where this one stood.
    TileGrid next;
    next.resize(1000, 616);
    next.setBandScrollStore(&store);
    next.setInputs(
        {.tiles = filledGrid(3, 3), .gridColumns = 3, .gridRows = 3, .bandShown = true, .bandTiles = bandTiles});
    // This grid is never shown, so the offset must be taken from the store as soon as the inputs
    // are set.
    EXPECT_DOUBLE_EQ(next.band()->offset(), 180);
}

TEST_F(TileGridTest, MagnifiedGridShowsTheCellsInAPannableViewportWithoutArrows)
{
    // At this size the grid lays itself out as a phone without being told: the cell width below
    // counts on margins of 4.8 on both sides.
    grid->resize(400, 700);
    TileGridInputs inputs = wideBoard();
    inputs.gridRows = 6;
    inputs.magnified = true;
    show(inputs);
    ASSERT_TRUE(grid->magnifiedViewport());
    EXPECT_EQ(grid->canvas()->parentWidget(), grid->magnifiedViewport());
    EXPECT_FALSE(grid->arrow(false)->isVisible());
    EXPECT_EQ(grid->layoutNow().magColumns, 3);
    EXPECT_NEAR(grid->canvas()->cells()[0].rect.width() * 3 + 2 * grid->layoutNow().gap, 400 - 9.6, 1e-6);
    // Back to the plain grid: the canvas returns.
    inputs.magnified = false;
    show(inputs);
    EXPECT_FALSE(grid->magnifiedViewport());
    // Qt deletes a widget along with its parent and hides it when it gets a new one. So the canvas
    // has to leave the viewport before that goes, and must be shown again afterwards.
    EXPECT_NE(grid->canvas()->parentWidget(), nullptr);
    EXPECT_TRUE(grid->canvas()->isVisible());
}

// The grid tells its picture source which tile each cell and band cell shows when it is given
// its tiles; painting then only looks pictures up and tells nothing.
TEST_F(TileGridTest, TilesAreShownWhenGivenAndPaintingOnlyLooksUp)
{
    std::map<QString, TileEntity> shown; // the last value told for each tile
    int shows = 0;
    int lookups = 0;
    // Set before the inputs, because the grid reports its tiles when it is given them.
    grid->setPictureLookup({.picture =
                                [&](const TileEntity &, QSize) {
                                    ++lookups;
                                    return TilePicture{};
                                },
                            .show =
                                [&](const TileEntity &tile, QSize box) {
                                    // An empty box would mean that the tile was told before its
                                    // cell had a size.
                                    EXPECT_FALSE(box.isEmpty()) << tile.id.toStdString();
                                    // Replaces an earlier value. A plain insert() would keep the
                                    // first one and the check at the end would read the old tile.
                                    shown.insert_or_assign(tile.id, tile);
                                    ++shows;
                                }});
    TileGridInputs inputs{.tiles = filledGrid(3, 2),
                          .gridColumns = 3,
                          .gridRows = 2,
                          .bandShown = true,
                          .bandTiles = {gridTile(QStringLiteral("band"), QStringLiteral("b"))}};
    show(inputs);
    for (const QString id : {"c0r0", "c2r1", "band"})
        EXPECT_TRUE(shown.count(id)) << id.toStdString();

    // Counting starts after the first show, which has already reported the tiles and may have
    // looked pictures up.
    const int showsBeforePaint = shows;
    lookups = 0;
    // Unlike update(), repaint() paints within the call, so the counts can be read right after it.
    grid->canvas()->repaint();
    grid->band()->repaint();
    EXPECT_GT(lookups, 0) << "painting looks the pictures up";
    EXPECT_EQ(shows, showsBeforePaint) << "painting tells the source nothing";

    // A tile that changes is told again with its new value.
    inputs.tiles[0] = std::make_shared<const TileEntity>(inputs.tiles[0]->copyWith({.kivoruId = 100010}));
    // No events run after this call, so the new value must be told inside setInputs() and not at
    // the next paint.
    grid->setInputs(inputs);
    EXPECT_EQ(shown.at(QStringLiteral("c0r0")).kivoruId, 100010);
}

} // namespace
} // namespace kivoru
