/*
 * Checks the arithmetic behind the board editor's grid without building a widget: plain values go
 * in and the results are compared with figures derived by hand. The geometry cases run through one
 * parameterised test, with shared constants spelling out the expected cell sizes. The other layout
 * tests call layoutEditGrid and then question the result through its fields, cellRect and cellAt,
 * whose coordinates start inside the padding. The remaining tests feed small tables to free
 * functions that decide free cells, taps, inks, looks and stripes. The tests share constants but
 * no changing state, so they can run in any order.
 */
#include "presentation/board_edit/edit_grid_layout.h"

#include "presentation/widgets/grid_tiles.h"
#include "presentation/widgets/reading_line_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::gridTile;

// What a layout must come to, worked out by hand from the area, the density and the board.
struct GeometryCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores, as GoogleTest demands.
    std::string name;
    EditGridLayoutInput input;
    // Taken off on each of the four sides: 8 at full density, 4.8 at a density of 0.6.
    double padding;
    // A double because a scrolling board shows part of a further column: 4 visible columns of 6
    // come to 4.3, so that the cut-off cell tells the user there is more.
    double columnsShown;
    // Counts the band as a row where it is on: 3 grid rows and the band give 4 in the case with
    // the band inside.
    double rowsShown;
    double gap;
    double cellWidth;
    double cellHeight;
    // Distance from the top of the stack to the top of row 0. It stays 0 when magnified even with
    // the band on, since the strip then takes no room inside the stack.
    double bandOffset;
    // Speaks only of the unmagnified board that shows fewer columns than it has. The magnified
    // cases expect false although their content is larger than the area.
    bool scrollable;
    QSizeF contentSize;
    QSizeF stackSize;
    // One cell and two gaps where the band is on, 0 where it is off. The magnified view with an
    // empty band is the exception, with a fixed 72.
    double bandStripHeight;
};

// Needs no set-up of its own; it only ties the suite's name to the parameter type that TEST_P and
// INSTANTIATE_TEST_SUITE_P use.
class EditGridGeometry : public testing::TestWithParam<GeometryCase> {};

// Padding and the two counts are compared almost to the last bit. The other lengths get a
// tolerance of 1e-9, because the layout may divide and add in another order than the constants
// below and so round differently. The checks are EXPECT rather than ASSERT, so one wrong figure
// still lets the others be reported.
TEST_P(EditGridGeometry, SizesTheCellsForTheColumnsAndRowsShown)
{
    const GeometryCase &c = GetParam();
    const EditGridLayout layout = layoutEditGrid(c.input);
    EXPECT_DOUBLE_EQ(layout.padding, c.padding);
    EXPECT_DOUBLE_EQ(layout.columnsShown, c.columnsShown);
    EXPECT_DOUBLE_EQ(layout.rowsShown, c.rowsShown);
    EXPECT_NEAR(layout.gap, c.gap, 1e-9);
    EXPECT_NEAR(layout.cellWidth, c.cellWidth, 1e-9);
    EXPECT_NEAR(layout.cellHeight, c.cellHeight, 1e-9);
    EXPECT_NEAR(layout.bandOffset, c.bandOffset, 1e-9);
    EXPECT_EQ(layout.scrollable, c.scrollable);
    EXPECT_NEAR(layout.contentSize.width(), c.contentSize.width(), 1e-9);
    EXPECT_NEAR(layout.contentSize.height(), c.contentSize.height(), 1e-9);
    EXPECT_NEAR(layout.stackSize.width(), c.stackSize.width(), 1e-9);
    EXPECT_NEAR(layout.stackSize.height(), c.stackSize.height(), 1e-9);
    EXPECT_NEAR(layout.bandStripHeight, c.bandStripHeight, 1e-9);
}

