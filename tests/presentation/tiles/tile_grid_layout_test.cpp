/*
 * Checks the functions behind the tile grid with plain numbers, without making a widget. The
 * TileGridLayout tests build an input with area(), change single fields such as the direction or
 * the band, and compare the result of layoutTileGrid() with sizes worked out by hand. The later
 * tests pass lengths and offsets straight to the helpers for arrows, band strip and mirrored
 * positions. One sum recurs: n cells and the n - 1 gaps between them fill the space. Scroll
 * offsets count from the start edge, which is the right one in right-to-left layouts.
 */
#include "presentation/tiles/tile_grid_layout.h"

#include "presentation/widgets/grid_tiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kivoru {
namespace {

using test::filledGrid;
using test::gridTile;

// Six hex digits get full opacity, so #FF0000 becomes 0xFFFF0000, while eight digits bring their
// own alpha in front. The # may be missing and spaces around the digits are dropped. Text that is
// no such colour, a name or five digits, gives the default instead of failing.
TEST(DynamicRowBandFill, FollowsTheBoardColourWithTheLightGreenAsDefault)
{
    struct Case {
        std::optional<QString> text;
        Argb fill;
    };
    const Case cases[] = {
        {std::nullopt, 0x307CB67C},
        {QStringLiteral("#FF0000"), 0xFFFF0000},
        {QStringLiteral(" 80112233 "), 0x80112233},
        {QStringLiteral("blue"), 0x307CB67C},
        {QStringLiteral(""), 0x307CB67C},
        {QStringLiteral("#12345"), 0x307CB67C},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DynamicRowBand::bandFill(c.text), c.fill) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

// A tablet-sized tiles area: margins of 8 leave 984 x 600.
TileGridLayoutInput area(std::vector<TileEntityPtr> tiles, int columns, int rows, int visible = 0)
{
    return {.tiles = std::move(tiles),
            .gridColumns = columns,
            .gridRows = rows,
            .visibleColumns = visible,
            .width = 1000,
            .height = 616};
}

// A board scrolls when one of its own tiles covers a column past the visible count, its span
// included. It then shows 0.3 of a further column, so 4 visible columns give 4.3 across, and lays
// out columns up to the last used one. Otherwise the visible count fills the width, or the whole
// board if that count is 0 or not below the board's columns.
TEST(TileGridLayout, ScrollsOnlyWhenATileLiesBeyondTheVisibleColumns)
{
    struct Case {
        const char *name;
        std::vector<TileEntityPtr> tiles;
        int visible;
        bool scrollable;
        double across;
        int laidOut;
    };
    std::vector<TileEntityPtr> withFarTile = filledGrid(4, 2);
    withFarTile.push_back(gridTile(QStringLiteral("far"), QStringLiteral("far"), {5, 0}));
    std::vector<TileEntityPtr> spanning = filledGrid(3, 1);
    // Column 3 is still visible, but the span of 2 also covers column 4. So 3 + 2 = 5 columns are
    // laid out, not the board's 6.
    spanning.push_back(gridTile(QStringLiteral("wide"), QStringLiteral("wide"), {3, 1, 2, 1}));
    std::vector<TileEntityPtr> bandOnly = filledGrid(4, 1);
    // The tiles are shared and const, so the flag is set on a copy. An ordinary tile in column 5
    // would make this board scroll.
    bandOnly.push_back(std::make_shared<const TileEntity>(
        gridTile(QStringLiteral("band"), QStringLiteral("band"), {5, 0})->copyWith({.isDynamicRow = true})));
    const Case cases[] = {
        {"extra columns empty", filledGrid(4, 3), 4, false, 4, 6},
        {"a tile in column 5", withFarTile, 4, true, 4.3, 6},
        {"a span reaching column 4", spanning, 4, true, 4.3, 5},
        {"band tiles do not count", bandOnly, 4, false, 4, 6},
        {"visible 0 means all", withFarTile, 0, false, 6, 6},
        {"visible not below the columns", withFarTile, 6, false, 6, 6},
    };
    for (const Case &c : cases) {
        const TileGridLayout layout = layoutTileGrid(area(c.tiles, 6, 3, c.visible));
        EXPECT_EQ(layout.scrollable, c.scrollable) << c.name;
        EXPECT_DOUBLE_EQ(layout.columnsAcross, c.across) << c.name;
        EXPECT_EQ(layout.laidOutColumns, c.laidOut) << c.name;
        const double cw = layout.cellWidth;
        const double gap = layout.gap;
        EXPECT_NEAR(c.across * cw + (c.across - 1) * gap, 984, 1e-9) << c.name;
        // Only a scrolling board takes its content size from the laid out columns. The others get
        // exactly the grid area, even where laidOutColumns is 6 while 4 columns fill the width.
        if (c.scrollable) {
            EXPECT_NEAR(layout.contentSize.width(), c.laidOut * cw + (c.laidOut - 1) * gap, 1e-9) << c.name;
            EXPECT_NEAR(layout.contentSize.height(), 3 * layout.cellHeight + 2 * gap, 1e-9) << c.name;
        } else {
            EXPECT_EQ(layout.contentSize, QSizeF(984, 600)) << c.name;
        }
    }
}

// In numbers: cw is 957.6 / 4.3, about 222.7, so six columns and five gaps need about 1376.2. The
// view shows 984 of that, which leaves about 392.2 to scroll.
TEST(TileGridLayout, SixColumnBoardWithFourVisibleHasItsContentWiderThanTheView)
{
    std::vector<TileEntityPtr> tiles = filledGrid(4, 3);
    tiles.push_back(gridTile(QStringLiteral("far"), QStringLiteral("far"), {5, 2}));
    const TileGridLayout layout = layoutTileGrid(area(tiles, 6, 3, 4));
    // 4.3 columns across 984 with a gap of 8: cw = (984 - 3.3 * 8) / 4.3.
    EXPECT_DOUBLE_EQ(layout.gap, 8);
    EXPECT_NEAR(layout.cellWidth, (984 - 3.3 * 8) / 4.3, 1e-9);
    EXPECT_NEAR(layout.contentSize.width(), 6 * layout.cellWidth + 5 * 8, 1e-9);
    EXPECT_NEAR(maxScrollOffset(layout.contentSize.width(), layout.gridArea.width()), 6 * layout.cellWidth + 40 - 984,
                1e-9);
}

// The band's height is measured by the host's row count, or by the board's own 3 rows if there is
// none, and the board below shares whatever is left. A phone limits the count, so 8 host rows
// become 5 in portrait and 3 in landscape.
TEST(TileGridLayout, BandRowHeightFollowsTheHostRows)
{
    struct Case {
        const char *name;
        std::optional<int> hostRows;
        bool phone;
        double width, height;
        int referenceRows;
    };
    const Case cases[] = {
        {"no host rows: like the board's own rows", std::nullopt, false, 1000, 616, 3},
        {"host rows 4 on a 3-row board", 4, false, 1000, 616, 4},
        {"host rows 8 on a phone in portrait: at most 5", 8, true, 400, 700, 5},
        {"host rows 8 on a phone in landscape: at most 3", 8, true, 700, 400, 3},
    };
    for (const Case &c : cases) {
        TileGridLayoutInput input = area(filledGrid(3, 3), 3, 3);
        input.bandShown = true;
        input.hostRows = c.hostRows;
        input.phone = c.phone;
        input.width = c.width;
        input.height = c.height;
        const TileGridLayout layout = layoutTileGrid(input);
        const double m = c.phone ? 4.8 : 8;
        const double availH = c.height - 2 * m;
        const double gap = layout.gap;
        const double w = layout.bandInset;
        EXPECT_DOUBLE_EQ(w, gap) << c.name;
        // With 3 rows, 600 high and a gap of 8 the band row is (600 - 24 - 16) / 4 = 140. Its
        // rectangle adds an inset above and below, 156 in all. The board keeps 600 - 156 - 8 =
        // 436, which is again three rows of 140 and two gaps.
        const int Br = c.referenceRows;
        // The band is one row of a board of Br rows plus the band.
        EXPECT_NEAR(layout.bandRowHeight, (availH - Br * gap - 2 * w) / (Br + 1), 1e-9) << c.name;
        EXPECT_NEAR(layout.bandRect.height(), layout.bandRowHeight + 2 * w, 1e-9) << c.name;
        // The board's three rows share what the band and its gap leave.
        EXPECT_NEAR(3 * layout.cellHeight + 2 * gap, layout.gridArea.height(), 1e-9) << c.name;
        // Band and grid area are placed in the whole area, margins included: band, gap and board
        // stack down to the lower margin.
        EXPECT_NEAR(layout.gridArea.top(), layout.bandRect.bottom() + gap, 1e-9) << c.name;
        EXPECT_NEAR(layout.gridArea.bottom(), c.height - m, 1e-9) << c.name;
        if (!c.hostRows) {
            EXPECT_NEAR(layout.bandRowHeight, layout.cellHeight, 1e-9) << c.name;
        }
    }
}

TEST(TileGridLayout, BandOnATabletWithFourHostRowsHasTheExpectedSizes)
{
    TileGridLayoutInput input = area(filledGrid(3, 3), 3, 3);
    input.bandShown = true;
    input.hostRows = 4;
    const TileGridLayout layout = layoutTileGrid(input);
    EXPECT_DOUBLE_EQ(layout.gap, 8);
    EXPECT_NEAR(layout.bandRowHeight, 110.4, 1e-9);
    EXPECT_NEAR(layout.cellHeight, 449.6 / 3, 1e-9);
    EXPECT_EQ(layout.bandCellsAcross, 8);
}

// A span of 0 counts as 1, and larger ones are cut to the board's 6 columns and 3 rows. The cut
// does not depend on where the tile starts: the huge one begins in row 2 and is still three rows
// high.
TEST(TileGridLayout, PlacesColumnZeroAtTheStartEdgeAndClampsSpans)
{
    const std::vector<TileEntityPtr> tiles = {
        gridTile(QStringLiteral("first"), QStringLiteral("a"), {0, 0}),
        gridTile(QStringLiteral("noSpan"), QStringLiteral("b"), {1, 1, 0, 0}),
        gridTile(QStringLiteral("huge"), QStringLiteral("c"), {0, 2, 10, 9}),
    };
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        TileGridLayoutInput input = area(tiles, 6, 3);
        input.direction = direction;
        const TileGridLayout layout = layoutTileGrid(input);
        ASSERT_EQ(layout.cells.size(), 3u);
        const double cw = layout.cellWidth;
        const double ch = layout.cellHeight;
        const double gap = layout.gap;
        const bool rtl = direction == Qt::RightToLeft;
        // Cell rectangles are relative to the grid area, so the start edge is at 0, or at 984 when
        // mirrored, without the margin of 8.
        const QRectF first = layout.cells[0].rect;
        EXPECT_NEAR(rtl ? first.right() : first.left(), rtl ? 984 : 0, 1e-9);
        EXPECT_NEAR(first.width(), cw, 1e-9);
        const QRectF noSpan = layout.cells[1].rect;
        EXPECT_NEAR(noSpan.width(), cw, 1e-9);
        EXPECT_NEAR(noSpan.height(), ch, 1e-9);
        EXPECT_NEAR(rtl ? 984 - noSpan.right() : noSpan.left(), cw + gap, 1e-9);
        EXPECT_NEAR(noSpan.top(), ch + gap, 1e-9);
        const QRectF huge = layout.cells[2].rect;
        EXPECT_NEAR(huge.width(), 6 * cw + 5 * gap, 1e-9);
        EXPECT_NEAR(huge.height(), 3 * ch + 2 * gap, 1e-9);
    }
}

TEST(TileGridLayout, CorePackAreaLiesAtTheStartEdge)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        TileGridLayoutInput input = area(filledGrid(6, 3), 6, 3);
        input.corePackColumns = 2;
        input.direction = direction;
        const TileGridLayout layout = layoutTileGrid(input);
        ASSERT_TRUE(layout.corePackRect);
        // Two cells, the gap between them and half of the gap to the third column, so the area
        // ends midway between two columns. With a gap of 8 that is 2 * 157.33 + 8 + 4, about
        // 326.7.
        const double width = 2 * layout.cellWidth + layout.gap + layout.gap / 2;
        EXPECT_NEAR(layout.corePackRect->width(), width, 1e-9);
        EXPECT_NEAR(layout.corePackRect->height(), 600, 1e-9);
        EXPECT_NEAR(layout.corePackRect->left(), direction == Qt::RightToLeft ? 984 - width : 0, 1e-9);
    }
    EXPECT_FALSE(layoutTileGrid(area(filledGrid(6, 3), 6, 3)).corePackRect);
}

