/*
 * Checks the geometry of the small board preview on a template card, without painting anything.
 * Boards and tiles are built by small helpers and passed to layOutTemplateMiniGrid with a card
 * size and a reading direction; the result holds a rectangle for each tile drawn, its index in the
 * input, and an optional band for the core columns. Card sizes are chosen to give cells of exactly
 * 10 by 10, so the expected rectangles can be worked out by hand from a margin of 3 and gaps of
 * 1.5.
 */
#include "presentation/board_create/template_mini_grid.h"

#include <gtest/gtest.h>

namespace kivoru::test {
namespace {

std::shared_ptr<const TileEntity> miniTile(int column, int row, int columnSpan = 1, int rowSpan = 1)
{
    return std::make_shared<const TileEntity>(TileEntity{.id = QStringLiteral("t%1-%2").arg(column).arg(row),
                                                         .boardId = QStringLiteral("b"),
                                                         .wordHebrew = QStringLiteral("w"),
                                                         .gridColumn = column,
                                                         .gridRow = row,
                                                         .gridColumnSpan = columnSpan,
                                                         .gridRowSpan = rowSpan});
}

// The defaults stand for a plain board: 0 visible columns means that all are shown, and 0 core
// columns means no band.
BoardEntity template_(int columns, int rows, int visible = 0, int corePack = 0)
{
    BoardEntity board{.id = QStringLiteral("b"), .name = QStringLiteral("T")};
    board.gridColumns = columns;
    board.gridRows = rows;
    board.visibleColumns = visible;
    board.corePackColumns = corePack;
    return board;
}

// Compares with a tiny tolerance, because cell sizes come out of divisions and may miss the round
// number by a rounding error.
void expectRect(const QRectF &actual, const QRectF &expected, const char *name)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << name;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << name;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << name;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << name;
}

TEST(TemplateMiniGrid, TilesStandInTheShownGrid)
{
    // A card of 6 + 7 × 1.5 + 8 × 10 = 96.5 wide and 6 + 3 × 1.5 + 4 × 10 = 50.5 high: cells
    // of 10 × 10.
    struct Case {
        const char *name;
        BoardEntity board;
        std::vector<std::shared_ptr<const TileEntity>> tiles;
        bool rightToLeft;
        QSizeF card;
        std::vector<QRectF> rects; // of the tiles drawn, in order
        std::vector<std::size_t> drawn;
    };
    const QSizeF card8x4(96.5, 50.5);
    // One step from cell to cell is 11.5, so column 7 starts at 3 + 7 × 11.5 = 83.5, where column
    // 0 also lands when mirrored. A span of 12 columns is held to the 8 shown: 8 × 10 + 7 × 1.5 =
    // 90.5. A row span is cut at the card's edge instead: from 37.5 down to 50.5 leaves 13, bottom
    // margin included.
    const Case cases[] = {
        {"all columns",
         template_(8, 4),
         {miniTile(0, 0), miniTile(7, 3)},
         false,
         card8x4,
         {QRectF(3, 3, 10, 10), QRectF(83.5, 37.5, 10, 10)},
         {0, 1}},
        {"visible 0 means all", template_(8, 4, 0), {miniTile(7, 0)}, false, card8x4, {QRectF(83.5, 3, 10, 10)}, {0}},
        {"visible equal to the columns",
         template_(8, 4, 8),
         {miniTile(7, 0)},
         false,
         card8x4,
         {QRectF(83.5, 3, 10, 10)},
         {0}},
        {"right to left", template_(8, 4), {miniTile(0, 0)}, true, card8x4, {QRectF(83.5, 3, 10, 10)}, {0}},
        {"a span wider than the shown columns",
         template_(8, 4),
         {miniTile(0, 1, 12, 1)},
         false,
         card8x4,
         {QRectF(3, 14.5, 90.5, 10)},
         {0}},
        {"a row span past the last row is cut to the card",
         template_(8, 4),
         {miniTile(0, 3, 1, 3)},
         false,
         card8x4,
         {QRectF(3, 37.5, 10, 13)},
         {0}},
        {"a 1 × 1 grid", template_(1, 1), {miniTile(0, 0)}, false, QSizeF(16, 16), {QRectF(3, 3, 10, 10)}, {0}},
    };
    for (const Case &c : cases) {
        const MiniGridLayout layout = layOutTemplateMiniGrid(c.card, c.board, c.tiles, c.rightToLeft);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected count.
        ASSERT_EQ(layout.tiles.size(), c.rects.size()) << c.name;
        for (std::size_t i = 0; i < c.rects.size(); ++i) {
            EXPECT_EQ(layout.tiles[i].index, c.drawn[i]) << c.name;
            expectRect(layout.tiles[i].rect, c.rects[i], c.name);
        }
    }
}

TEST(TemplateMiniGrid, HiddenColumnsAreLeftOutAndTheCoreBandStandsAtTheStartEdge)
{
    // 8 columns, 6 shown: cells of 10 in a card of 6 + 5 × 1.5 + 60 = 73.5 wide.
    const BoardEntity board = template_(8, 2, 6, 2);
    // With 6 columns shown, the last one is column 5. Only the first tile survives; those in
    // columns 6 and 7 are dropped, not squeezed in.
    const std::vector<std::shared_ptr<const TileEntity>> tiles{miniTile(5, 0), miniTile(6, 0), miniTile(7, 1)};
    const QSizeF card(73.5, 27.5);

    const MiniGridLayout leftToRight = layOutTemplateMiniGrid(card, board, tiles, false);
    ASSERT_EQ(leftToRight.tiles.size(), 1u);
    EXPECT_EQ(leftToRight.tiles[0].index, 0u);
    expectRect(leftToRight.tiles[0].rect, QRectF(60.5, 3, 10, 10), "column 5");
    ASSERT_TRUE(leftToRight.corePackBand.has_value());
    // Two core columns with the gap between them are 2 × 10 + 1.5 = 21.5 wide, and the two rows
    // give the same height. Mirrored, the band starts at 73.5 - 3 - 21.5 = 49.
    expectRect(*leftToRight.corePackBand, QRectF(3, 3, 21.5, 21.5), "band at the left");

    const MiniGridLayout rightToLeft = layOutTemplateMiniGrid(card, board, tiles, true);
    ASSERT_TRUE(rightToLeft.corePackBand.has_value());
    expectRect(*rightToLeft.corePackBand, QRectF(49, 3, 21.5, 21.5), "band at the right");
    expectRect(rightToLeft.tiles[0].rect, QRectF(3, 3, 10, 10), "column 5 mirrored");
}

TEST(TemplateMiniGrid, ACardTooSmallForACellGetsNothing)
{
    const std::vector<std::shared_ptr<const TileEntity>> tiles{miniTile(0, 0)};
    // The margins alone take 6 in each direction, so a width of 5 or a height of 6 leaves nothing
    // for cells. The board has a core column, which shows that the band is dropped along with the
    // tiles.
    for (const QSizeF card : {QSizeF(0, 0), QSizeF(5, 40), QSizeF(40, 6)}) {
        const MiniGridLayout layout = layOutTemplateMiniGrid(card, template_(4, 4, 0, 1), tiles, false);
        EXPECT_TRUE(layout.tiles.empty()) << card.width() << "x" << card.height();
        EXPECT_FALSE(layout.corePackBand.has_value());
    }
    // The card is large enough here, but a board without columns has no cell width to work out, so
    // the result must be empty as well.
    EXPECT_TRUE(layOutTemplateMiniGrid(QSizeF(50, 50), template_(0, 4), tiles, false).tiles.empty());
}

} // namespace
} // namespace kivoru::test