// A 1000 x 616 area on a large screen leaves 984 x 600 inside the padding of 8.
constexpr double kFreeW = 984;
// The rows divide this height: three rows with two gaps of 8 leave (600 - 16) / 3, about 194.67,
// for each cell.
constexpr double kFreeH = 600;
// 6 columns, 4 of them visible: cells for 4.3 columns, the content 6 cells and 5 gaps wide.
constexpr double kScrollW = (kFreeW - 3.3 * 8) / 4.3;
// A phone, upright (390 x 700) and wide (700 x 390): padding 4.8, gap 8 x 0.6.
constexpr double kPhoneP = 4.8;
// Equal to the padding only because both start from 8 and shrink with the density; the two are
// kept apart so that the formulas below show which one they subtract.
constexpr double kPhoneG = 4.8;
// Upright shows three columns with two gaps between them: (390 - 9.6 - 9.6) / 3 = 123.6.
constexpr double kUprightW = (390 - 2 * kPhoneP - 2 * kPhoneG) / 3;
// Upright shows five rows, the band being one of them. Four ordinary gaps and the band's two extra
// ones come off first: (700 - 9.6 - 19.2 - 9.6) / 5 = 132.32.
constexpr double kUprightH = (700 - 2 * kPhoneP - 4 * kPhoneG - 2 * kPhoneG) / 5;
// Turned on its side, the phone shows five columns and three rows: (700 - 9.6 - 19.2) / 5 =
// 134.24.
constexpr double kWideW = (700 - 2 * kPhoneP - 4 * kPhoneG) / 5;
// Three rows with the band among them, so two ordinary gaps and two extra ones: (390 - 9.6 - 9.6 -
// 9.6) / 3 = 120.4.
constexpr double kWideH = (390 - 2 * kPhoneP - 2 * kPhoneG - 2 * kPhoneG) / 3;
// Band on with spacing 6 (48) in a 1000 x 316 area: the two extra row gaps cap the gap at
// 300 / (2 x 5) = 30; the band's strip is one cell and two gaps, row 0 one gap below it.
constexpr double kBandG = 30;
// Three grid rows and the band make four cells with five gaps in all: (300 - 90 - 60) / 4 = 37.5.
// The cap on the gap leaves the cells half of the height; at the full 48, five gaps would take 240
// of the 300. Row 0 then starts at 37.5 + 90 = 127.5.
constexpr double kBandH = (300 - 3 * kBandG - 2 * kBandG) / 4;

