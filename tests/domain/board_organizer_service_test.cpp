/*
 * Tests how BoardOrganizerService lays tiles out on a board's grid, with small boards whose
 * expected cells can be worked out by hand. Inputs come from compact tile rows, and results are
 * reduced to a position map or an id list, so that cells and return order are checked apart.
 * Positions are (column, row) pairs counted from zero. When a layout succeeds, the returned list
 * runs from anchored tiles through the core-pack band and the free tiles to the dynamic-row tiles.
 * Further tests cover the flat fallback, inputs that do not fit and come back unmoved, and extreme
 * sizes and positions.
 */
#include "domain/board_organizer_service.h"

#include "domain/word_category_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using Tiles = std::vector<TileEntityPtr>;
using Layout = std::map<std::string, std::pair<int, int>>;

// corePackColumns reserves that many columns at the left of the grid for core-pack tiles; the
// default of 0 means no band.
BoardEntity board(int cols, int rows, int corePackColumns = 0)
{
    BoardEntity b;
    b.id = QStringLiteral("board");
    b.name = QStringLiteral("Board");
    b.gridColumns = cols;
    b.gridRows = rows;
    b.corePackColumns = corePackColumns;
    return b;
}

// The tests fill this by position, so the rows depend on the member order: {"c2", noun, 5, 5, 1,
// 2, false, true} is a noun stored at (5,5), one column by two rows, not anchored, core-pack.
struct TileInit {
    const char *id;
    WordCategory category = WordCategory::noun;
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    bool anchored = false;
    bool corePack = false;
    bool dynamicRow = false;
};

// Each call makes a new shared object, so comparing two TileEntityPtr values asks whether the
// service handed back the same tile, not an equal one.
TileEntityPtr tile(const TileInit &s)
{
    TileEntity t;
    t.id = QString::fromLatin1(s.id);
    t.boardId = QStringLiteral("board");
    t.wordHebrew = QString::fromLatin1(s.id);
    t.wordCategory = s.category;
    t.gridColumn = s.column;
    t.gridRow = s.row;
    t.gridColumnSpan = s.columnSpan;
    t.gridRowSpan = s.rowSpan;
    t.isAnchored = s.anchored;
    t.isCorePack = s.corePack;
    t.isDynamicRow = s.dynamicRow;
    return std::make_shared<const TileEntity>(t);
}

Tiles tiles(std::initializer_list<TileInit> inits)
{
    Tiles result;
    for (const TileInit &s : inits)
        result.push_back(tile(s));
    return result;
}

// Ignores list order. Tiles with equal ids would fall into one entry, so ids within a test must
// differ.
Layout layoutOf(const Tiles &list)
{
    Layout layout;
    for (const TileEntityPtr &t : list)
        layout[t->id.toStdString()] = {t->gridColumn, t->gridRow};
    return layout;
}

std::vector<std::string> idsOf(const Tiles &list)
{
    std::vector<std::string> ids;
    for (const TileEntityPtr &t : list)
        ids.push_back(t->id.toStdString());
    return ids;
}

using test::noun;
using test::verb;

TEST(BoardOrganizerServiceTest, EmptyBoardGivesEmptyListAndCountsAsOrganized)
{
    EXPECT_TRUE(BoardOrganizerService::organize(board(4, 4), {}).empty());
    EXPECT_TRUE(BoardOrganizerService::isAlreadyOrganized(board(4, 4), {}));
}

