/*
 * Pins down the geometry of the tile shapes in numbers: folder outlines, dash patterns, border and
 * ring rectangles, and box paths. Small helpers turn a painter path into corner points or into
 * separate polylines, so that curves and dashes can be compared with values worked out by hand.
 * Where a path alone cannot show the result, the tests paint into a small image and read pixels.
 * The tests share no state, and the expected numbers belong to the sizes used beside them.
 */
#include "presentation/tiles/tile_shapes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace kivoru {
namespace {

// The points a path passes through at the ends of its pieces (lines and curves), in order,
// without repeats.
std::vector<QPointF> cornersOf(const QPainterPath &path)
{
    std::vector<QPointF> points;
    // Drops a point that equals the one before it, as happens when an arc begins where a line
    // ended. Only neighbours are compared, so a closed path still lists its start point again at
    // the end.
    const auto add = [&points](QPointF p) {
        if (points.empty() || std::hypot(points.back().x() - p.x(), points.back().y() - p.y()) > 1e-6)
            points.push_back(p);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Qt stores a cubic curve as three elements: first control point, second control point,
        // end point. Only the end lies on a corner, so the curve branch takes element i + 2 and
        // skips the two data elements.
        if (e.isMoveTo() || e.isLineTo())
            add(e);
        else if (e.isCurveTo())
            add(path.elementAt(i + 2)), i += 2;
    }
    return points;
}

void expectPoints(const std::vector<QPointF> &actual, const std::vector<QPointF> &expected, const char *what)
{
    // A fatal failure leaves only this helper, not the calling test. It also keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9) << what << " point " << i;
    }
}

// Gives one polyline per subpath, with curves flattened into short lines. A dash counts as a piece
// of its own because it begins with its own move.
std::vector<QPolygonF> piecesOf(const QPainterPath &path)
{
    const QList<QPolygonF> pieces = path.toSubpathPolygons();
    return std::vector<QPolygonF>(pieces.begin(), pieces.end());
}

double lengthOf(const QPolygonF &polyline)
{
    double length = 0;
    // Starts at the second point, so an empty polyline or a single point has length 0.
    for (int i = 1; i < polyline.size(); ++i)
        length += std::hypot(polyline[i].x() - polyline[i - 1].x(), polyline[i].y() - polyline[i - 1].y());
    return length;
}

TEST(TileShapesTest, FolderProportionsFollowTheTileSizeAndStyle)
{
    // Unequal sides make swapped width and height show up: the tab's 84 is 42 % of 200. The flap
    // starts at 18, 8 below the lowered top edge at 10, so a strip of the back stays visible.
    const FolderGeometry kivoruStyle = FolderGeometry::forSize({200, 100}, TileStyle::kivoru);
    EXPECT_DOUBLE_EQ(kivoruStyle.tabWidth, 84);
    EXPECT_DOUBLE_EQ(kivoruStyle.tabHeight, 10);
    EXPECT_DOUBLE_EQ(kivoruStyle.flapInset, 16);
    EXPECT_DOUBLE_EQ(kivoruStyle.flapTop, 18);
    EXPECT_DOUBLE_EQ(kivoruStyle.radius, 16);
    EXPECT_DOUBLE_EQ(FolderGeometry::forSize({200, 100}, TileStyle::simple).radius, 4);
}

