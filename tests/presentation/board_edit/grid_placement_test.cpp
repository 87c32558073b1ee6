#include "presentation/board_edit/grid_placement.h"

#include "presentation/widgets/grid_tiles.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::gridTile;
using test::Placed;

TileEntityPtr placedTile(const QString &id, Placed at)
{
    return gridTile(id, QStringLiteral("w"), at);
}

// The taken cells of an occupancy as "column,row" strings, row by row.
std::set<std::string> takenCells(const GridOccupancy &occupancy)
{
    std::set<std::string> cells;
    for (int row = 0; row < occupancy.rows(); ++row)
        for (int column = 0; column < occupancy.columns(); ++column)
            if (occupancy.taken(column, row))
                cells.insert(std::to_string(column) + "," + std::to_string(row));
    return cells;
}

// A board drawn as rows of characters: '.' is a free cell, '#' a 1 × 1 tile of its own
// ("#<column>,<row>"), and every other character one tile (its id) covering the rectangle
// around all the cells showing it. Tiles are listed in reading order of their first cell,
// except those named in `order`, which come first in that order.
struct DrawnBoard {
    int columns = 0;
    int rows = 0;
    std::vector<TileEntityPtr> tiles;
};

DrawnBoard drawnBoard(const std::vector<std::string> &picture, const std::string &order = {})
{
    DrawnBoard board;
    board.rows = static_cast<int>(picture.size());
    board.columns = picture.empty() ? 0 : static_cast<int>(picture.front().size());
    struct Box {
        int left, top, right, bottom;
    };
    std::map<char, Box> boxes;
    std::vector<char> seen;
    std::vector<TileEntityPtr> fillers;
    for (int row = 0; row < board.rows; ++row)
        for (int column = 0; column < board.columns; ++column) {
            const char mark = picture[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            if (mark == '.')
                continue;
            if (mark == '#') {
                fillers.push_back(placedTile(QStringLiteral("#%1,%2").arg(column).arg(row), {column, row}));
                continue;
            }
            const auto found = boxes.find(mark);
            if (found == boxes.end()) {
                boxes[mark] = {column, row, column, row};
                seen.push_back(mark);
                continue;
            }
            found->second.left = std::min(found->second.left, column);
            found->second.right = std::max(found->second.right, column);
            found->second.bottom = std::max(found->second.bottom, row);
        }
    std::vector<char> listed(order.begin(), order.end());
    for (char mark : seen)
        if (order.find(mark) == std::string::npos)
            listed.push_back(mark);
    for (char mark : listed) {
        const Box &box = boxes.at(mark);
        board.tiles.push_back(
            placedTile(QString(QChar(mark)), {box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1}));
    }
    board.tiles.insert(board.tiles.end(), fillers.begin(), fillers.end());
    return board;
}

PlacementPlan planOf(std::initializer_list<std::tuple<const char *, int, int>> moves)
{
    PlacementPlan plan;
    for (const auto &[id, column, row] : moves)
        plan.push_back({QString::fromLatin1(id), {column, row}});
    return plan;
}

// --- Clamping, marking and free cells ---

struct ClampCase {
    std::string name;
    int column, row, columnSpan, rowSpan, columns, rows;
    GridCell expected;
};

class ClampToBounds : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampToBounds, KeepsTheTileInsideTheGrid)
{
    const ClampCase &c = GetParam();
    EXPECT_EQ(GridPlacement::clampToBounds(c.column, c.row, c.columnSpan, c.rowSpan, c.columns, c.rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(GridPlacement, ClampToBounds,
                         testing::Values(ClampCase{"inside", 3, 2, 2, 1, 8, 4, {3, 2}},
                                         ClampCase{"pastTheEnds", 7, 3, 2, 2, 8, 4, {6, 2}},
                                         ClampCase{"lastCellOfAOneCellTile", 9, 9, 1, 1, 8, 4, {7, 3}},
                                         ClampCase{"negative", -2, -1, 1, 1, 8, 4, {0, 0}},
                                         ClampCase{"spanWiderAndTallerThanTheGrid", 5, 3, 10, 6, 8, 4, {0, 0}},
                                         ClampCase{"spanBelowOneStaysOnTheGrid", 8, 4, 0, -3, 8, 4, {7, 3}}),
                         [](const testing::TestParamInfo<ClampCase> &info) { return info.param.name; });

TEST(GridPlacementOccupancy, BuildsTheLargestGridAndClipsTilesAtItsEdges)
{
    // A tile at column 15 three columns wide keeps only column 15; a tile reaching below row 7
    // keeps its rows down to 7; spans beyond the largest grid are clamped, not refused.
    const GridOccupancy occupancy = GridPlacement::buildOccupancy(
        {placedTile("edge", {15, 2, 3, 2}), placedTile("low", {0, 6, 1, 5}), placedTile("wide", {3, 0, 40, 1})});
    EXPECT_EQ(occupancy.columns(), 16);
    EXPECT_EQ(occupancy.rows(), 8);
    std::set<std::string> expected = {"15,2", "15,3", "0,6", "0,7"};
    for (int column = 3; column < 16; ++column)
        expected.insert(std::to_string(column) + ",0");
    EXPECT_EQ(takenCells(occupancy), expected);
}

TEST(GridPlacementOccupancy, MarksOnlyCellsInsideItsGrid)
{
    GridOccupancy occupancy(4, 3);
    GridPlacement::markCells(occupancy, 3, 1, 3, 4);   // right and bottom edges
    GridPlacement::markCells(occupancy, -1, -1, 2, 2); // a rectangle starting above and before
    EXPECT_EQ(takenCells(occupancy), (std::set<std::string>{"0,0", "3,1", "3,2"}));
}

struct FreeCase {
    std::string name;
    int column, row, columnSpan, rowSpan;
    bool free;
};

class CellsFree : public testing::TestWithParam<FreeCase> {};

TEST_P(CellsFree, NeedsTheWholeRectangleInsideAndUntaken)
{
    // A 4 × 3 grid with (2, 1) taken.
    GridOccupancy occupancy(4, 3);
    GridPlacement::markCells(occupancy, 2, 1, 1, 1);
    const FreeCase &c = GetParam();
    EXPECT_EQ(GridPlacement::cellsFree(occupancy, c.column, c.row, c.columnSpan, c.rowSpan), c.free);
}

INSTANTIATE_TEST_SUITE_P(
    GridPlacement, CellsFree,
    testing::Values(FreeCase{"freeSquare", 0, 0, 2, 2, true}, FreeCase{"touchesTheTakenCell", 1, 0, 2, 2, false},
                    FreeCase{"onlyTheLastCellTaken", 0, 0, 3, 2, false},
                    FreeCase{"besideTheTakenCell", 3, 0, 1, 3, true}, FreeCase{"pastTheRightEdge", 3, 0, 2, 1, false},
                    FreeCase{"pastTheBottomEdge", 0, 2, 1, 2, false}, FreeCase{"reachesTheCorner", 3, 2, 1, 1, true},
                    FreeCase{"beforeTheFirstColumn", -1, 0, 1, 1, false},
                    FreeCase{"aboveTheFirstRow", 0, -1, 1, 1, false}),
    [](const testing::TestParamInfo<FreeCase> &info) { return info.param.name; });

TEST(GridPlacementFreeCells, CountsOnlyTheBoardsColumnsAndRows)
{
    // Taken: (1, 0), (0, 1) and the whole of column 5 (beyond a 4-column board).
    const GridOccupancy occupancy = GridPlacement::buildOccupancy(
        {placedTile("a", {1, 0}), placedTile("b", {0, 1}), placedTile("c", {5, 0, 1, 8})});
    EXPECT_EQ(GridPlacement::freeCellCount(occupancy, 4, 2), 6);
    EXPECT_EQ(GridPlacement::freeCellCount(occupancy, 6, 3), 18 - 2 - 3);
    EXPECT_EQ(GridPlacement::freeCellCount(occupancy, 40, 20), 128 - 2 - 8);
    EXPECT_EQ(GridPlacement::freeCellCount(occupancy, 0, 8), 0);
}

struct ReadingOrderCase {
    std::string name;
    std::vector<TileEntityPtr> tiles;
    int columns, rows, limit;
    std::vector<GridCell> expected;
};

class FreeCellsInReadingOrder : public testing::TestWithParam<ReadingOrderCase> {};

TEST_P(FreeCellsInReadingOrder, WalksRowsThenColumns)
{
    const ReadingOrderCase &c = GetParam();
    EXPECT_EQ(
        GridPlacement::freeCellsInReadingOrder(GridPlacement::buildOccupancy(c.tiles), c.columns, c.rows, c.limit),
        c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    GridPlacement, FreeCellsInReadingOrder,
    testing::Values(ReadingOrderCase{"limitZeroGivesOneCell", {placedTile("a", {0, 0})}, 3, 2, 0, {{1, 0}}},
                    ReadingOrderCase{"negativeLimitGivesOneCell", {placedTile("a", {0, 0})}, 3, 2, -4, {{1, 0}}},
                    ReadingOrderCase{"stopsAtTheLimit", {placedTile("a", {1, 0})}, 3, 2, 3, {{0, 0}, {2, 0}, {0, 1}}},
                    ReadingOrderCase{"fewerThanTheLimit", {placedTile("a", {0, 0, 2, 2})}, 3, 2, 10, {{2, 0}, {2, 1}}},
                    ReadingOrderCase{"fullGridGivesNone", {placedTile("a", {0, 0, 3, 2})}, 3, 2, 0, {}},
                    ReadingOrderCase{
                        "onlyTheBoardsColumns", {placedTile("a", {0, 0, 2, 1})}, 2, 2, 3, {{0, 1}, {1, 1}}}),
    [](const testing::TestParamInfo<ReadingOrderCase> &info) { return info.param.name; });

// --- Group moves ---

struct GroupMoveCase {
    std::string name;
    std::vector<std::string> picture;
    // Tiles listed before the others, in this order (see drawnBoard).
    std::string order;
    QSet<QString> selected;
    QString anchor;
    int targetColumn, targetRow;
    std::optional<PlacementPlan> expected;
    // Tiles added after the drawn ones (they may lie outside the grid).
    std::vector<TileEntityPtr> extra;
};

class GroupMove : public testing::TestWithParam<GroupMoveCase> {};

TEST_P(GroupMove, PlansTheGroupAndTheTilesItLandsOn)
{
    const GroupMoveCase &c = GetParam();
    DrawnBoard board = drawnBoard(c.picture, c.order);
    board.tiles.insert(board.tiles.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(GridPlacement::computeGroupMovePlan(board.tiles, board.columns, board.rows, c.selected, c.anchor,
                                                  c.targetColumn, c.targetRow),
              c.expected);
}

const QSet<QString> kSelectS{QStringLiteral("S")};
const QSet<QString> kSelectAB{QStringLiteral("A"), QStringLiteral("B")};

INSTANTIATE_TEST_SUITE_P(
    GridPlacement, GroupMove,
    testing::Values(
        GroupMoveCase{"offsetClampedIntoTheGrid",
                      {"AB..", "...."},
                      "",
                      kSelectAB,
                      "A",
                      10,
                      5,
                      planOf({{"A", 2, 1}, {"B", 3, 1}})},
        GroupMoveCase{"zeroOffsetMovesNothing", {"AB..", "...."}, "", kSelectAB, "A", 0, 0, PlacementPlan{}},
        GroupMoveCase{"offsetClampedToZeroMovesNothing", {"AB..", "...."}, "", kSelectAB, "B", -3, -2, PlacementPlan{}},
        // Each displaced tile takes the cell the group tile above it left, though a free cell
        // lies nearer.
        GroupMoveCase{"swappedPairsByRank",
                      {"AB.", "...", "CD."},
                      "",
                      kSelectAB,
                      "A",
                      0,
                      2,
                      planOf({{"A", 0, 2}, {"B", 1, 2}, {"C", 0, 0}, {"D", 1, 0}})},
        // A tile the group does not reach stays out of the plan.
        GroupMoveCase{"untouchedTilesStay", {"S.X", "..Y"}, "", kSelectS, "S", 1, 1, planOf({{"S", 1, 1}})},
        // The 2 × 2 tile Y goes first and takes the left block; placed in row order, X would take
        // (0, 0) first and Y the block one row lower.
        GroupMoveCase{"largestDisplacedFirst",
                      {"SSXYY#", "SSWYY#", "SSWV##"},
                      "",
                      kSelectS,
                      "S",
                      2,
                      0,
                      planOf({{"S", 2, 0}, {"Y", 0, 0}, {"W", 4, 0}, {"X", 1, 2}, {"V", 0, 2}})},
        // P and Q both want (4, 0); P's row is higher, though Q comes first in the tile list.
        GroupMoveCase{"equalAreaTopRowFirst",
                      {"SSSP.", "SSSQ#"},
                      "QS",
                      kSelectS,
                      "S",
                      1,
                      0,
                      planOf({{"S", 1, 0}, {"P", 4, 0}, {"Q", 0, 1}})},
        // P and Q both want (0, 4); in one row the leftmost goes first.
        GroupMoveCase{"equalAreaLeftmostFirst",
                      {"SS", "SS", "SS", "PQ", ".#"},
                      "QS",
                      kSelectS,
                      "S",
                      0,
                      1,
                      planOf({{"S", 0, 1}, {"P", 0, 4}, {"Q", 1, 0}})},
        GroupMoveCase{"tileInsideTheGridAllowsTheMove",
                      {"AB..", "...."},
                      "",
                      kSelectAB,
                      "A",
                      0,
                      1,
                      planOf({{"A", 0, 1}, {"B", 1, 1}}),
                      {placedTile("Z", {2, 0, 2, 1})}},
        GroupMoveCase{"farTilePartlyOutsideRefuses",
                      {"AB..", "...."},
                      "",
                      kSelectAB,
                      "A",
                      0,
                      1,
                      std::nullopt,
                      {placedTile("Z", {3, 0, 2, 1})}},
        GroupMoveCase{"farTileBelowTheGridRefuses",
                      {"AB..", "...."},
                      "",
                      kSelectAB,
                      "A",
                      0,
                      1,
                      std::nullopt,
                      {placedTile("Z", {3, 1, 1, 2})}},
        GroupMoveCase{"anchorNotSelected", {"AB.C", "...."}, "", kSelectAB, "C", 0, 1, std::nullopt},
        GroupMoveCase{"selectedIdWithoutTile", {"S...", "...."}, "", {"S", "gone"}, "S", 1, 1, std::nullopt},
        GroupMoveCase{"groupWiderThanTheGrid",
                      {"....", "...."},
                      "",
                      kSelectS,
                      "S",
                      0,
                      1,
                      std::nullopt,
                      {placedTile("S", {0, 0, 5, 1})}},
        GroupMoveCase{"overlappingGroupTiles",
                      {"AB..", "...."},
                      "",
                      {"A", "B", "O"},
                      "A",
                      1,
                      1,
                      std::nullopt,
                      {placedTile("O", {0, 0, 2, 1})}},
        GroupMoveCase{"noRoomForADisplacedTile", {"SX#", "YY#"}, "", kSelectS, "S", 0, 1, std::nullopt}),
    [](const testing::TestParamInfo<GroupMoveCase> &info) { return info.param.name; });

TEST(GridPlacementGroupMove, RefusesAGridWithoutCells)
{
    const std::vector<TileEntityPtr> tiles = {placedTile("S", {0, 0})};
    EXPECT_FALSE(GridPlacement::computeGroupMovePlan(tiles, 0, 2, kSelectS, "S", 1, 1).has_value());
    EXPECT_FALSE(GridPlacement::computeGroupMovePlan(tiles, 2, 0, kSelectS, "S", 1, 1).has_value());
    EXPECT_TRUE(GridPlacement::computeGroupMovePlan(tiles, 2, 2, kSelectS, "S", 1, 1).has_value());
}

// Every tile drawn with a lower-case letter.
QSet<QString> lowerCaseTiles(const DrawnBoard &board)
{
    QSet<QString> ids;
    for (const TileEntityPtr &tile : board.tiles)
        if (tile->id.size() == 1 && tile->id.at(0).isLower())
            ids.insert(tile->id);
    return ids;
}

// The lower-case tiles move one row down. Pairs like "bc" over "EE" leave the pair their domino
// goes back to; "a" over "DD" leaves D only the pair in row 3 and the 2 × 2 gap, and the upright
// T and U fit only in that gap. D ranks the gap first, so the search tries every order of the
// other dominoes over the free pairs twice before D moves on: about 7,250 steps with five such
// pairs, well over 10,000 with six.
const std::vector<std::string> kFiveSwapUnits = {
    "a##..##bc#de#fg#", //
    "DD#..##EE#FF#GG#", //
    "################", //
    "###..##hi#jk####", //
    "#######HH#JJ####", //
    "#############m#n", //
    "#############T#U", //
    "#############T#U",
};

TEST(GridPlacementGroupMove, FindsAPlaceThatNeedsThousandsOfSteps)
{
    const DrawnBoard board = drawnBoard(kFiveSwapUnits);
    GroupMoveSearchStats stats;
    const std::optional<PlacementPlan> plan = GridPlacement::computeGroupMovePlan(
        board.tiles, board.columns, board.rows, lowerCaseTiles(board), "a", 0, 1, &stats);
    ASSERT_TRUE(plan.has_value());
    const PlacementPlan displaced(plan->end() - 8, plan->end());
    EXPECT_EQ(displaced, planOf({{"D", 3, 3},
                                 {"E", 7, 0},
                                 {"F", 10, 0},
                                 {"G", 13, 0},
                                 {"H", 7, 3},
                                 {"J", 10, 3},
                                 {"T", 4, 0},
                                 {"U", 3, 0}}));
    EXPECT_EQ(plan->size(), 13U + 8U);
    EXPECT_GT(stats.steps, 5'000);
    EXPECT_LE(stats.steps, GridPlacement::kGroupMoveStepBudget);
}

TEST(GridPlacementGroupMove, RefusesASearchPastItsStepBudget)
{
    std::vector<std::string> sixSwapUnits = kFiveSwapUnits;
    sixSwapUnits[3] = "###..##hi#jk#pq#";
    sixSwapUnits[4] = "#######HH#JJ#PP#";
    const DrawnBoard board = drawnBoard(sixSwapUnits);
    GroupMoveSearchStats stats;
    EXPECT_FALSE(GridPlacement::computeGroupMovePlan(board.tiles, board.columns, board.rows, lowerCaseTiles(board), "a",
                                                     0, 1, &stats)
                     .has_value());
    EXPECT_GT(stats.steps, GridPlacement::kGroupMoveStepBudget);
}

// --- Resizing ---

struct ResizeCase {
    std::string name;
    std::vector<std::string> picture;
    QString resized;
    int column, row, columnSpan, rowSpan;
    std::optional<PlacementPlan> expected;
};

class Resize : public testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, MovesTheCoveredTilesAside)
{
    const ResizeCase &c = GetParam();
    const DrawnBoard board = drawnBoard(c.picture);
    EXPECT_EQ(GridPlacement::computeResizePlan(board.tiles, board.columns, board.rows, c.resized, c.column, c.row,
                                               c.columnSpan, c.rowSpan),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    GridPlacement, Resize,
    testing::Values(
        // Column by column, each from the top: B and C go under the new square, not to its right.
        ResizeCase{"coveredTilesColumnByColumn",
                   {"AB..", "C...", "...."},
                   "A",
                   0,
                   0,
                   2,
                   2,
                   planOf({{"A", 0, 0}, {"B", 0, 2}, {"C", 1, 2}})},
        // A 2 × 1 tile needs two free cells side by side; the first such place is (1, 2).
        ResizeCase{"coveredWideTile", {"ABB.", "..#.", "#..."}, "A", 0, 0, 2, 2, planOf({{"A", 0, 0}, {"B", 1, 2}})},
        ResizeCase{"nothingCovered", {"A.B", "..."}, "A", 0, 0, 2, 2, planOf({{"A", 0, 0}})},
        ResizeCase{"movedToo", {"A.B", "..."}, "A", 1, 0, 1, 2, planOf({{"A", 1, 0}})},
        ResizeCase{"noRoomLeft", {"AB", "C#"}, "A", 0, 0, 1, 2, std::nullopt}),
    [](const testing::TestParamInfo<ResizeCase> &info) { return info.param.name; });

} // namespace
} // namespace kivoru
