/*
 * Checks the measurements behind the folder cards, the board grid, the colour swatches and the
 * dashed and miniature folder outlines against values worked out by hand. The functions take plain
 * sizes, counts and texts, so the tests need no window; one of them paints, into an image in
 * memory. They share no state and can run in any order. Outlines are probed with points chosen
 * just inside or outside an edge.
 */
#include "presentation/home/collection_geometry.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(FolderPreviewGridTest, ColumnsRowsAndCells)
{
    const struct {
        int count;
        int columns;
        int rows;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {6, 3, 2}};
    for (const auto &c : cases) {
        const FolderPreviewGrid grid = folderPreviewGrid(c.count, QSizeF(100, 64));
        EXPECT_EQ(grid.columns, c.columns) << c.count;
        EXPECT_EQ(grid.rows, c.rows) << c.count;
        ASSERT_EQ(grid.cells.size(), std::size_t(c.count));
        // Cells never leave the area, and the last row and column touch its far edges.
        QRectF united;
        for (const QRectF &cell : grid.cells)
            united = united.united(cell);
        // With 3 or 5 cards the last row has a free place; the right edge is then reached by the
        // first row alone.
        EXPECT_NEAR(united.right(), 100, 1e-9) << c.count;
        EXPECT_NEAR(united.bottom(), 64, 1e-9) << c.count;
    }
    const FolderPreviewGrid one = folderPreviewGrid(1, QSizeF(100, 64));
    EXPECT_EQ(one.cells[0], QRectF(0, 0, 100, 64));
    const FolderPreviewGrid six = folderPreviewGrid(6, QSizeF(100, 64));
    // Index 4 in three columns is row 1, column 1, so its origin is one cell plus the gap of 4 in
    // both directions. The cell is (100 - 2 * 4) / 3, about 30.67, wide and (64 - 4) / 2 = 30
    // high.
    EXPECT_EQ(six.cells[4],
              QRectF(six.cellSize.width() + 4, six.cellSize.height() + 4, six.cellSize.width(), six.cellSize.height()));
    // A gap of 4 doesn't fit into a side of 2: (2 - 4) / 2 would be -1, and the size stops at 0.
    EXPECT_EQ(folderPreviewGrid(4, QSizeF(2, 2)).cellSize, QSizeF(0, 0));
}

TEST(FolderTabBorderTest, TabSitsAtTheStartOfTheLine)
{
    const FolderTabBorder border{.color = Qt::black, .width = 1, .radius = 16, .tabHeight = 10};
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath ltr = border.outerPath(rect, Qt::LeftToRight);
    const QPainterPath rtl = border.outerPath(rect, Qt::RightToLeft);
    // The tab rises to the top edge over the first 0.4 of the width; past it the body's top
    // lies tabHeight lower.
    const QPointF tabPointLtr(10 + 0.2 * 200, 20 + 2);
    // The tab ends at x = 10 + 0.4 * 200 = 90, so x = 170 is past it, and y = 25 is above the
    // body's top at 20 + 10 = 30. The same x at y = 32 is inside.
    const QPointF bodyPointLtr(10 + 0.8 * 200, 20 + 5);
    EXPECT_TRUE(ltr.contains(tabPointLtr));
    EXPECT_FALSE(ltr.contains(bodyPointLtr));
    EXPECT_TRUE(ltr.contains(QPointF(bodyPointLtr.x(), 20 + 12)));
    // Right to left mirrors it: the tab is at the right.
    EXPECT_FALSE(rtl.contains(tabPointLtr));
    EXPECT_TRUE(rtl.contains(QPointF(10 + 0.8 * 200, 20 + 2)));
    EXPECT_EQ(ltr.boundingRect(), rect);
    EXPECT_EQ(rtl.boundingRect(), rect);
    // The first element is the move to (r, 0), mirrored in right to left.
    EXPECT_EQ(QPointF(ltr.elementAt(0)), QPointF(10 + 16, 20));
    EXPECT_EQ(QPointF(rtl.elementAt(0)), QPointF(210 - 16, 20));
}