TEST(TileShapesTest, FolderBackAndFlapPassThroughTheirCorners)
{
    const QSizeF size(200, 100);
    const FolderGeometry g = FolderGeometry::forSize(size, TileStyle::kivoru);
    // The tab's corner radius of 11.2 is larger than the tab height of 10. The outline therefore
    // comes down to (84, 11.2) and goes back up to (84, 10) before it runs right, which is why
    // both points are expected.
    const QPainterPath back = folderBackPath(size, g);
    // r = 16, the tab's corner 11.2.
    expectPoints(cornersOf(back),
                 {{16, 0},
                  {72.8, 0},
                  {84, 11.2},
                  {84, 10},
                  {184, 10},
                  {200, 26},
                  {200, 84},
                  {184, 100},
                  {16, 100},
                  {0, 84},
                  {0, 16},
                  {16, 0}},
                 "back");
    // Arcs turn clockwise: every corner bends inwards, so nothing leaves the tile.
    EXPECT_EQ(back.boundingRect(), QRectF(0, 0, 200, 100));
    // At x = 40 the tab reaches up to y = 0, but at x = 150, beyond the tab's end at 84, the back
    // begins only at 10. The point (1, 1) is about 21 from the arc's centre (16, 16), outside its
    // radius of 16.
    EXPECT_TRUE(back.contains(QPointF(40, 2))) << "the tab";
    EXPECT_FALSE(back.contains(QPointF(150, 5))) << "beside the tab the top is lowered";
    EXPECT_FALSE(back.contains(QPointF(1, 1))) << "rounded corner";

    const QPainterPath flap = folderFlapPath(size, g);
    // r' = 12.8; the start edge slants from (0, 87.2) to (16, 30.8).
    expectPoints(cornersOf(flap),
                 {{28.8, 18},
                  {187.2, 18},
                  {200, 30.8},
                  {200, 87.2},
                  {187.2, 100},
                  {12.8, 100},
                  {0, 87.2},
                  {16, 30.8},
                  {28.8, 18}},
                 "flap");
    // Top 18 plus height 82 ends exactly at the tile's lower edge of 100.
    EXPECT_EQ(flap.boundingRect(), QRectF(0, 18, 200, 82));
}

TEST(TileShapesTest, AFolderLooksTheSameInBothLayoutDirections)
{
    const QSizeF size(120, 90);
    FolderShapePainter painter;
    painter.gradient = TileFill::solid(QColor(0x42, 0x85, 0xf4));
    painter.borderColor = Qt::black;
    painter.borderWidth = 2;
    painter.setGeometry(FolderGeometry::forSize(size, TileStyle::kivoru));
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = QImage(130, 100, QImage::Format_ARGB32_Premultiplied);
        images[i].fill(Qt::white);
        QPainter p(&images[i]);
        // The only difference between the two drawings; a painter that mirrored itself for right
        // to left would move the tab and break the comparison.
        p.setLayoutDirection(i == 0 ? Qt::LeftToRight : Qt::RightToLeft);
        p.translate(5, 5);
        painter.paint(p, size);
    }
    EXPECT_EQ(images[0], images[1]);
    // The tab is at the top left in both.
    EXPECT_NE(images[1].pixelColor(5 + 20, 5 + 3), QColor(Qt::white));
    // Two blank images would also be equal, so these pixels prove that something was drawn.
    // Checking one image is enough once both are known to match.
    EXPECT_EQ(images[1].pixelColor(5 + 100, 5 + 3), QColor(Qt::white));
}

TEST(TileShapesTest, DashesStartEachContourAndEndExactlyAtItsEnd)
{
    struct Case {
        const char *what;
        QPainterPath outline;
        // The outlines run along the x axis from 0, so a distance along the contour is also the x
        // value compared below.
        std::vector<std::pair<double, double>> dashes; // (start, end) distances
    };
    QPainterPath line30;
    line30.moveTo(0, 0);
    line30.lineTo(30, 0);
    QPainterPath line5;
    line5.moveTo(0, 0);
    line5.lineTo(5, 0);
    QPainterPath line21;
    line21.moveTo(0, 0);
    line21.lineTo(21, 0);
    // Dashes of 8 and gaps of 5 repeat every 13. On a length of 30 the third dash would cover 26
    // to 34 and is cut at 30. On 21 the second dash ends exactly at the end, and no empty dash may
    // follow.
    const Case cases[] = {
        {"a long contour", line30, {{0, 8}, {13, 21}, {26, 30}}},
        {"shorter than one dash", line5, {{0, 5}}},
        {"ending in a gap", line21, {{0, 8}, {13, 21}}},
    };
    for (const Case &c : cases) {
        const std::vector<QPolygonF> pieces = piecesOf(dashedPath(c.outline));
        ASSERT_EQ(pieces.size(), c.dashes.size()) << c.what;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].front().x(), c.dashes[i].first, 1e-6) << c.what << " dash " << i;
            EXPECT_NEAR(pieces[i].back().x(), c.dashes[i].second, 1e-6) << c.what << " dash " << i;
        }
    }
}

