/*
 * Checks the decisions behind a tile drag without any widget, mostly through tables of cases.
 * Small boards are built from ids and cells, wrapped in a DragBoard with the grid's size, and
 * given to the functions that plan a drop and outline its preview; the two are expected to agree
 * on what moves and what is refused. Further tables cover the cell under the press, the first
 * layout of unplaced tiles and the scrolling at the edges. The two-finger gesture carries state
 * from call to call, so its test plays presses and lifts in a fixed order.
 */
#include "presentation/board_edit/edit_grid_drag.h"

#include "presentation/widgets/grid_tiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::gridTile;

// Each place is column, row, column span and row span. Spans left out count as 1, and an empty {}
// stands for a 1x1 tile at (0, 0).
std::vector<TileEntityPtr> dragTiles(std::initializer_list<std::pair<const char *, test::Placed>> placed)
{
    std::vector<TileEntityPtr> tiles;
    for (const auto &[id, at] : placed)
        tiles.push_back(gridTile(QString::fromLatin1(id), QStringLiteral("w"), at));
    return tiles;
}

// Builds an expected plan. Plans are compared entry by entry, so the moves have to be listed in
// the order the planner gives them: the dragged group first, then the tiles that make room.
PlacementPlan movesOf(std::initializer_list<std::tuple<const char *, int, int>> moves)
{
    PlacementPlan plan;
    for (const auto &[id, column, row] : moves)
        plan.push_back({QString::fromLatin1(id), {column, row}});
    return plan;
}