TEST(BoardOrganizerServiceTest, GroupedPlacementPutsVerbsBeforeNounsWhateverTheInputOrder)
{
    // The stored positions have no influence on the result: free tiles are placed anew, in input
    // order within their group, down a column and then on to the next.
    const TileInit v1{"v1", verb, 3, 3}, v2{"v2", verb, 2, 2}, v3{"v3", verb, 1, 1}, v4{"v4", verb, 0, 0};
    const TileInit n1{"n1", noun, 3, 0}, n2{"n2", noun, 2, 1}, n3{"n3", noun, 1, 2}, n4{"n4", noun, 0, 3};
    const Layout expected{{"v1", {0, 0}}, {"v2", {0, 1}}, {"v3", {0, 2}}, {"v4", {0, 3}},
                          {"n1", {1, 0}}, {"n2", {1, 1}}, {"n3", {1, 2}}, {"n4", {1, 3}}};
    const std::vector<Tiles> inputs{
        tiles({v1, n1, v2, n2, v3, n3, v4, n4}),
        tiles({n1, n2, n3, n4, v1, v2, v3, v4}),
        tiles({n1, v1, n2, n3, v2, v3, n4, v4}),
    };
    for (const Tiles &input : inputs) {
        const Tiles result = BoardOrganizerService::organize(board(4, 4), input);
        EXPECT_EQ(layoutOf(result), expected);
        // Placement order: the verb group, then the noun group.
        EXPECT_EQ(idsOf(result), (std::vector<std::string>{"v1", "v2", "v3", "v4", "n1", "n2", "n3", "n4"}));
        EXPECT_FALSE(BoardOrganizerService::isAlreadyOrganized(board(4, 4), input));
        EXPECT_TRUE(BoardOrganizerService::isAlreadyOrganized(board(4, 4), result));
    }
}

TEST(BoardOrganizerServiceTest, LargestTileGoesFirstAndGroupGrowsAlongMostSharedEdges)
{
    const Tiles input = tiles({{"a", verb}, {"big", verb, 3, 3, 2, 2}, {"b", verb}, {"c", verb}});
    // big covers (0,0) to (1,1). a takes (0,2), the first free cell in column order that borders
    // it. b then prefers (1,2), which borders both big and a, to (0,3), which borders a alone. For
    // c the best cells border one tile each, and (0,3) comes first.
    const Tiles result = BoardOrganizerService::organize(board(4, 4), input);
    EXPECT_EQ(idsOf(result), (std::vector<std::string>{"big", "a", "b", "c"}));
    EXPECT_EQ(layoutOf(result), (Layout{{"big", {0, 0}}, {"a", {0, 2}}, {"b", {1, 2}}, {"c", {0, 3}}}));
}

TEST(BoardOrganizerServiceTest, CategoriesOutsidePriorityFollowInOrderOfFirstAppearance)
{
    const Tiles input = tiles({{"red1", WordCategory::red},
                               {"folder", WordCategory::folder},
                               {"emotion", WordCategory::emotion},
                               {"red2", WordCategory::red},
                               {"func", WordCategory::functionWord}});
    // func and emotion overtake red1 and folder, which stand earlier in the input. red2 joins red1
    // at (1,2) rather than take the free (1,0), since a group stays together; folder then gets
    // (1,0).
    const Tiles result = BoardOrganizerService::organize(board(3, 3), input);
    EXPECT_EQ(idsOf(result), (std::vector<std::string>{"func", "emotion", "red1", "red2", "folder"}));
    EXPECT_EQ(layoutOf(result),
              (Layout{{"func", {0, 0}}, {"emotion", {0, 1}}, {"red1", {0, 2}}, {"red2", {1, 2}}, {"folder", {1, 0}}}));
}

TEST(BoardOrganizerServiceTest, AnchoredTilesStayEvenWhenOverlappingOrInBand)
{
    const TileEntityPtr a1 = tile({"a1", verb, 2, 0, 2, 2, true});
    const TileEntityPtr a2 = tile({"a2", noun, 3, 1, 1, 1, true}); // overlaps a1
    const TileEntityPtr a3 = tile({"a3", noun, 0, 3, 1, 1, true}); // inside the band
    const TileEntityPtr both = tile({"both", verb, 3, 3, 1, 1, true, true});
    const TileEntityPtr free1 = tile({"free", noun, 0, 0});
    // free is first in the input but last in the result. It lands at (1,0) and not in the open
    // cells of column 0, which belongs to the band.
    const Tiles result = BoardOrganizerService::organize(board(4, 4, 1), {free1, a1, both, a2, a3});

    EXPECT_EQ(idsOf(result), (std::vector<std::string>{"a1", "a2", "a3", "both", "free"}));
    // Unmoved tiles come back as the same objects.
    EXPECT_EQ(result[0], a1);
    EXPECT_EQ(result[1], a2);
    EXPECT_EQ(result[2], a3);
    // Core-pack wins over anchored: it moves into the band.
    EXPECT_EQ(layoutOf(result),
              (Layout{{"a1", {2, 0}}, {"a2", {3, 1}}, {"a3", {0, 3}}, {"both", {0, 0}}, {"free", {1, 0}}}));
}