TEST(TileShapesTest, ADashTurnsCornersAndEveryContourStartsWithADash)
{
    QPainterPath box;
    box.addRect(0, 0, 20, 10); // 60 around: dashes at 0, 13, 26, 39, 52
    std::vector<QPolygonF> pieces = piecesOf(dashedPath(box));
    ASSERT_EQ(pieces.size(), 5u);
    // The second dash covers 13 to 21 along the outline: 7 along the top to (20, 0), then 1 down
    // the side to (20, 1).
    EXPECT_EQ(pieces[1].front(), QPointF(13, 0));
    // On a polygon, contains() looks for a vertex and not for a point inside the area, so the
    // corner has to be a real point of the dash.
    EXPECT_TRUE(pieces[1].contains(QPointF(20, 0))) << "the corner is on the dash";
    EXPECT_EQ(pieces[1].back(), QPointF(20, 1));
    for (const QPolygonF &piece : pieces)
        EXPECT_NEAR(lengthOf(piece), 8, 1e-9);

    // Two contours (the folder's back and flap): each begins with its own dash.
    FolderDashedBorderPainter folder;
    folder.setGeometry(FolderGeometry::forSize({200, 100}, TileStyle::kivoru));
    // Here the outline has two subpaths. If the pattern ran on from the back into the flap, the
    // flap would generally not begin with a dash at its first point.
    pieces = piecesOf(folder.path({200, 100}));
    const auto startsAt = [&pieces](QPointF p) {
        return std::any_of(pieces.begin(), pieces.end(), [p](const QPolygonF &piece) {
            return std::hypot(piece.front().x() - p.x(), piece.front().y() - p.y()) < 1e-6;
        });
    };
    EXPECT_TRUE(startsAt({16, 0})) << "the back";
    EXPECT_TRUE(startsAt({28.8, 18})) << "the flap";
    // An upper limit instead of an exact length, because the last dash of a contour may be cut
    // short and flattened curves measure slightly less than the true arc.
    for (const QPolygonF &piece : pieces)
        EXPECT_LE(lengthOf(piece), 8 + 1e-6);
}

TEST(TileShapesTest, BorderAndRingRectangles)
{
    const QSizeF size(100, 60);
    // The stroke's centre line lies half its width inside the tile, so width 4 moves each side by
    // 2 and width 0 leaves the size as it is.
    EXPECT_EQ(borderStrokeRect(size, 4), QRectF(QPointF(2, 2), QPointF(98, 58)));
    EXPECT_EQ(borderStrokeRect(size, 0), QRectF(0, 0, 100, 60));
    // The ring's centre line lies 3 outside. For the circle, the shorter side of 60 gives a circle
    // from x = 20 to 80, and growing it by 3 gives 17 to 83, a width of 66.
    EXPECT_EQ(pressedRingRect(size), QRectF(QPointF(-3, -3), QPointF(103, 63)));
    // Centred on the cell, touching the circle of the shorter side from outside.
    EXPECT_EQ(pressedCircleRingRect(size), QRectF(17, -3, 66, 66));

    OuterStrokePainter ring{Qt::red, 16};
    const QPainterPath path = ring.path(size);
    EXPECT_EQ(path.boundingRect(), QRectF(-3, -3, 106, 66));
    // Corner radius grown by 3: the path passes 19 from the corner along each edge.
    EXPECT_FALSE(path.contains(QPointF(-2, -2)));

    // The gaps do not shrink the bounds, since each straight side is longer than a gap and so
    // carries part of a dash.
    DashedBorderPainter dashed{QColor(Qt::black), 4, 16};
    EXPECT_EQ(dashed.path(size).boundingRect(), QRectF(2, 2, 96, 56));
    DashedOvalBorderPainter oval{QColor(Qt::black), 2};
    // Half of width 2 puts the extremes at 1 and 99. The oval reaches them on a curve, so a small
    // tolerance is allowed.
    EXPECT_NEAR(oval.path(size).boundingRect().left(), 1, 0.01);
    EXPECT_NEAR(oval.path(size).boundingRect().right(), 99, 0.01);
}