// Inputs that a case leaves out keep their defaults, so a changed default can shift these figures.
// With four of six columns visible a cell is (984 - 26.4) / 4.3, about 222.7, and the content
// about 1376.2 wide. When magnified, the visible count has no say: the wide case asks for 4 and
// gets 5. A board with fewer columns or rows than the view could show keeps its own number. An
// empty band shortens the strip to 72 but leaves the cell height as it is with band tiles.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditGridGeometry,
    testing::Values(GeometryCase{"all_columns_fill_the_area",
                                 {.width = 1000, .height = 616, .gridColumns = 6, .gridRows = 3, .visibleColumns = 6},
                                 8,
                                 6,
                                 3,
                                 8,
                                 (kFreeW - 5 * 8) / 6,
                                 (kFreeH - 2 * 8) / 3,
                                 0,
                                 false,
                                 QSizeF(kFreeW, kFreeH),
                                 QSizeF(kFreeW, kFreeH),
                                 0},
                    GeometryCase{"six_columns_four_visible",
                                 {.width = 1000, .height = 616, .gridColumns = 6, .gridRows = 3, .visibleColumns = 4},
                                 8,
                                 4.3,
                                 3,
                                 8,
                                 kScrollW,
                                 (kFreeH - 2 * 8) / 3,
                                 0,
                                 true,
                                 QSizeF(6 * kScrollW + 5 * 8, kFreeH),
                                 QSizeF(6 * kScrollW + 5 * 8, kFreeH),
                                 0},
                    GeometryCase{"a_visible_count_of_zero_shows_every_column",
                                 {.width = 1000, .height = 616, .gridColumns = 6, .gridRows = 3, .visibleColumns = 0},
                                 8,
                                 6,
                                 3,
                                 8,
                                 (kFreeW - 5 * 8) / 6,
                                 (kFreeH - 2 * 8) / 3,
                                 0,
                                 false,
                                 QSizeF(kFreeW, kFreeH),
                                 QSizeF(kFreeW, kFreeH),
                                 0},
                    GeometryCase{"band_inside_takes_a_row_and_two_extra_gaps",
                                 {.width = 1000,
                                  .height = 316,
                                  .gridColumns = 4,
                                  .gridRows = 3,
                                  .visibleColumns = 4,
                                  .bandOn = true,
                                  .tileSpacingScale = 6},
                                 8,
                                 4,
                                 4,
                                 kBandG,
                                 (kFreeW - 3 * kBandG) / 4,
                                 kBandH,
                                 kBandH + 3 * kBandG,
                                 false,
                                 QSizeF(kFreeW, 300),
                                 QSizeF(kFreeW, 300),
                                 kBandH + 2 * kBandG},
                    GeometryCase{"magnified_upright_six_by_five_with_the_band",
                                 {.width = 390,
                                  .height = 700,
                                  .densityScale = 0.6,
                                  .gridColumns = 6,
                                  .gridRows = 5,
                                  .visibleColumns = 6,
                                  .bandOn = true,
                                  .magnified = true,
                                  .bandHasTiles = true},
                                 kPhoneP,
                                 3,
                                 5,
                                 kPhoneG,
                                 kUprightW,
                                 kUprightH,
                                 0,
                                 false,
                                 QSizeF(6 * kUprightW + 5 * kPhoneG, 5 * kUprightH + 4 * kPhoneG),
                                 QSizeF(6 * kUprightW + 5 * kPhoneG, 5 * kUprightH + 4 * kPhoneG),
                                 kUprightH + 2 * kPhoneG},
                    GeometryCase{"magnified_upright_with_an_empty_band",
                                 {.width = 390,
                                  .height = 700,
                                  .densityScale = 0.6,
                                  .gridColumns = 6,
                                  .gridRows = 5,
                                  .visibleColumns = 6,
                                  .bandOn = true,
                                  .magnified = true},
                                 kPhoneP,
                                 3,
                                 5,
                                 kPhoneG,
                                 kUprightW,
                                 kUprightH,
                                 0,
                                 false,
                                 QSizeF(6 * kUprightW + 5 * kPhoneG, 5 * kUprightH + 4 * kPhoneG),
                                 QSizeF(6 * kUprightW + 5 * kPhoneG, 5 * kUprightH + 4 * kPhoneG),
                                 72},
                    GeometryCase{"magnified_wide_five_columns_three_rows",
                                 {.width = 700,
                                  .height = 390,
                                  .densityScale = 0.6,
                                  .gridColumns = 6,
                                  .gridRows = 5,
                                  .visibleColumns = 4,
                                  .bandOn = true,
                                  .magnified = true,
                                  .bandHasTiles = true},
                                 kPhoneP,
                                 5,
                                 3,
                                 kPhoneG,
                                 kWideW,
                                 kWideH,
                                 0,
                                 false,
                                 QSizeF(6 * kWideW + 5 * kPhoneG, 5 * kWideH + 4 * kPhoneG),
                                 QSizeF(6 * kWideW + 5 * kPhoneG, 5 * kWideH + 4 * kPhoneG),
                                 kWideH + 2 * kPhoneG},
                    GeometryCase{"magnified_small_board_keeps_its_own_columns",
                                 {.width = 390,
                                  .height = 700,
                                  .densityScale = 0.6,
                                  .gridColumns = 2,
                                  .gridRows = 2,
                                  .visibleColumns = 2,
                                  .magnified = true},
                                 kPhoneP,
                                 2,
                                 2,
                                 kPhoneG,
                                 (390 - 2 * kPhoneP - kPhoneG) / 2,
                                 (700 - 2 * kPhoneP - kPhoneG) / 2,
                                 0,
                                 false,
                                 QSizeF(390 - 2 * kPhoneP, 700 - 2 * kPhoneP),
                                 QSizeF(390 - 2 * kPhoneP, 700 - 2 * kPhoneP),
                                 0}),
    [](const testing::TestParamInfo<GeometryCase> &info) { return info.param.name; });