TEST(BoardOrganizerServiceTest, EmptyBandKeepsItsColumnsFree)
{
    const Tiles result =
        BoardOrganizerService::organize(board(4, 2, 2), tiles({{"a", verb}, {"b", verb}, {"c", verb}}));
    EXPECT_EQ(layoutOf(result), (Layout{{"a", {2, 0}}, {"b", {2, 1}}, {"c", {3, 0}}}));
}

TEST(BoardOrganizerServiceTest, BandCursorNeverMovesBackAndOverflowJoinsFreeTiles)
{
    // Band of one column, three rows. c3 finds (0,2) taken by c2 and is carried out of the
    // band; c4 starts where the cursor stopped, so it is unplaced too.
    const Tiles input = tiles({{"c1", noun, 5, 5, 1, 1, false, true},
                               {"c2", noun, 5, 5, 1, 2, false, true},
                               {"f1", verb, 0, 0},
                               {"c3", verb, 5, 5, 1, 1, false, true},
                               {"c4", noun, 5, 5, 1, 1, false, true}});
    const Tiles result = BoardOrganizerService::organize(board(4, 3, 1), input);
    EXPECT_EQ(idsOf(result), (std::vector<std::string>{"c1", "c2", "f1", "c3", "c4"}));
    EXPECT_EQ(layoutOf(result),
              (Layout{{"c1", {0, 0}}, {"c2", {0, 1}}, {"f1", {1, 0}}, {"c3", {1, 1}}, {"c4", {1, 2}}}));
}

TEST(BoardOrganizerServiceTest, CorePackTileWiderThanBandLeavesTheBandEmpty)
{
    // The wide tile cannot fit in the one-column band; the cursor runs out of the band on it,
    // so the small core-pack tile after it is not placed in the band either.
    const Tiles input = tiles({{"wide", noun, 0, 0, 2, 1, false, true}, {"small", noun, 0, 1, 1, 1, false, true}});
    const Tiles result = BoardOrganizerService::organize(board(3, 2, 1), input);
    EXPECT_EQ(layoutOf(result), (Layout{{"wide", {1, 0}}, {"small", {1, 1}}}));
}

TEST(BoardOrganizerServiceTest, CorePackTilesWithoutBandAreFreeTilesAfterTheOthers)
{
    // Both are verbs, so the group order does not decide: c1 comes second because core-pack tiles
    // join the free list after the others.
    const Tiles input = tiles({{"c1", verb, 0, 0, 1, 1, false, true}, {"v1", verb, 3, 3}});
    const Tiles result = BoardOrganizerService::organize(board(2, 2, 0), input);
    EXPECT_EQ(layoutOf(result), (Layout{{"v1", {0, 0}}, {"c1", {0, 1}}}));
}

TEST(BoardOrganizerServiceTest, DynamicRowTilesComeLastUnchanged)
{
    // Stored outside the 2 by 2 grid, and returned like that: dynamic-row tiles are not placed.
    const TileEntityPtr d1 = tile({"d1", verb, 9, 9, 1, 1, false, false, true});
    // Also anchored and core-pack; the dynamic-row flag wins over both.
    const TileEntityPtr d2 = tile({"d2", verb, 0, 0, 1, 1, true, true, true});
    const Tiles input{d1, tile({"n", noun, 3, 3}), d2, tile({"v", verb, 2, 2})};
    const Tiles result = BoardOrganizerService::organize(board(2, 2, 1), input);
    ASSERT_EQ(idsOf(result), (std::vector<std::string>{"v", "n", "d1", "d2"}));
    EXPECT_EQ(result[2], d1);
    EXPECT_EQ(result[3], d2);
    EXPECT_EQ(layoutOf(result)["v"], std::make_pair(1, 0));
    EXPECT_EQ(layoutOf(result)["n"], std::make_pair(1, 1));
}