TEST(TileShapesTest, ACircleRingTouchesTheCircleNotTheCellCorners)
{
    const QSizeF size(100, 60);
    QImage image(140, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // Leaves a margin of 20 on each side, enough for a ring that extends beyond the tile.
    p.translate(20, 20);
    OuterCircleStrokePainter{Qt::red}.paint(p, size);
    // Ends the painting before pixels are read from the image.
    p.end();
    EXPECT_EQ(image.pixelColor(20 + 50, 20 - 3), QColor(Qt::red)) << "above the circle's top";
    EXPECT_EQ(image.pixelColor(20 + 50, 20 + 63), QColor(Qt::red)) << "below its bottom";
    EXPECT_EQ(image.pixelColor(20 - 2, 20 - 2), QColor(Qt::white)) << "the cell corner stays clear";
    EXPECT_EQ(image.pixelColor(20 + 50, 20 + 30), QColor(Qt::white)) << "the inside stays clear";
}

TEST(TileShapesTest, AFolderWithoutBorderDrawsNoOutlineButKeepsItsFillAndFlap)
{
    const QSizeF size(100, 80);
    FolderShapePainter folder;
    folder.gradient = TileFill::solid(QColor(200, 0, 0));
    folder.borderColor = Qt::black;
    // A QPen of width 0 still draws a hairline in Qt, so a painter that merely passed the width on
    // would fail the comparison with the empty image.
    folder.borderWidth = 0;
    folder.setGeometry(FolderGeometry::forSize(size, TileStyle::kivoru));
    folder.outlineOnly = true;
    QImage outline(100, 80, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the image is compared.
        QPainter p(&outline);
        folder.paint(p, size);
    }
    QImage empty(100, 80, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(outline, empty) << "outline only, width 0: nothing";

    folder.outlineOnly = false;
    QImage filled = empty;
    {
        QPainter p(&filled);
        folder.paint(p, size);
    }
    EXPECT_EQ(filled.pixelColor(50, 10), QColor(200, 0, 0)) << "the back above the flap";
    const auto [top, bottom] = folder.flapColors();
    const QColor front = filled.pixelColor(50, 30);
    // The fill has no green at all, so green measures only how much white was mixed in: it has to
    // lie between 20 at the lower stop and 46 at the upper one.
    EXPECT_GT(front.green(), bottom.green()) << "the lighter flap, between its two stops";
    EXPECT_LT(front.green(), top.green());
    // For red 255 - 0.82 * 55 = 209.9, rounded to 210; for green and blue 255 - 0.82 * 255 = 45.9,
    // rounded to 46. With 0.92 the same sums give 204 and 20.
    EXPECT_EQ(top, QColor(210, 46, 46)) << "82 % of the way from white";
    EXPECT_EQ(bottom, QColor(204, 20, 20)) << "92 % of the way from white";

    // Flat turns the lightening off, and both stops become the plain fill colour.
    folder.flat = true;
    EXPECT_EQ(folder.flapColors(), std::make_pair(QColor(200, 0, 0), QColor(200, 0, 0)));
}

TEST(TileShapesTest, PaintersCompareByValue)
{
    DashedBorderPainter a{QColor(Qt::red), 2, 16};
    DashedBorderPainter b = a;
    // An equal copy needs no repaint; one changed field is enough to ask for one.
    EXPECT_FALSE(b.shouldRepaint(a));
    b.borderRadius = 4;
    EXPECT_TRUE(b.shouldRepaint(a));
    FolderShapePainter f;
    FolderShapePainter g = f;
    g.flat = true;
    EXPECT_TRUE(g.shouldRepaint(f));
}

TEST(TileShapesTest, BoxPathsFollowTheShapeTable)
{
    const QSizeF size(100, 60);
    // The circle takes the shorter side, 60, and is centred, so it starts at x = 20; the ellipse
    // fills the whole size.
    EXPECT_EQ(tileBoxPath(TileShape::circle, size, TileStyle::kivoru).boundingRect(), QRectF(20, 0, 60, 60));
    EXPECT_EQ(tileBoxPath(TileShape::ellipse, size, TileStyle::kivoru).boundingRect(), QRectF(0, 0, 100, 60));
    // A rounded corner of radius r cuts about 0.29 r off the diagonal in x and y. Containing (0.5,
    // 0.5) means a radius below about 1.7, and missing (1, 1) means one above about 3.4.
    EXPECT_TRUE(tileBoxPath(TileShape::square, size, TileStyle::kivoru).contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(tileBoxPath(TileShape::rounded, size, TileStyle::kivoru).contains(QPointF(1, 1)));
}

} // namespace
} // namespace kivoru