// The cells are sized so that 3 x 5 of them fill a portrait phone, although the board has 6 x 6.
// The content covers the used part but at least one view: 2 x 2 tiles give 3 x 5, and a tile in
// the last corner stretches it to 6 x 6.
TEST(TileGridLayout, MagnifiedInPortraitShowsThreeByFiveCellsAndTheUsedBoard)
{
    struct Case {
        const char *name;
        std::vector<TileEntityPtr> tiles;
        int K, L;
    };
    std::vector<TileEntityPtr> wide = filledGrid(2, 2);
    wide.push_back(gridTile(QStringLiteral("corner"), QStringLiteral("x"), {5, 5}));
    const Case cases[] = {
        {"small used part: at least 3 x 5", filledGrid(2, 2), 3, 5},
        {"whole board used", wide, 6, 6},
    };
    for (const Case &c : cases) {
        TileGridLayoutInput input = area(c.tiles, 6, 6);
        input.magnified = true;
        input.phone = true;
        input.width = 400;
        input.height = 700;
        const TileGridLayout layout = layoutTileGrid(input);
        EXPECT_EQ(layout.magColumns, 3) << c.name;
        EXPECT_EQ(layout.magRows, 5) << c.name;
        const double availW = 400 - 9.6;
        const double availH = 700 - 9.6;
        const double gap = layout.gap;
        EXPECT_NEAR(3 * layout.cellWidth + 2 * gap, availW, 1e-9) << c.name;
        EXPECT_NEAR(5 * layout.cellHeight + 4 * gap, availH, 1e-9) << c.name;
        EXPECT_NEAR(layout.contentSize.width(), c.K * layout.cellWidth + (c.K - 1) * gap, 1e-9) << c.name;
        EXPECT_NEAR(layout.contentSize.height(), c.L * layout.cellHeight + (c.L - 1) * gap, 1e-9) << c.name;
        EXPECT_EQ(layout.bandCellsAcross, 3) << c.name;
    }
}