TEST(BoardOrganizerServiceTest, FallsBackToFlatPackingWhenGroupsLeaveNoRoom)
{
    // Grouped: the two verbs fill (0,0) and (0,1) and the 2 by 2 noun has nowhere to go.
    // Flat: the noun goes first by area and the verbs fill the last row.
    const Tiles input = tiles({{"v1", verb}, {"v2", verb}, {"n", noun, 0, 0, 2, 2}});
    const Tiles result = BoardOrganizerService::organize(board(2, 3), input);
    EXPECT_EQ(idsOf(result), (std::vector<std::string>{"n", "v1", "v2"}));
    EXPECT_EQ(layoutOf(result), (Layout{{"n", {0, 0}}, {"v1", {0, 2}}, {"v2", {1, 2}}}));
    // The last argument selects the grouped attempt. Its empty optional shows that the layout
    // above came from the flat one.
    EXPECT_FALSE(BoardOrganizerService::_attemptOrganize(board(2, 3), input, true).has_value());
}

TEST(BoardOrganizerServiceTest, KeepsInputWhenNothingFits)
{
    // The anchor takes one of the four cells, leaving three for the four free tiles.
    const Tiles input = tiles({{"a", verb, 1, 1},
                               {"dyn", noun, 0, 0, 1, 1, false, false, true},
                               {"b", noun, 0, 0},
                               {"c", verb, 1, 0},
                               {"anchor", noun, 0, 1, 1, 1, true},
                               {"d", verb, 0, 0}});
    const Tiles result = BoardOrganizerService::organize(board(2, 2), input);
    ASSERT_EQ(result.size(), input.size());
    // Even a failed layout moves the dynamic-row tile to the end; the rest keep the input order.
    // Comparing pointers shows that no tile was copied.
    const Tiles expected{input[0], input[2], input[3], input[4], input[5], input[1]};
    EXPECT_EQ(result, expected);
    // Counts as organized although the order differs, so positions are what is compared.
    EXPECT_TRUE(BoardOrganizerService::isAlreadyOrganized(board(2, 2), input));
}

TEST(BoardOrganizerServiceTest, PlacesWithClampedSpansButKeepsStoredSpans)
{
    // For placing, a span is held between 1 and the grid size: 0 and the negative spans become 1,
    // and 9 becomes 3, so wide fills row 1.
    const Tiles input = tiles({{"zero", verb, 3, 3, 0, 0}, {"wide", noun, 0, 0, 9, 1}, {"neg", noun, 0, 0, -2, -3}});
    const Tiles result = BoardOrganizerService::organize(board(3, 3), input);
    EXPECT_EQ(layoutOf(result), (Layout{{"zero", {0, 0}}, {"wide", {0, 1}}, {"neg", {0, 2}}}));
    for (const TileEntityPtr &t : result) {
        const auto original = std::find_if(input.begin(), input.end(), [&](const auto &i) { return i->id == t->id; });
        EXPECT_EQ(t->gridColumnSpan, (*original)->gridColumnSpan);
        EXPECT_EQ(t->gridRowSpan, (*original)->gridRowSpan);
    }
}

TEST(BoardOrganizerServiceTest, SortByAreaIsStableAndUsesStoredSpans)
{
    // The areas are 1, 2, 2, 81 and 1. b stays before c and a before e. No board is passed, so
    // spans cannot be clamped to a grid.
    const Tiles input = tiles({{"a", noun, 0, 0, 1, 1},
                               {"b", noun, 0, 0, 1, 2},
                               {"c", noun, 0, 0, 2, 1},
                               {"d", noun, 0, 0, 9, 9},
                               {"e", noun, 0, 0, 1, 1}});
    EXPECT_EQ(idsOf(BoardOrganizerService::_sortByAreaDesc(input)),
              (std::vector<std::string>{"d", "b", "c", "a", "e"}));
}