TEST(FolderTabBorderTest, SquareBottomCornersAndScaling)
{
    // bottomRadius is optional: 0.0 asks for square corners, while an unset one leaves them
    // rounded. The probe at (0.5, 79.5) is so near the bottom left corner that only the square one
    // contains it.
    FolderTabBorder expanded{.color = Qt::black, .width = 0, .radius = 16, .tabHeight = 10, .bottomRadius = 0.0};
    const QPainterPath path = expanded.outerPath(QRectF(0, 0, 100, 80), Qt::LeftToRight);
    EXPECT_TRUE(path.contains(QPointF(0.5, 79.5)));
    FolderTabBorder collapsed = expanded;
    collapsed.bottomRadius.reset();
    EXPECT_FALSE(collapsed.outerPath(QRectF(0, 0, 100, 80), Qt::LeftToRight).contains(QPointF(0.5, 79.5)));

    const FolderTabBorder half =
        FolderTabBorder{.color = Qt::red, .width = 2, .radius = 16, .tabHeight = 10, .bottomRadius = 8.0}.scaled(0.5);
    EXPECT_EQ(half.radius, 8);
    EXPECT_EQ(half.tabHeight, 5);
    EXPECT_EQ(half.width, 1);
    EXPECT_EQ(half.bottomRadius, 4.0);
    EXPECT_EQ(half.tabWidthFactor, 0.4);
    // The top margin is line plus tab, 1 + 5 = 6; the other sides have only the line's 1.
    EXPECT_EQ(half.dimensions(), QMarginsF(1, 6, 1, 1));
}

// A copy with another line keeps the corners and the tab; a side not given keeps the line.
TEST(FolderTabBorderTest, CopyWithAnotherLine)
{
    const FolderTabBorder base{
        .color = Qt::red, .width = 2, .radius = 12, .tabHeight = 7, .tabWidthFactor = 0.3, .bottomRadius = 0.0};
    const FolderTabBorder blue = base.copyWith(QColor(Qt::blue), 1.0);
    EXPECT_EQ(blue.color, QColor(Qt::blue));
    EXPECT_EQ(blue.width, 1);
    EXPECT_EQ(blue.radius, 12);
    EXPECT_EQ(blue.tabHeight, 7);
    EXPECT_EQ(blue.bottomRadius, 0.0);
    // The tab's height is carried over but its width factor isn't: base has 0.3, and the copy has
    // 0.4, the value a border has when none is given.
    EXPECT_EQ(blue.tabWidthFactor, 0.4);
    const FolderTabBorder same = base.copyWith();
    EXPECT_EQ(same.color, QColor(Qt::red));
    EXPECT_EQ(same.width, 2);
}