// Columns are counted from the reading direction's start, so right to left mirrors the rectangles
// while the column numbers stay the same. Hit-testing has to mirror in the same way, or a tap
// would land on the opposite column; the round trip through cellRect and cellAt checks that.
TEST(EditGridLayout, ColumnZeroStandsAtTheStartEdgeInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        const EditGridLayout layout = layoutEditGrid({.width = 1000,
                                                      .height = 616,
                                                      .gridColumns = 6,
                                                      .gridRows = 3,
                                                      .visibleColumns = 6,
                                                      .direction = direction});
        const double w = layout.cellWidth;
        const double g = layout.gap;
        const bool rtl = direction == Qt::RightToLeft;
        // The offset is measured from the start edge, left or right, so one table serves both
        // directions.
        struct Expected {
            int column, row, columnSpan, rowSpan;
            double sideOffset;
        };
        // The first cell, the far corner and a span. With cells about 157.33 wide, column 5 starts
        // 5 x 165.33 = 826.67 from the start edge and ends at 984, exactly the free width.
        for (const Expected &e :
             {Expected{0, 0, 1, 1, 0}, Expected{5, 2, 1, 1, 5 * (w + g)}, Expected{2, 1, 2, 2, 2 * (w + g)}}) {
            const QRectF rect = layout.cellRect(e.column, e.row, e.columnSpan, e.rowSpan);
            // A span also swallows the gaps between its cells, one fewer than the cells it covers.
            const double width = e.columnSpan * w + (e.columnSpan - 1) * g;
            EXPECT_NEAR(rect.width(), width, 1e-9);
            EXPECT_NEAR(rect.height(), e.rowSpan * layout.cellHeight + (e.rowSpan - 1) * g, 1e-9);
            EXPECT_NEAR(rect.top(), e.row * (layout.cellHeight + g), 1e-9);
            EXPECT_NEAR(rtl ? kFreeW - rect.right() : rect.left(), e.sideOffset, 1e-9) << e.column << ',' << e.row;
            // The cell's centre hits the cell (the first one of a span).
            const auto hit = layout.cellAt(layout.cellRect(e.column, e.row).center());
            ASSERT_TRUE(hit);
            EXPECT_EQ(*hit, std::make_pair(e.column, e.row));
        }
        // A gap between two columns belongs to no cell.
        const QRectF first = layout.cellRect(0, 0);
        // Column 1 lies to the left of column 0 when reading right to left, so the gap is looked
        // for on that side.
        const double gapX = rtl ? first.left() - g / 2 : first.right() + g / 2;
        EXPECT_FALSE(layout.cellAt(QPointF(gapX, first.center().y())));
        EXPECT_FALSE(layout.cellAt(QPointF(first.center().x(), -1)));
    }
}

// The shading ends half a gap past its last column, midway to the next one. With a gap of 8 and
// cells about 157.33 wide, two columns give 314.67 + 12 = 326.67.
TEST(EditGridLayout, CorePackShadingStandsAgainstTheStartEdgeBelowTheBand)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        const EditGridLayout layout = layoutEditGrid({.width = 1000,
                                                      .height = 616,
                                                      .gridColumns = 6,
                                                      .gridRows = 3,
                                                      .visibleColumns = 6,
                                                      .bandOn = true,
                                                      .direction = direction,
                                                      .corePackColumns = 2});
        // An ASSERT, because the next line reads the optional's value.
        ASSERT_TRUE(layout.corePackRect);
        const QRectF shade = *layout.corePackRect;
        const double w = layout.cellWidth;
        const double g = layout.gap;
        // Two cells and one and a half gaps wide, from the top of row 0 to the stack's bottom.
        EXPECT_NEAR(shade.width(), 2 * w + 1.5 * g, 1e-9);
        // Without this, the check of the top edge would also pass for a band that took no room,
        // with both values at 0.
        EXPECT_GT(layout.bandOffset, 0);
        EXPECT_NEAR(shade.top(), layout.bandOffset, 1e-9);
        EXPECT_NEAR(shade.bottom(), layout.stackSize.height(), 1e-9);
        if (direction == Qt::RightToLeft)
            EXPECT_NEAR(shade.right(), layout.stackSize.width(), 1e-9);
        else
            EXPECT_NEAR(shade.left(), 0, 1e-9);
        // It lies under the first two columns' cells.
        EXPECT_TRUE(shade.contains(layout.cellRect(0, 0, 2, 3)));
    }
    // With no core-pack columns asked for there is no rectangle at all, rather than one of zero
    // width.
    EXPECT_FALSE(layoutEditGrid({.width = 1000, .height = 616, .gridColumns = 6, .gridRows = 3, .visibleColumns = 6})
                     .corePackRect);
}