struct BadBoundsCase {
    const char *name;
    int cols;
    int rows;
    int corePackColumns;
    std::vector<TileInit> tiles;
    // Expected positions by id; empty when the input is expected back unchanged.
    Layout layout;
};

TEST(BoardOrganizerServiceTest, BadBoundsNeverLeaveTheGrid)
{
    // A column or row of this value plus a positive span does not fit an int, so the far edge of
    // such an anchor cannot be worked out by plain int addition.
    const int big = INT_MAX;
    // A band of 10 on three columns acts as 3, which leaves f no column, and a band of -3 acts as
    // none. An anchor at (-1,-1) spanning 2 by 2 blocks only (0,0), so f goes to (0,1). INT_MIN
    // plus INT_MAX is -1, so that anchor ends left of the grid and blocks nothing. With no
    // columns, negative rows or a grid of 100000 by 100000 cells, the input comes back as it was.
    const BadBoundsCase cases[] = {
        {"band wider than grid, core-pack only",
         3,
         2,
         10,
         {{"c1", noun, 0, 0, 1, 1, false, true},
          {"c2", noun, 0, 0, 1, 1, false, true},
          {"c3", noun, 0, 0, 2, 1, false, true}},
         {{"c1", {0, 0}}, {"c2", {0, 1}}, {"c3", {1, 0}}}},
        {"band wider than grid leaves free tiles no room",
         3,
         2,
         10,
         {{"c1", noun, 2, 1, 1, 1, false, true}, {"f", verb, 1, 1}},
         {}},
        {"anchor partly above and left of the grid",
         2,
         2,
         0,
         {{"anchor", noun, -1, -1, 2, 2, true}, {"f", verb, 1, 1}},
         {{"anchor", {-1, -1}}, {"f", {0, 1}}}},
        {"anchor past the right edge",
         4,
         1,
         0,
         {{"anchor", noun, 3, 0, 5, 5, true}, {"f1", verb, 3, 0}, {"f2", verb, 3, 0}},
         {{"anchor", {3, 0}}, {"f1", {0, 0}}, {"f2", {1, 0}}}},
        {"anchor far outside with huge spans",
         2,
         1,
         0,
         {{"anchor", noun, big, big, big, big, true}, {"f", verb, 1, 0, big, big}},
         {{"anchor", {big, big}}, {"f", {0, 0}}}},
        {"anchor far to the left with huge spans",
         2,
         1,
         0,
         {{"anchor", noun, INT_MIN, INT_MIN, big, big, true}, {"f", verb, 1, 0}},
         {{"anchor", {INT_MIN, INT_MIN}}, {"f", {0, 0}}}},
        {"negative band", 2, 1, -3, {{"c", noun, 1, 0, 1, 1, false, true}}, {{"c", {0, 0}}}},
        {"no columns", 0, 3, 2, {{"c", noun, 1, 0, 1, 1, false, true}, {"f", verb, 1, 1}}, {}},
        {"negative rows", 3, -1, 1, {{"f", verb, 1, 1}}, {}},
        {"no cells, anchored only", 0, 0, 0, {{"anchor", noun, 1, 1, 1, 1, true}}, {{"anchor", {1, 1}}}},
        {"grid too large to lay out", 100000, 100000, 0, {{"f", verb, 7, 7}, {"g", verb, 7, 7}}, {}},
    };
    for (const BadBoundsCase &c : cases) {
        SCOPED_TRACE(c.name);
        Tiles input;
        for (const TileInit &s : c.tiles)
            input.push_back(tile(s));
        const BoardEntity b = board(c.cols, c.rows, c.corePackColumns);
        const Tiles result = BoardOrganizerService::organize(b, input);
        if (c.layout.empty()) {
            EXPECT_EQ(result, input);
            EXPECT_TRUE(BoardOrganizerService::isAlreadyOrganized(b, input));
        } else {
            // layoutOf would hide a tile returned twice, so the size is checked as well.
            EXPECT_EQ(result.size(), input.size());
            EXPECT_EQ(layoutOf(result), c.layout);
        }
    }
}

} // namespace
} // namespace kivoru
