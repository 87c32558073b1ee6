/*
 * Checks the state of the dynamic row, a band of tiles kept apart from the board's grid: how it is
 * filled, edited, reordered, shown and hidden. Tests call the notifier and then read the published
 * state back from the container, while a listener counts publications. That count matters as much
 * as the content, because some calls must publish once, some even without a change, and others not
 * at all.
 */
#include "presentation/board/dynamic_row_notifier.h"

#include "board_tiles.h"
#include "presentation/board/board_providers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::changed;
using test::tile;
using test::tileIds;

// The row and column arguments win over any position in `more`. The id doubles as the word.
TileEntityPtr at(const char *id, int row, int column, const TileEntityChanges &more = {})
{
    TileEntityChanges place = more;
    place.gridRow = row;
    place.gridColumn = column;
    return changed(tile(QString::fromLatin1(id), QString::fromLatin1(id)), place);
}

// Tiles are shared as const, so the flag is set on a copy before that is shared again.
TileEntityPtr coreAt(const char *id, int row, int column)
{
    TileEntity value = *at(id, row, column);
    value.isCorePack = true;
    return std::make_shared<const TileEntity>(std::move(value));
}

// Each band tile lies on row 0 at its own index.
void expectLaidOut(const DynamicRowState &band)
{
    for (std::size_t i = 0; i < band.tiles.size(); ++i) {
        EXPECT_EQ(band.tiles[i]->gridRow, 0) << band.tiles[i]->id.toStdString();
        EXPECT_EQ(band.tiles[i]->gridColumn, int(i)) << band.tiles[i]->id.toStdString();
    }
}

// The subscription is declared last: its callback writes to publications, so the counter exists
// before it and outlives it.
class DynamicRowTest : public testing::Test {
protected:
    DynamicRowState band() { return container.read(dynamicRowProvider); }

    ProviderContainer container;
    std::shared_ptr<DynamicRowNotifier> row = container.read(dynamicRowProvider.notifier());
    int publications = 0;
    ProviderSubscription listening =
        container.listen(dynamicRowProvider, [this](const auto &, const auto &) { ++publications; });
};

TEST_F(DynamicRowTest, ABoardFillsTheBandWithItsWordTilesCorePackLast)
{
    struct Case {
        const char *what;
        std::vector<TileEntityPtr> board;
        QStringList band;
    };
    const std::vector<Case> cases = {
        {"word tiles by row then column, the core pack after them, links left out",
         {at("link", 0, 1, {.tileAction = TileAction::navigate}), at("row2", 2, 0), at("row0", 0, 3),
          coreAt("core", 0, 0)},
         {"row0", "row2", "core"}},
        {"core-pack tiles in grid order too",
         {coreAt("coreB", 1, 0), coreAt("coreA", 0, 5), at("word", 3, 3)},
         {"word", "coreA", "coreB"}},
        {"band tiles and every other action stay out",
         {at("band", 0, 0, {.isDynamicRow = true}), at("letter", 0, 1, {.tileAction = TileAction::addLetter}),
          at("speak", 0, 2, {.tileAction = TileAction::playReadingLine}),
          at("load", 0, 3, {.tileAction = TileAction::loadDynamicRow}), at("word", 1, 1)},
         {"word"}},
        {"no word tile gives an empty band", {at("link", 0, 0, {.tileAction = TileAction::navigate})}, {}},
        {"a board without tiles", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tileIds(dynamicRowTilesFrom(c.board)), c.band);
        // Puts the band into the opposite of what a fill should leave, hidden and scrolled to 120,
        // so that the checks below cannot pass by default. The count is reset afterwards because
        // these calls may publish too.
        row->hide();
        row->setScrollOffset(120);
        publications = 0;
        row->fillFromBoard(c.board, 3);
        // Tiles, visibility and host rows arrive in a single publication, so a listener never sees
        // new tiles with the old row count.
        EXPECT_EQ(publications, 1);
        EXPECT_EQ(tileIds(band().tiles), c.band);
        EXPECT_TRUE(band().visible);
        EXPECT_EQ(band().hostGridRows, 3);
        EXPECT_EQ(row->scrollOffset(), 0);
        expectLaidOut(band());
    }
}

// The steps run on one notifier and build on each other, so their order is part of the test. A
// fill without a count keeps the 5 of the step before it, yet gives none after clearing, since
// there is nothing left to keep.
TEST_F(DynamicRowTest, TheHostRowsFollowTheLastFillOrSetAndGoWithTheTiles)
{
    struct Case {
        const char *what;
        std::function<void(DynamicRowNotifier &)> change;
        std::optional<int> hostRows;
    };
    const std::vector<TileEntityPtr> board{at("a", 0, 0), at("b", 0, 1)};
    const std::vector<Case> steps = {
        {"filled from a board of 5 rows", [&](DynamicRowNotifier &r) { r.fillFromBoard(board, 5); }, 5},
        {"filled without a row count keeps 5", [&](DynamicRowNotifier &r) { r.fillFromBoard(board); }, 5},
        {"a tile added keeps them", [](DynamicRowNotifier &r) { r.addTile(at("c", 4, 4)); }, 5},
        {"set by the editor with 3 rows", [&](DynamicRowNotifier &r) { r.setTiles(board, 3); }, 3},
        {"set without a row count has none", [&](DynamicRowNotifier &r) { r.setTiles(board, std::nullopt); },
         std::nullopt},
        {"filled from a board of 4 rows", [&](DynamicRowNotifier &r) { r.fillFromBoard(board, 4); }, 4},
        {"cleared", [](DynamicRowNotifier &r) { r.clearTiles(); }, std::nullopt},
        {"filled without a row count after clearing", [&](DynamicRowNotifier &r) { r.fillFromBoard(board); },
         std::nullopt},
    };
    for (const Case &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*row);
        EXPECT_EQ(band().hostGridRows, step.hostRows);
    }
}