// A padding of 8 on both sides needs 16, so a width of 12 or a height of 14 would leave a negative
// remainder. The layout has to stop at zero instead of passing negative sizes on.
TEST(EditGridLayout, AreasSmallerThanThePaddingGiveEmptyCellsThatNothingHits)
{
    // The cases shrink both sides, only the width or only the height, and mix in the band, the
    // magnified view and a scrolling board, since each of these sizes its cells differently. A
    // negative area is included as well.
    struct Area {
        double width, height, density;
        bool band, magnified;
        int visible;
    };
    for (const Area &a :
         {Area{0, 0, 1, false, false, 6}, Area{0, 0, 0.6, true, true, 6}, Area{10, 5, 1, true, false, 6},
          Area{12, 900, 1, false, false, 3}, Area{900, 14, 1, true, false, 6}, Area{-5, -5, 1, false, false, 6}}) {
        SCOPED_TRACE(testing::Message() << a.width << 'x' << a.height << (a.band ? " band" : "")
                                        << (a.magnified ? " magnified" : ""));
        const EditGridLayout layout = layoutEditGrid({.width = a.width,
                                                      .height = a.height,
                                                      .densityScale = a.density,
                                                      .gridColumns = 6,
                                                      .gridRows = 3,
                                                      .visibleColumns = a.visible,
                                                      .bandOn = a.band,
                                                      .magnified = a.magnified,
                                                      .corePackColumns = 2});
        for (const double value : {layout.cellWidth, layout.cellHeight, layout.gap, layout.bandGap, layout.bandOffset,
                                   layout.contentSize.width(), layout.contentSize.height(), layout.stackSize.width(),
                                   layout.stackSize.height(), layout.bandStripHeight, layout.corePackRect->width(),
                                   layout.corePackRect->height()}) {
            // Needed beside the next check, because a division by zero can give infinity, which
            // would still pass as not below 0.
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_GE(value, 0);
        }
        // One lost side is enough: at 12 x 900 the cells have no width, whatever height the rows
        // get.
        EXPECT_TRUE(layout.cellWidth == 0 || layout.cellHeight == 0);
        EXPECT_FALSE(layout.cellAt(QPointF(0, 0)));
        // The centre of a cell without area lies on its own edges, so a hit test that counted
        // edges as inside would wrongly report the cell.
        EXPECT_FALSE(layout.cellAt(layout.cellRect(0, 0).center()));
        // A span adds gaps to the cell sizes, so it is checked apart from the single cell for a
        // negative result.
        const QRectF cell = layout.cellRect(1, 1, 2, 2);
        EXPECT_GE(cell.width(), 0);
        EXPECT_GE(cell.height(), 0);
    }
}