TEST(TileGridLayout, MagnifiedInLandscapeWithTheBandGivesTheBandHalfARow)
{
    TileGridLayoutInput input = area(filledGrid(6, 6), 6, 6);
    input.magnified = true;
    input.phone = true;
    input.bandShown = true;
    input.width = 700;
    input.height = 400;
    const TileGridLayout layout = layoutTileGrid(input);
    EXPECT_EQ(layout.magColumns, 5);
    EXPECT_EQ(layout.magRows, 3);
    const double gap = layout.gap;
    // The height is shared by 3.5 cell heights and five gaps, two of them the band's insets. The
    // band's row is as high as a cell, so 2.5 cell heights remain for the board, half a row less
    // than the three it has without the band.
    EXPECT_NEAR(layout.cellHeight, (400 - 9.6 - 3 * gap - 2 * gap) / 3.5, 1e-9);
    EXPECT_DOUBLE_EQ(layout.bandRowHeight, layout.cellHeight);
    EXPECT_EQ(layout.bandCellsAcross, 5);
}

TEST(ScrollArrows, ShowWhereColumnsAreHidden)
{
    struct Case {
        const char *name;
        bool attached;
        double offset;
        Qt::LayoutDirection direction;
        // Left first, then right, as seen on the screen and not in reading order.
        ScrollArrowVisibility shown;
    };
    const double max = 300;
    const Case cases[] = {
        {"not attached, left to right: the end arrow", false, 0, Qt::LeftToRight, {false, true}},
        {"not attached, right to left: the end arrow", false, 0, Qt::RightToLeft, {true, false}},
        {"at the start, left to right", true, 0, Qt::LeftToRight, {false, true}},
        {"in the middle", true, 150, Qt::LeftToRight, {true, true}},
        {"at the end, left to right", true, max, Qt::LeftToRight, {true, false}},
        {"within a pixel of the end", true, max - 0.5, Qt::LeftToRight, {true, false}},
        {"at the start, right to left", true, 0, Qt::RightToLeft, {true, false}},
        {"at the end, right to left", true, max, Qt::RightToLeft, {false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollArrowsFor(c.attached, c.offset, max, c.direction), c.shown) << c.name;
}

// A step is one cell and one gap, 110 here, kept within 0 to 250: from 200 it goes to 250, not to
// 310. No value means that less than a pixel is left, so there is no scroll to start. Right to
// left the offset grows toward the left, so the left arrow adds and the right one subtracts.
TEST(ScrollArrows, StepOneColumnTowardTheEdgeTheyReveal)
{
    struct Case {
        const char *name;
        bool revealsLeft;
        Qt::LayoutDirection direction;
        double offset;
        std::optional<double> target;
    };
    // cw 100, gap 10, largest offset 250.
    const Case cases[] = {
        {"right arrow, left to right", false, Qt::LeftToRight, 0, 110},
        {"right arrow near the end clamps", false, Qt::LeftToRight, 200, 250},
        {"right arrow at the end", false, Qt::LeftToRight, 250, std::nullopt},
        {"left arrow, left to right", true, Qt::LeftToRight, 250, 140},
        {"left arrow at the start", true, Qt::LeftToRight, 0, std::nullopt},
        {"left arrow, right to left goes toward the end", true, Qt::RightToLeft, 0, 110},
        {"right arrow, right to left goes back", false, Qt::RightToLeft, 110, 0},
        {"less than a pixel left", false, Qt::LeftToRight, 249.5, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scrollByOneColumnTarget(c.revealsLeft, c.direction, c.offset, 250, 100, 10), c.target) << c.name;
}

TEST(ScrollArrows, IndicatorGeometryPerScreenClass)
{
    const ScrollIndicatorGeometry tablet = scrollIndicatorGeometry(false, 8, 600, false);
    EXPECT_DOUBLE_EQ(tablet.stripWidth, 8 + 48 + 32);
    EXPECT_DOUBLE_EQ(tablet.tabWidth, 56);
    EXPECT_DOUBLE_EQ(tablet.tabHeight, 72);
    // The tab sits a little above the middle, at 237.6 where a centred one would be at 264.
    EXPECT_DOUBLE_EQ(tablet.tabTop, (600 - 72) * 0.45);
    EXPECT_DOUBLE_EQ(tablet.iconSize, 40);
    const ScrollIndicatorGeometry phonePressed = scrollIndicatorGeometry(true, 4.8, 300, true);
    EXPECT_DOUBLE_EQ(phonePressed.stripWidth, 4.8 + 38 + 24);
    // Pressing takes 10 off the tab, from 42.8 to 32.8, while the strip around it keeps its width.
    EXPECT_DOUBLE_EQ(phonePressed.tabWidth, 38 + 4.8 - 10);
    EXPECT_DOUBLE_EQ(phonePressed.tabHeight, 56);
    EXPECT_DOUBLE_EQ(phonePressed.iconSize, 30);
}

TEST(BandStrip, FadesShowWhereBandTilesLieBeyondTheEdges)
{
    struct Case {
        const char *name;
        int tiles;
        Qt::LayoutDirection direction;
        double offset;
        // Without a value the band is not attached yet: the offset passed in is ignored and the
        // band counts as standing at its start.
        std::optional<double> attachedMax;
        bool fadeLeft, fadeRight;
    };
    // Band 800 wide, 8 cells across with gap 8: bw = (800 - 56) / 8 = 93.
    const double fullWidth = 10 * 93 + 9 * 8 - 800;
    const Case cases[] = {
        {"ten tiles before attaching, left to right", 10, Qt::LeftToRight, 40, std::nullopt, false, true},
        {"ten tiles before attaching, right to left", 10, Qt::RightToLeft, 40, std::nullopt, true, false},
        {"scrolled to the end", 10, Qt::LeftToRight, fullWidth, fullWidth, true, false},
        {"in the middle", 10, Qt::RightToLeft, 50, fullWidth, true, true},
        {"eight tiles fit", 8, Qt::LeftToRight, 0, std::nullopt, false, false},
        {"empty band", 0, Qt::LeftToRight, 0, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const BandStripLayout band = layoutBandStrip(c.tiles, 800, 8, 8, c.direction, c.offset, c.attachedMax);
        EXPECT_DOUBLE_EQ(band.cellWidth, 93) << c.name;
        EXPECT_EQ(band.fadeLeft, c.fadeLeft) << c.name;
        EXPECT_EQ(band.fadeRight, c.fadeRight) << c.name;
    }
    EXPECT_DOUBLE_EQ(layoutBandStrip(10, 800, 8, 8, Qt::LeftToRight, 0).maxOffset, fullWidth);
}

// Left to right the result is x less the offset. Right to left, offset 0 shows the last 600 of the
// content, so x = 1000 lands at 1000 - 400 = 600, and at the full offset of 400 the content's left
// end x = 0 is back at 0.
TEST(ScrolledX, OffsetZeroShowsTheStartEdge)
{
    // Content 1000 wide in a 600 viewport.
    EXPECT_DOUBLE_EQ(scrolledX(0, 1000, 600, 0, Qt::LeftToRight), 0);
    EXPECT_DOUBLE_EQ(scrolledX(1000, 1000, 600, 0, Qt::RightToLeft), 600);
    EXPECT_DOUBLE_EQ(scrolledX(0, 1000, 600, 400, Qt::RightToLeft), 0);
    EXPECT_DOUBLE_EQ(scrolledX(400, 1000, 600, 400, Qt::LeftToRight), 0);
}

} // namespace
} // namespace kivoru
