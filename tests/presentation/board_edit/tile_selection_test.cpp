/*
 * Checks the selection rules as plain functions from values to values, without a window, a store
 * or an event loop. They cover three steps of an edit: which tiles a tap leaves selected, which
 * buttons surround a tile and where, and which neighbours make way when it grows. Two helpers turn
 * results into short texts, so a table row can state its outcome and a failure prints readably.
 * The tests share no state and can run in any order.
 */
#include "presentation/board_edit/tile_selection.h"

#include "presentation/board_edit/tile_edit_store_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoru::test {
namespace {

// The tile already selected comes first in the pair and the tapped one second. No value means that
// no pair arises, either because the same tile was tapped or because nothing was selected. In the
// other direction a single selection comes back only when exactly one tile is left; none or two
// give no value.
TEST(TileSelectionRules, ATapOnAnotherTileMakesAnOrderedPairAndOneSurvivorIsSingle)
{
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    EXPECT_EQ(multiSelectionAfterTileTap(a, b), (std::vector<QString>{a, b}));
    EXPECT_EQ(multiSelectionAfterTileTap(b, a), (std::vector<QString>{b, a}));
    EXPECT_EQ(multiSelectionAfterTileTap(a, a), std::nullopt);
    EXPECT_EQ(multiSelectionAfterTileTap(std::nullopt, a), std::nullopt);
    EXPECT_EQ(singleSelectionAfterMultiToggle({a}), a);
    EXPECT_EQ(singleSelectionAfterMultiToggle({}), std::nullopt);
    EXPECT_EQ(singleSelectionAfterMultiToggle({a, b}), std::nullopt);
}

// Which size buttons a tile gets: "W" widen, "N" narrow, "T" taller, "S" shorter.
std::string sizeButtons(const SelectionOverlayGeometry &g)
{
    // The letters come in this fixed order, so expected strings must keep it: "WN", not "NW".
    return std::string(g.widen ? "W" : "") + (g.narrow ? "N" : "") + (g.taller ? "T" : "") + (g.shorter ? "S" : "");
}

// The expected letters follow from position and span alone: growing needs a free column or row
// after the tile's end, shrinking a span above 1. The 2 x 1 tile at 0,2 ends at column 2 of 4 and
// row 3 of 3, so it can widen and narrow but not grow taller. Other tiles are not an input.
TEST(TileSelectionRules, SizeButtonsAppearOnlyWhereTheTileCanChange)
{
    struct Case {
        const char *name;
        int column, row, columnSpan, rowSpan;
        std::string buttons;
    };
    // A 4 x 3 grid.
    const Case cases[] = {
        {"1x1 in the middle", 1, 1, 1, 1, "WT"},
        {"right end at the last column", 3, 0, 1, 1, "T"},
        {"2x2 ending at the last column and row", 2, 1, 2, 2, "NS"},
        {"bottom at the last row", 0, 2, 2, 1, "WN"},
        {"whole grid", 0, 0, 4, 3, "NS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same rectangle serves every case, far from the right and bottom edges, so only the
        // grid numbers differ.
        const SelectionOverlayGeometry g = selectionOverlayGeometry({.tileRect = QRectF(100, 100, 80, 80),
                                                                     .screen = QSizeF(1000, 800),
                                                                     .column = c.column,
                                                                     .row = c.row,
                                                                     .columnSpan = c.columnSpan,
                                                                     .rowSpan = c.rowSpan,
                                                                     .gridColumns = 4,
                                                                     .gridRows = 3});
        EXPECT_EQ(sizeButtons(g), c.buttons);
    }
}

// An edge counts as near when less than 30 px remain: 1000 - (771 + 200) = 29 is near, while 30 is
// not. The two edges act separately: the right one moves the edit and width buttons, the bottom
// one the height row.
TEST(TileSelectionRules, NearTheWindowsRightOrBottomEdgeTheButtonsMoveInsideTheTile)
{
    struct Case {
        const char *name;
        QRectF tile;
        Qt::LayoutDirection direction;
        bool nearRight, nearBottom;
        // Left and top positions in window pixels. For the middle tile, edit starts 12 px before
        // the right edge (500 - 12 = 488), the width buttons 21 px before the left edge (300 - 21
        // = 279) and the height row 21 px above the bottom (460 - 21 = 439). Moved inside, they
        // become 971 - 46 = 925, 771 + 4 = 775 and 780 - 46 = 734.
        double editLeft, widthLeft, heightTop;
        // The taller button stands left of the shorter one.
        bool tallerFirstOnScreen;
    };
    // A 2x2 tile (every size button there) in a 1000 x 800 window of a 6 x 6 grid.
    const Case cases[] = {
        {"middle", QRectF(300, 300, 200, 160), Qt::LeftToRight, false, false, 488, 279, 439, true},
        {"29 px from the right", QRectF(771, 300, 200, 160), Qt::LeftToRight, true, false, 925, 775, 439, true},
        {"exactly 30 px from the right stays outside", QRectF(770, 300, 200, 160), Qt::LeftToRight, false, false, 958,
         749, 439, true},
        {"near the bottom", QRectF(300, 620, 200, 160), Qt::LeftToRight, false, true, 488, 279, 734, true},
        {"right to left reverses the height row", QRectF(300, 300, 200, 160), Qt::RightToLeft, false, false, 488, 279,
         439, false},
        {"right to left near both edges", QRectF(771, 620, 200, 160), Qt::RightToLeft, true, true, 925, 775, 734,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionOverlayGeometry g = selectionOverlayGeometry({.tileRect = c.tile,
                                                                     .screen = QSizeF(1000, 800),
                                                                     .column = 2,
                                                                     .row = 2,
                                                                     .columnSpan = 2,
                                                                     .rowSpan = 2,
                                                                     .gridColumns = 6,
                                                                     .gridRows = 6,
                                                                     .direction = c.direction});
        EXPECT_EQ(g.nearRight, c.nearRight);
        EXPECT_EQ(g.nearBottom, c.nearBottom);
        // The frame stays 5 px outside on all sides, even where the buttons move inside.
        EXPECT_EQ(g.frame, c.tile.adjusted(-5, -5, 5, 5));
        EXPECT_DOUBLE_EQ(g.edit.left(), c.editLeft);
        EXPECT_DOUBLE_EQ(g.edit.top(), c.tile.top() - 12);
        // Must be an ASSERT: the buttons are optional values, and the lines below dereference
        // them.
        ASSERT_TRUE(g.widen && g.narrow && g.taller && g.shorter);
        EXPECT_DOUBLE_EQ(g.widen->left(), c.widthLeft);
        EXPECT_DOUBLE_EQ(g.widen->top(), c.tile.center().y() - 44);
        EXPECT_DOUBLE_EQ(g.narrow->top(), g.widen->top() + 46);
        EXPECT_DOUBLE_EQ(g.taller->top(), c.heightTop);
        EXPECT_EQ(g.taller->left() < g.shorter->left(), c.tallerFirstOnScreen);
        // Direction swaps the two buttons but not the row's place: whichever is on the left starts
        // 44 px before the tile's centre, at 400 - 44 = 356 for the middle tile.
        EXPECT_DOUBLE_EQ(std::min(g.taller->left(), g.shorter->left()), c.tile.center().x() - 44);
    }
}

// Where the moved tiles go: "id to column,row".
std::vector<std::string> movesOf(const std::optional<std::vector<MovedTile>> &moved)
{
    std::vector<std::string> text;
    // No value means that there is no room, which differs from an empty list, where nothing has to
    // move.
    if (!moved)
        return {"refused"};
    for (const MovedTile &pair : *moved)
        text.push_back(pair.after.id.toStdString() + " to " + std::to_string(pair.after.gridColumn) + "," +
                       std::to_string(pair.after.gridRow));
    return text;
}

// Free cells are searched down each column before the next one. When a grows to 2 x 1 in a 3 x 2
// grid, cell 0,0 is taken and 0,1 is free, so b goes there and not to 2,0. A cell given to one
// moved tile is taken for the next: b gets 2,0 and c then 2,1.
TEST(TileSelectionRules, CoveredTilesMoveToTheFirstFreeCellColumnByColumn)
{
    struct Case {
        const char *name;
        std::vector<TileEntity> tiles;
        // In the rows below, the grid's size comes first and then the span that tile a is to get.
        int columns, rows, columnSpan, rowSpan;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"the free cell below comes before the one to the right",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0)},
         3,
         2,
         2,
         1,
         {"b to 0,1"}},
        {"a tile already clear is not moved",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 2, 0)},
         3,
         2,
         2,
         1,
         {}},
        {"two covered tiles in plan order",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0),
          boardTile(QStringLiteral("c"), 0, 1)},
         3,
         2,
         2,
         2,
         {"b to 2,0", "c to 2,1"}},
        {"no room",
         {boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0)},
         2,
         1,
         2,
         1,
         {"refused"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Later than the time the tiles start with, so the checks below can tell a new stamp from
        // the old one.
        const DateTime now = atSecond(1'750'000'000);
        const std::optional<std::vector<MovedTile>> moved = tilesMovedAside(
            sharedTiles(c.tiles), c.columns, c.rows, QStringLiteral("a"), 0, 0, c.columnSpan, c.rowSpan, now);
        EXPECT_EQ(movesOf(moved), c.moves);
        // A refused case has no list to go through, and an empty list passes without a check.
        if (moved)
            for (const MovedTile &pair : *moved) {
                // Both states travel with each move: the new one carries the time passed in, the
                // old one keeps its own.
                EXPECT_EQ(pair.after.updatedAt, now);
                EXPECT_EQ(pair.before.updatedAt, atSecond(1'600'000'000));
            }
    }
}

} // namespace
} // namespace kivoru::test