// A move swaps two tiles and does not shift those between: 0 to 2 turns a, b, c into c, b, a,
// where a shift would give b, c, a.
TEST_F(DynamicRowTest, TwoBandTilesSwapPlacesAndOutOfRangeMovesAreIgnored)
{
    struct Case {
        const char *what;
        int from;
        int to;
        QStringList band; // empty: unchanged, nothing published
    };
    const std::vector<Case> cases = {
        {"first and last", 0, 2, {"c", "b", "a"}}, {"last and first", 2, 0, {"c", "b", "a"}},
        {"neighbours", 0, 1, {"b", "a", "c"}},     {"the same index", 1, 1, {}},
        {"a negative index", -1, 0, {}},           {"past the end", 0, 3, {}},
        {"both past the end", 3, 4, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        row->setTiles({at("a", 0, 0), at("b", 0, 1), at("c", 0, 2)}, 4);
        row->setScrollOffset(40);
        const DynamicRowState before = band();
        publications = 0;
        row->reorder(c.from, c.to);
        if (c.band.isEmpty()) {
            EXPECT_EQ(publications, 0);
            // The vectors hold shared pointers, so equality here means the very same tile objects
            // and not just equal content.
            EXPECT_EQ(band().tiles, before.tiles);
        } else {
            EXPECT_EQ(publications, 1);
            EXPECT_EQ(tileIds(band().tiles), c.band);
            expectLaidOut(band());
        }
        EXPECT_EQ(row->scrollOffset(), 40) << "a move keeps the scroll position";
        EXPECT_EQ(band().hostGridRows, 4);
    }
}

TEST_F(DynamicRowTest, EditsOfBandTilesReLayTheBandAndAlwaysPublish)
{
    row->setTiles({at("a", 0, 0), at("b", 0, 1), at("c", 0, 2)}, std::nullopt);
    const TileEntityPtr inPlace = band().tiles[0];
    row->setScrollOffset(15);
    publications = 0;

    row->removeTile(QStringLiteral("b"));
    EXPECT_EQ(tileIds(band().tiles), (QStringList{"a", "c"}));
    // This compares pointers. "a" was already at column 0 and is reused, while "c" moves from
    // column 2 to 1 and needs a new value, as tiles are const.
    EXPECT_EQ(band().tiles[0], inPlace) << "a tile already in place stays the same value";
    row->removeTile(QStringLiteral("missing"));
    EXPECT_EQ(publications, 2) << "also when nothing was removed";

    // The update carries a position of row 3, column 7, which the band must ignore: expectLaidOut
    // below wants this tile at row 0, column 1.
    row->updateTile(changed(band().tiles[1], {.wordHebrew = QStringLiteral("C"), .gridColumn = 7, .gridRow = 3}));
    EXPECT_EQ(band().tiles[1]->wordHebrew, QStringLiteral("C"));
    row->addTile(at("d", 9, 9));
    EXPECT_EQ(tileIds(band().tiles), (QStringList{"a", "c", "d"}));
    expectLaidOut(band());
    // Two removals, one update and one addition make four.
    EXPECT_EQ(publications, 4);
    EXPECT_EQ(row->scrollOffset(), 15) << "single edits keep the scroll position";
    EXPECT_FALSE(band().visible) << "editing does not show the band";

    row->clearTiles();
    EXPECT_TRUE(band().tiles.empty());
    EXPECT_EQ(row->scrollOffset(), 0);
}

TEST_F(DynamicRowTest, ShowingAndHidingPublishOnlyChangesAndKeepTheTiles)
{
    row->markVisible();
    row->markVisible();
    EXPECT_EQ(publications, 1);
    row->setTiles({at("a", 0, 0)}, 2);
    row->hide();
    row->hide();
    // One publication from the first markVisible, one from setTiles and one from the first hide;
    // the repeated calls add nothing.
    EXPECT_EQ(publications, 3);
    EXPECT_FALSE(band().visible);
    EXPECT_EQ(tileIds(band().tiles), QStringList{"a"});
    EXPECT_EQ(band().hostGridRows, 2);
    row->markVisible();
    EXPECT_EQ(tileIds(band().tiles), QStringList{"a"});
}

} // namespace
} // namespace kivoru