// The result lists (column, row) pairs and the comparison is sensitive to order: all of row 0 from
// column 0 up, then row 1.
TEST(EditGridLayout, FreeCellsLeaveOutEveryCoveredCellRowByRow)
{
    struct Case {
        const char *name;
        std::vector<TileEntityPtr> tiles;
        std::vector<std::pair<int, int>> free;
    };
    // The grid is 3 columns by 2 rows, so its last cell is (2, 1). In the partly outside case the
    // tile starts at column -1 and is two wide, which leaves only (0, 1) covered. The low tile
    // stands on row 2, the first row past the end, and so hides nothing.
    const std::vector<Case> cases = {
        {"empty grid", {}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"one tile two wide", {gridTile("a", "a", {0, 0, 2, 1})}, {{2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        // Spans beyond the grid are clamped: 5 x 5 at (2, 0) covers only the last column.
        {"span clamped", {gridTile("a", "a", {2, 0, 5, 5})}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        // A tile wholly beyond the grid hides no plus cell; one partly before it covers the rest.
        {"beyond the grid",
         {gridTile("far", "far", {7, 4}), gridTile("low", "low", {0, 2})},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"partly outside", {gridTile("a", "a", {-1, 1, 2, 1})}, {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}}},
        {"full", {gridTile("a", "a", {0, 0, 3, 2})}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Columns come first, then rows; swapped, the same tiles would be clamped to a grid 2 wide
        // and 3 high.
        EXPECT_EQ(freeEditGridCells(c.tiles, 3, 2), c.free);
    }
}

// A selected tile turns the tap into a deselection, but only on an editable board outside
// multi-select and with no editor open. Those three conditions win over the selection, which is
// why each is tried with a selected tile too.
TEST(EditGridLayout, PlusCellTapActsOnlyWhenNothingElseHoldsTheGrid)
{
    struct Case {
        const char *name;
        EmptyCellTapInput input;
        EmptyCellTap expected;
    };
    // Each row names only what departs from the resting state. The first row passes nothing and
    // expects create, so the defaults must mean an editable board with nothing selected, dragged
    // or open.
    const std::vector<Case> cases = {
        {"free", {}, EmptyCellTap::create},
        {"single selection", {.tileSelected = true}, EmptyCellTap::clearSelection},
        {"multi-select", {.multiSelectMode = true}, EmptyCellTap::none},
        {"multi-select with a selection", {.multiSelectMode = true, .tileSelected = true}, EmptyCellTap::none},
        {"protected", {.editable = false}, EmptyCellTap::none},
        {"protected with a selection", {.editable = false, .tileSelected = true}, EmptyCellTap::none},
        {"dragging", {.dragging = true}, EmptyCellTap::none},
        {"editor open", {.editorOpen = true}, EmptyCellTap::none},
        {"editor open with a selection", {.editorOpen = true, .tileSelected = true}, EmptyCellTap::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(emptyCellTapAction(c.input), c.expected) << c.name;
}

// The threshold itself belongs to the dark ink. The neighbouring doubles from nextafter pin this
// down, so that changing the comparison from at least to above would fail at exactly 0.4.
TEST(EditGridLayout, PlusCellInkIsDarkFromLuminanceFourTenthsUp)
{
    EXPECT_EQ(emptyCellInkForLuminance(0.4), 0xFF2D3436u);
    EXPECT_EQ(emptyCellInkForLuminance(std::nextafter(0.4, 1.0)), 0xFF2D3436u);
    EXPECT_EQ(emptyCellInkForLuminance(std::nextafter(0.4, 0.0)), 0xFFFFFFFFu);
    // The greys on either side of 0.4: 0xA9 lies just below it, 0xAA just above.
    ASSERT_LT(relativeLuminance(0xFFA9A9A9), 0.4);
    // Both greys are asserted first: by the sRGB formula they come to about 0.397 and 0.402. If
    // they no longer enclosed 0.4, the two grey cases below would stop testing the switch between
    // inks.
    ASSERT_GE(relativeLuminance(0xFFAAAAAA), 0.4);
    struct Case {
        Argb background;
        Argb ink;
    };
    for (const Case &c : {Case{0xFFFFFFFF, 0xFF2D3436}, Case{0xFFFAF8F5, 0xFF2D3436}, Case{0xFFAAAAAA, 0xFF2D3436},
                          Case{0xFFA9A9A9, 0xFFFFFFFF}, Case{0xFF000000, 0xFFFFFFFF}, Case{0xFF1565C0, 0xFFFFFFFF}})
        EXPECT_EQ(emptyCellInk(c.background), c.ink) << std::hex << c.background;
}

// Hover and press act on different parts of the look. Press decides the three alphas and overrides
// hover there, while hover alone decides the border width and icon size. A press without hover, as
// by touch, therefore gives 30, 50 and 110 with the thin border of 1.0 and the icon of 34. The
// rendering test draws on the resting alphas 17 and 70, so a change to them has to be made there
// too.
TEST(EditGridLayout, PlusCellLookFollowsHoverAndPress)
{
    struct Case {
        bool hovered, pressed;
        EmptyCellLook look;
    };
    for (const Case &c : {Case{false, false, {17, 28, 1.0, 70, 34}}, Case{true, false, {22, 38, 1.5, 85, 38}},
                          Case{true, true, {30, 50, 1.5, 110, 38}}, Case{false, true, {30, 50, 1.0, 110, 34}}}) {
        const EmptyCellLook look = emptyCellLook(c.hovered, c.pressed);
        EXPECT_EQ(look, c.look) << "hovered " << c.hovered << " pressed " << c.pressed << ": " << look.fillAlpha << ' '
                                << look.borderAlpha << ' ' << look.borderWidth << ' ' << look.iconAlpha << ' '
                                << look.iconSize;
    }
}

// Each stripe drops the full height while moving left by the same amount, so it slopes at 45
// degrees. Starts run past the right edge because such a stripe still crosses the box lower down.
// At 40 x 10 the limit is 50: 0, 18 and 36 are taken and 54 is not. Ends may lie outside the box,
// as the first at x = -10 does.
TEST(EditGridLayout, StripesFallToTheLeftEighteenApart)
{
    const std::vector<QLineF> lines = diagonalStripeLines(QSizeF(40, 10));
    const std::vector<QLineF> expected = {QLineF(0, 0, -10, 10), QLineF(18, 0, 8, 10), QLineF(36, 0, 26, 10)};
    EXPECT_EQ(lines, expected);
    // Lines start while x is below width + height: a 1 x 35 box gets x = 0 and 18.
    EXPECT_EQ(diagonalStripeLines(QSizeF(1, 35)).size(), 2u);
    // The limit is then 0 and the first start, 0, is not below it, so an empty box gets no stripe.
    // The same strictness keeps 36 out of the 1 x 35 box.
    EXPECT_TRUE(diagonalStripeLines(QSizeF(0, 0)).empty());
}

} // namespace
} // namespace kivoru