TEST(FolderTabBorderTest, PaintsNothingWithoutALine)
{
    QImage image(60, 40, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the check for alpha 0 depends on this fill.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FolderTabBorder{.color = Qt::black, .width = 0}.paint(painter, image.rect(), Qt::LeftToRight);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST(BoardGridSplitTest, SplitsAfterTheOpenFoldersRow)
{
    // The split is the end of the open folder's row, capped at the number of cards. Card 5 in 4
    // columns is in row 1, so (5 / 4 + 1) * 4 = 8; card 9 gives 12, capped at 10, which leaves
    // nothing for a second grid.
    const struct {
        int count;
        int columns;
        std::optional<int> after;
        int split;
        bool second;
    } cases[] = {
        {10, 4, 5, 8, true},              // cards 0-7, the expansion, then 8 and 9
        {10, 4, 9, 10, false},            // open folder in the last row
        {10, 4, std::nullopt, 10, false}, // no open folder
        {0, 3, std::nullopt, 0, false},
        {6, 3, 0, 3, true},
    };
    for (const auto &c : cases) {
        const BoardGridSplit split = boardGridSplit(c.count, c.columns, c.after);
        EXPECT_EQ(split.splitIndex, c.split) << c.count << " " << c.after.value_or(-1);
        EXPECT_EQ(split.hasSecondGrid(), c.second);
        EXPECT_EQ(split.hasExpansion, c.after.has_value());
    }
    // A width of exactly 900 still gets three columns; the fourth needs more.
    EXPECT_EQ(collectionColumns(901), 4);
    EXPECT_EQ(collectionColumns(900), 3);
    EXPECT_EQ(collectionColumns(550), 2);
    EXPECT_DOUBLE_EQ(collectionAspectRatio(2, 0.5), 0.95);
    EXPECT_DOUBLE_EQ(collectionAspectRatio(4, 2.6), 1.3 / 1.8);
}

TEST(CollectionColorsTest, ExactTextSelectsASwatch)
{
    ASSERT_EQ(collectionColors().size(), 8u);
    EXPECT_EQ(selectedCollectionColor(QStringLiteral("#5A9A5A")), 0);
    EXPECT_EQ(selectedCollectionColor(QStringLiteral("#2D3436")), 7);
    EXPECT_EQ(selectedCollectionColor(QStringLiteral("#5a9a5a")), -1);
    EXPECT_EQ(selectedCollectionColor(std::nullopt), -1);
    for (const CollectionColor &color : collectionColors())
        EXPECT_EQ(color.color.name(QColor::HexRgb).toUpper(), color.hex);
    const std::unique_ptr<AppLocalizations> he = lookupAppLocalizations(QStringLiteral("he"));
    EXPECT_EQ(collectionColors()[7].name(*he), QStringLiteral("אפור פחם"));
    // Every colour has a name of its own.
    QSet<QString> names;
    for (const CollectionColor &color : collectionColors())
        names.insert(color.name(*he));
    // Equal names would collapse in the set and bring the count under 8.
    EXPECT_EQ(names.size(), 8);
}

TEST(DashedSlotTest, DashesStopAtTheEndOfTheContour)
{
    // One dash and gap take 6 + 4 = 10, so dashes start at 0, 10 and 20; the third would end at 26
    // and is cut to 23.
    const auto pieces = dashPieces(23, 6, 4);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::make_pair(0.0, 6.0));
    EXPECT_EQ(pieces[1], std::make_pair(10.0, 16.0));
    EXPECT_EQ(pieces[2], std::make_pair(20.0, 23.0));
    EXPECT_TRUE(dashPieces(0, 6, 4).empty());
    // The outline stays inside the slot, shrunk by half the stroke width.
    const QRectF bounds = dashedSlotOutline(QSizeF(120, 80)).boundingRect();
    EXPECT_GE(bounds.left(), 1 - 1e-6);
    EXPECT_LE(bounds.right(), 119 + 1e-6);
}

TEST(MiniFolderTest, TabOverTheLeftPartAtTheTop)
{
    const QPainterPath back = miniFolderBackPath(QSizeF(30, 20));
    // The body's top edge, 0.07 * 20 + 2 = 3.4. The probes at y = 1.7 are level with the tab and
    // the one at 5.4 is in the body; the front starts lower, at 3.4 + 1.2 = 4.6.
    const double e = 0.07 * 20 + 2;
    EXPECT_TRUE(back.contains(QPointF(0.2 * 30, e / 2)));  // inside the tab
    EXPECT_FALSE(back.contains(QPointF(0.7 * 30, e / 2))); // above the body, right of the tab
    EXPECT_TRUE(back.contains(QPointF(0.7 * 30, e + 2)));
    EXPECT_EQ(back.boundingRect(), QRectF(0, 0, 30, 20));
    const QRectF front = miniFolderFrontPath(QSizeF(30, 20)).boundingRect();
    EXPECT_NEAR(front.top(), e + 0.06 * 20, 1e-9);
    EXPECT_EQ(front.right(), 30);
}

} // namespace
} // namespace kivoru