TEST(EditGridDrag, DropPlansSwapMakeRoomRefuseAndClamp)
{
    // In the 2x2 case "wide" takes (2, 0) and (3, 0), so "big" must leave. At (0, 0) it would hit
    // "x" at (0, 1), at (1, 0) and (2, 0) it would hit "wide", and at (0, 1) "x" again; (1, 1) is
    // the first place with four free cells. With only 2 rows and "y" at (1, 1) no such place is
    // left, and the whole drop is refused.
    const struct {
        const char *name;
        std::vector<TileEntityPtr> tiles;
        int columns;
        int rows;
        // The group keeps its shape around the dragged tile, and its outermost member sets the
        // limit. With "a" and "b" side by side and a target column of 3, "b" would land in column
        // 4 of a grid that ends at 3, so both shift back by one to columns 2 and 3.
        QSet<QString> group;
        const char *dragged;
        // The wanted cell for the dragged tile's top left corner, which may lie outside the grid.
        // A 2x2 tile on a 4 x 3 grid can start at column 4 - 2 = 2 and row 3 - 2 = 1 at most, so
        // (3, 2) becomes (2, 1).
        GridCell target;
        // nullopt means the drop is refused, while an empty plan means it is allowed but leaves
        // everything in place. The clamping comes before that comparison, so a target past the
        // edge can still end on the tile's own cell.
        std::optional<PlacementPlan> expected;
    } cases[] = {
        {"two 1x1 tiles swap",
         dragTiles({{"a", {0, 0}}, {"b", {1, 0}}, {"c", {2, 0}}}),
         4,
         3,
         {"a"},
         "a",
         {1, 0},
         movesOf({{"a", 1, 0}, {"b", 0, 0}})},
        {"a 2x2 tile that does not fit the old cell goes to the first free place",
         dragTiles({{"wide", {0, 0, 2, 1}}, {"big", {2, 0, 2, 2}}, {"x", {0, 1}}}),
         4,
         3,
         {"wide"},
         "wide",
         {2, 0},
         movesOf({{"wide", 2, 0}, {"big", 1, 1}})},
        {"no free place refuses",
         dragTiles({{"wide", {0, 0, 2, 1}}, {"big", {2, 0, 2, 2}}, {"x", {0, 1}}, {"y", {1, 1}}}),
         4,
         2,
         {"wide"},
         "wide",
         {2, 0},
         std::nullopt},
        {"clamped at the right and bottom edges",
         dragTiles({{"sq", {0, 0, 2, 2}}}),
         4,
         3,
         {"sq"},
         "sq",
         {3, 2},
         movesOf({{"sq", 2, 1}})},
        {"a target beyond the left and top edge",
         dragTiles({{"a", {2, 2}}}),
         4,
         3,
         {"a"},
         "a",
         {-3, -1},
         movesOf({{"a", 0, 0}})},
        {"release on the own cell moves nothing",
         dragTiles({{"a", {1, 1}}, {"b", {2, 1}}}),
         4,
         3,
         {"a"},
         "a",
         {1, 1},
         PlacementPlan{}},
        {"clamped onto the own cell moves nothing",
         dragTiles({{"sq", {2, 1, 2, 2}}}),
         4,
         3,
         {"sq"},
         "sq",
         {3, 2},
         PlacementPlan{}},
        {"a group moves together and the tiles it covers make room",
         dragTiles({{"a", {0, 0}}, {"b", {1, 0}}, {"c", {0, 1}}}),
         4,
         2,
         {"a", "b"},
         "a",
         {0, 1},
         movesOf({{"a", 0, 1}, {"b", 1, 1}, {"c", 0, 0}})},
        {"a group is clamped as a whole",
         dragTiles({{"a", {0, 0}}, {"b", {1, 0}}}),
         4,
         2,
         {"a", "b"},
         "a",
         {3, 0},
         movesOf({{"a", 2, 0}, {"b", 3, 0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DragBoard board{c.tiles, c.columns, c.rows};
        // The result is dereferenced without a check for the end, so each case has to name a
        // dragged tile that is in its own list.
        const TileEntityPtr dragged = *std::find_if(c.tiles.begin(), c.tiles.end(), [&](const TileEntityPtr &tile) {
            return tile->id == QString::fromLatin1(c.dragged);
        });
        const std::optional<PlacementPlan> plan =
            EditGridDrag::computeDropPlan(board, c.group, *dragged, c.target.column, c.target.row);
        // Stops before the comparison when one side is refused and the other is not, so both
        // optionals hold a plan when they are dereferenced.
        ASSERT_EQ(plan.has_value(), c.expected.has_value());
        if (plan) {
            EXPECT_EQ(*plan, *c.expected);
        }
    }
}

TEST(EditGridDrag, PreviewsShowPlannedCellsInTheirColoursOrTheGroupInRed)
{
    const std::vector<TileEntityPtr> tiles = dragTiles({{"a", {0, 0}}, {"b", {1, 0}}, {"c", {0, 1}}});
    const DragBoard board{tiles, 3, 2};
    using K = DropOutlineKind;
    const struct {
        const char *name;
        QSet<QString> group;
        GridCell target;
        // An outline is the tile id, its cell, the column and row spans and the kind. A drop that
        // moves nothing is previewed in red just like a refused one, although the planner tells
        // the two apart.
        std::vector<DropOutline> expected;
    } cases[] = {
        {"swap: the dragged tile in the primary colour, the other in blue",
         {"a"},
         {1, 0},
         {{"a", {1, 0}, 1, 1, K::group}, {"b", {0, 0}, 1, 1, K::displaced}}},
        {"own cell: red where it stands", {"a"}, {0, 0}, {{"a", {0, 0}, 1, 1, K::refused}}},
        {"a group that lands on its own cells is red at its offsets",
         {"a", "b"},
         {0, 0},
         {{"a", {0, 0}, 1, 1, K::refused}, {"b", {1, 0}, 1, 1, K::refused}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditGridDrag::dropPreviews(board, c.group, QStringLiteral("a"), c.target), c.expected);
    }
    // A refused single drop: every cell is taken by a 2x2 tile that cannot move anywhere.
    const std::vector<TileEntityPtr> full =
        dragTiles({{"wide", {0, 0, 2, 1}}, {"big", {2, 0, 2, 2}}, {"x", {0, 1}}, {"y", {1, 1}}});
    // The red outline lies at the target (2, 0) with the tile's own 2x1 span, not at its old cell,
    // and "big" gets no outline because nothing would move.
    EXPECT_EQ(EditGridDrag::dropPreviews({full, 4, 2}, {"wide"}, QStringLiteral("wide"), {2, 0}),
              (std::vector<DropOutline>{{"wide", {2, 0}, 2, 1, K::refused}}));
}

TEST(EditGridDrag, TheGrabCellIsMeasuredFromThePressAndMirroredRightToLeft)
{
    // Cells 100 x 80 with a gap of 10; a tile 3 wide and 2 high.
    const struct {
        QPointF local;
        bool rtl;
        GridCell expected;
    } cases[] = {
        {{5, 5}, false, {0, 0}},   {{115, 95}, false, {1, 1}}, {{250, 20}, false, {2, 0}}, {{500, 500}, false, {2, 1}},
        {{-4, -4}, false, {0, 0}}, {{5, 5}, true, {2, 0}},     {{250, 95}, true, {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x() << "," << c.local.y() << (c.rtl ? " rtl" : " ltr"));
        // A cell and its gap take 110 x 90, so (115, 95) is in column 1, row 1, and 250 / 110
        // gives column 2. Points outside the tile are held to its nearest cell: (500, 500) gives
        // (2, 1). Right to left the columns count from the other side, so x = 5 is in column 2.
        EXPECT_EQ(EditGridDrag::grabCell(c.local, 100, 80, 10, 3, 2, 6, 4, c.rtl), c.expected);
    }
    // Spans wider than the grid count as the grid.
    EXPECT_EQ(EditGridDrag::grabCell({500, 5}, 100, 80, 10, 9, 1, 2, 4, false), (GridCell{1, 0}));
}

TEST(EditGridDrag, TheFirstCellLayoutPlacesTilesInReadingOrderOnlyWhenAllShareTheFirstCell)
{
    const auto cellsOf = [](const std::vector<TileEntityPtr> &tiles) {
        std::vector<std::pair<int, int>> cells;
        for (const TileEntityPtr &tile : tiles)
            cells.emplace_back(tile->gridColumn, tile->gridRow);
        return cells;
    };
    using Cells = std::vector<std::pair<int, int>>;
    // A 2x1 tile skips the place where it does not fit; one that finds no room keeps (0, 0).
    const std::optional<std::vector<TileEntityPtr>> laidOut = EditGridDrag::firstCellLayout(
        dragTiles({{"a", {}}, {"b", {0, 0, 1, 1}}, {"wide", {0, 0, 2, 1}}, {"c", {}}, {"d", {}}, {"e", {}}}), 3, 2);
    ASSERT_TRUE(laidOut);
    // "wide" needs two columns and finds one left at (2, 0), so it goes to (0, 1). The search
    // starts over for the next tile, which lets "c" fill the skipped (2, 0); "d" takes (2, 1) and
    // the board is full, leaving "e" at (0, 0).
    EXPECT_EQ(cellsOf(*laidOut), (Cells{{0, 0}, {1, 0}, {0, 1}, {2, 0}, {2, 1}, {0, 0}}));
    // The tiles come back in the order they were given, whatever cells they got.
    EXPECT_EQ((*laidOut)[2]->id, QStringLiteral("wide"));

    EXPECT_FALSE(EditGridDrag::firstCellLayout(dragTiles({{"only", {}}}), 3, 2)) << "one tile is left alone";
    EXPECT_FALSE(EditGridDrag::firstCellLayout(dragTiles({{"a", {}}, {"b", {1, 0}}}), 3, 2)) << "not all at (0, 0)";
}

TEST(EditGridDrag, AutoScrollZonesAndStepsFollowTheSideOfTheContent)
{
    // The zones are 60 pixels deep on both sides, and their inner borders at 60 and 940 do not
    // belong to them.
    EXPECT_EQ(autoScrollZoneAt(59.9, 1000), AutoScrollZone::left);
    EXPECT_EQ(autoScrollZoneAt(60, 1000), AutoScrollZone::none);
    EXPECT_EQ(autoScrollZoneAt(940, 1000), AutoScrollZone::none);
    EXPECT_EQ(autoScrollZoneAt(940.1, 1000), AutoScrollZone::right);
    const struct {
        AutoScrollZone zone;
        Qt::LayoutDirection direction;
        // The offset counts from the reading start, so the left zone raises it right to left and
        // lowers it left to right. A step is 8 and the result stays between 0 and the maximum: 5 -
        // 8 gives 0, and 98 + 8 gives 100.
        double offset;
        double expected;
    } cases[] = {
        {AutoScrollZone::right, Qt::LeftToRight, 10, 18}, {AutoScrollZone::left, Qt::LeftToRight, 10, 2},
        {AutoScrollZone::left, Qt::LeftToRight, 5, 0},    {AutoScrollZone::left, Qt::RightToLeft, 10, 18},
        {AutoScrollZone::right, Qt::RightToLeft, 10, 2},  {AutoScrollZone::right, Qt::LeftToRight, 98, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(autoScrolledOffset(c.zone, c.direction, c.offset, 100), c.expected);
}

TEST(EditGridDrag, ASecondFingerSwipeOfMoreThan80PixelsUndoesTowardTheReadingStart)
{
    using Swipe = TwoFingerGesture::Swipe;
    const struct {
        double dx;
        bool rtl;
        bool magnified;
        Swipe expected;
    } cases[] = {
        {-81, false, false, Swipe::undo}, {-80, false, false, Swipe::none}, {81, false, false, Swipe::redo},
        {80, false, false, Swipe::none},  {-81, true, false, Swipe::redo},  {81, true, false, Swipe::undo},
        {-81, false, true, Swipe::none},  {81, true, true, Swipe::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << (c.rtl ? " rtl" : " ltr") << (c.magnified ? " magnified" : ""));
        TwoFingerGesture fingers;
        EXPECT_FALSE(fingers.pointerDown(100, c.magnified));
        // The second finger going down reports whether a two-finger pan begins, which happens on a
        // magnified grid. There the same travel gives no undo or redo.
        EXPECT_EQ(fingers.pointerDown(300, c.magnified), c.magnified);
        EXPECT_EQ(fingers.multiTouchPan(), c.magnified);
        // The swipe is measured from where the second finger went down, x = 300, and not from the
        // first finger at 100. Exactly 80 pixels is still no swipe.
        EXPECT_EQ(fingers.pointerUp(300 + c.dx, c.rtl), c.expected);
        EXPECT_FALSE(fingers.multiTouchPan()) << "one finger left ends the pan";
        EXPECT_EQ(fingers.pointerUp(100, c.rtl), Swipe::none) << "the last finger alone swipes nothing";
        EXPECT_EQ(fingers.activePointers(), 0);
    }
    // Lost pointers never push the count below 0 or above 10.
    TwoFingerGesture fingers;
    for (int i = 0; i < 14; ++i)
        fingers.pointerDown(i, false);
    EXPECT_EQ(fingers.activePointers(), kMaxActivePointers);
    for (int i = 0; i < 14; ++i)
        fingers.pointerCancel();
    EXPECT_EQ(fingers.activePointers(), 0);
    // No start position is left behind from which a later gesture could be measured.
    EXPECT_FALSE(fingers.swipeStartX());
}

} // namespace
} // namespace kivoru
