/*
 * Builds the outlines of word tiles and strokes or fills them for borders, folders and pressed
 * rings. Path functions turn a size into a QPainterPath with its origin at the tile's top left,
 * and the painter classes combine these with their colours and widths. Solid outlines go straight
 * to strokePath, while dashed ones first pass through dashedPath, which cuts them into open pieces
 * that a plain pen then strokes. Box and oval borders are inset to stay inside the tile, whereas
 * pressed rings lie outside it, so the painter must not be clipped to the tile when they are
 * drawn.
 */
#include "presentation/tiles/tile_shapes.h"

#include "domain/colors/tile_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// Circular quarter arcs, turning clockwise on screen (y downward): Qt counts angles
// counter-clockwise, so the sweeps are negative.
void arcAround(QPainterPath &path, QPointF centre, double radius, double startDegrees)
{
    // With no radius the centre is the corner itself, so a line to it gives a sharp corner.
    if (radius <= 0) {
        path.lineTo(centre);
        return;
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The start angle selects the corner: 90 runs from top to right, 0 from right to bottom, -90
    // from bottom to left and 180 from left to top. Callers first draw a line to the arc's start,
    // as arcTo would otherwise add a joining line of its own.
    path.arcTo(box, startDegrees, -90);
}

QPen strokePen(const QColor &color, double width)
{
    // Qt's own defaults are square caps and bevel joins. Square caps would lengthen each dash by
    // the pen width: at width 4 a dash of 8 would cover 12 and leave 1 of a gap of 5.
    QPen pen(color, width);
    // Default caps and joins of a plain stroke.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void strokePath(QPainter &painter, const QPainterPath &path, const QColor &color, double width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, width));
    // drawPath also fills with the current brush, so a brush left set by the caller would flood
    // the outline.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

// The contours of a path, each a polyline of fine steps (curves flattened finely enough that
// lengths and dash ends are within a hundredth of a pixel at tile sizes).
QList<QPolygonF> contoursOf(const QPainterPath &outline)
{
    constexpr double kFine = 16;
    // Curves are flattened in the enlarged coordinates, which gives finer steps. Mapping back
    // afterwards returns the points to logical pixels, so dash lengths need no conversion.
    QList<QPolygonF> contours = outline.toSubpathPolygons(QTransform::fromScale(kFine, kFine));
    const QTransform back = QTransform::fromScale(1 / kFine, 1 / kFine);
    for (QPolygonF &contour : contours)
        contour = back.map(contour);
    return contours;
}

double segmentLength(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

TileFill TileFill::solid(const QColor &color)
{
    return TileFill{{{0.0, color}, {1.0, color}}};
}

QColor TileFill::firstColor() const
{
    return stops.isEmpty() ? QColor(Qt::transparent) : stops.front().second;
}

QBrush TileFill::brushFor(const QRectF &rect) const
{
    // A gradient needs two stops; with one the brush is that colour, and with none it is
    // transparent.
    if (stops.size() < 2)
        return QBrush(firstColor());
    // The default start and finalStop on a 100 by 80 rectangle at the origin give a line from (50,
    // 0) to (50, 80).
    QLinearGradient gradient(rect.left() + start.x() * rect.width(), rect.top() + start.y() * rect.height(),
                             rect.left() + finalStop.x() * rect.width(), rect.top() + finalStop.y() * rect.height());
    gradient.setStops(stops);
    return QBrush(gradient);
}

FolderGeometry FolderGeometry::forSize(const QSizeF &size, TileStyle style)
{
    // A 100 by 100 tile gets a tab 42 wide and 10 high, a flap inset of 8 and a flap top of 8 + 10
    // = 18.
    FolderGeometry g;
    g.tabWidth = 0.42 * size.width();
    g.tabHeight = 0.07 * size.height() + 3;
    g.flapInset = 0.08 * size.width();
    g.flapTop = 0.08 * size.height() + g.tabHeight;
    g.radius = style == TileStyle::simple ? 4 : 16;
    return g;
}

QPainterPath folderBackPath(const QSizeF &size, const FolderGeometry &g)
{
    const double W = size.width();
    const double H = size.height();
    const double r = g.radius;
    // With radius 4 on a 100 by 100 tile the tab's arc runs from (39.2, 0) to (42, 2.8). The edge
    // then drops to (42, 10) and turns right without rounding that inner corner.
    const double tabR = 0.7 * r;
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(g.tabWidth - tabR, 0);
    arcAround(path, {g.tabWidth - tabR, tabR}, tabR, 90);
    path.lineTo(g.tabWidth, g.tabHeight);
    path.lineTo(W - r, g.tabHeight);
    arcAround(path, {W - r, g.tabHeight + r}, r, 90);
    path.lineTo(W, H - r);
    arcAround(path, {W - r, H - r}, r, 0);
    path.lineTo(r, H);
    arcAround(path, {r, H - r}, r, -90);
    path.lineTo(0, r);
    arcAround(path, {r, r}, r, 180);
    path.closeSubpath();
    return path;
}

QPainterPath folderFlapPath(const QSizeF &size, const FolderGeometry &g)
{
    const double W = size.width();
    const double H = size.height();
    const double r = 0.8 * g.radius;
    QPainterPath path;
    path.moveTo(g.flapInset + r, g.flapTop);
    path.lineTo(W - r, g.flapTop);
    arcAround(path, {W - r, g.flapTop + r}, r, 90);
    path.lineTo(W, H - r);
    arcAround(path, {W - r, H - r}, r, 0);
    path.lineTo(r, H);
    arcAround(path, {r, H - r}, r, -90);
    // This line makes the slant: the arc before it ends at x = 0, and the line leads to x =
    // flapInset. On a 100 by 100 tile with radius 16 it runs from (0, 87.2) to (8, 30.8).
    path.lineTo(g.flapInset, g.flapTop + r);
    arcAround(path, {g.flapInset + r, g.flapTop + r}, r, 180);
    path.closeSubpath();
    return path;
}

QPainterPath dashedPath(const QPainterPath &outline, double dash, double gap)
{
    QPainterPath dashed;
    // A dash without length draws nothing, and with a zero gap the loop below would not advance.
    if (dash <= 0)
        return dashed;
    // The dash pattern starts afresh on each contour. A length of 30 with dash 8 and gap 5 gives
    // dashes 0 to 8, 13 to 21 and 26 to 30.
    for (const QPolygonF &contour : contoursOf(outline)) {
        if (contour.size() < 2)
            continue;
        // Walk the polyline once; `distance` is the start of the current dash.
        int segment = 1;
        // `segment` and `segmentStart` form one cursor and must move together. pointAt and the
        // corner loop share it, and it is not reset between dashes, which keeps the walk to a
        // single pass.
        double segmentStart = 0; // distance of contour[segment - 1]
        double length = 0;
        for (int i = 1; i < contour.size(); ++i)
            length += segmentLength(contour[i - 1], contour[i]);
        // Finds the point at distance d along the contour. The cursor only moves forward, so
        // successive calls must not ask for a smaller d.
        const auto pointAt = [&](double d) {
            while (segment < contour.size() - 1 &&
                   segmentStart + segmentLength(contour[segment - 1], contour[segment]) < d) {
                segmentStart += segmentLength(contour[segment - 1], contour[segment]);
                ++segment;
            }
            const QPointF a = contour[segment - 1];
            const QPointF b = contour[segment];
            const double l = segmentLength(a, b);
            // Repeated points make a segment of length zero, which must not be divided by; the
            // clamp keeps rounding errors from passing the segment's ends.
            const double t = l > 0 ? std::clamp((d - segmentStart) / l, 0.0, 1.0) : 0.0;
            return a + (b - a) * t;
        };
        for (double distance = 0; distance < length; distance += dash + gap) {
            const double end = std::min(distance + dash, length);
            dashed.moveTo(pointAt(distance));
            // The corners the dash passes through.
            while (segment < contour.size() - 1 &&
                   segmentStart + segmentLength(contour[segment - 1], contour[segment]) < end) {
                // Advancing here rather than in pointAt keeps the corners: pointAt would skip
                // them, and the dash would cut straight across.
                segmentStart += segmentLength(contour[segment - 1], contour[segment]);
                dashed.lineTo(contour[segment]);
                ++segment;
            }
            // The cursor already stands on the segment holding `end`, so this only interpolates.
            dashed.lineTo(pointAt(end));
        }
    }
    return dashed;
}

QRectF borderStrokeRect(const QSizeF &size, double w)
{
    // A width of 4 on a 100 by 80 tile gives (2, 2) to (98, 78), and the stroke then covers the
    // outer 4 pixels of the tile.
    return QRectF(QPointF(w / 2, w / 2), QPointF(size.width() - w / 2, size.height() - w / 2));
}

QRectF pressedRingRect(const QSizeF &size)
{
    // The stroke reaches half its width to both sides of this rectangle, so the ring's inner edge
    // touches the tile and its outer edge lies 6 outside.
    const double half = kPressedRingWidth / 2;
    return QRectF(QPointF(-half, -half), QPointF(size.width() + half, size.height() + half));
}

QRectF pressedCircleRingRect(const QSizeF &size)
{
    // A 100 by 60 tile has a circle of radius 30; the ring is centred on radius 33 and covers 30
    // to 36.
    const double radius = (std::min(size.width(), size.height()) + kPressedRingWidth) / 2;
    const QPointF centre(size.width() / 2, size.height() / 2);
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

QPainterPath tileBoxPath(TileShape shape, const QSizeF &size, TileStyle style)
{
    QPainterPath path;
    const QRectF rect(QPointF(0, 0), size);
    switch (shape) {
    case TileShape::circle: {
        const double side = std::min(size.width(), size.height());
        path.addEllipse(QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side));
        return path;
    }
    case TileShape::ellipse:
        path.addEllipse(rect);
        return path;
    case TileShape::folder:
        return folderBackPath(size, FolderGeometry::forSize(size, style));
    case TileShape::square:
    case TileShape::rounded:
        break;
    }
    // On a 20 by 60 tile a radius of 16 is cut to 10, which gives fully round ends.
    const double radius =
        std::min(TileStyleSpec::borderRadiusFor(shape, style), std::min(size.width(), size.height()) / 2);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// ---- painters

void FolderShapePainter::setGeometry(const FolderGeometry &g)
{
    // The lengths are copied and do not follow the size given to paint, so a resized tile needs
    // its geometry set again.
    tabWidth = g.tabWidth;
    tabHeight = g.tabHeight;
    flapInset = g.flapInset;
    flapTop = g.flapTop;
    radius = g.radius;
}

std::pair<QColor, QColor> FolderShapePainter::flapColors() const
{
    const QColor base = gradient.firstColor();
    if (flat)
        return {base, base};
    // Mixes each channel from white: a base channel of 0 becomes 46 at the top and 20 at the
    // bottom, so the flap is lighter than the back.
    return {lerpColor(Qt::white, base, 0.82), lerpColor(Qt::white, base, 0.92)};
}

void FolderShapePainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The order is shadow, back, back border, flap, flap border. The flap covers part of the
    // back's border, and its own stroke then redraws the edges they share.
    const QPainterPath back = folderBackPath(size, geometry());
    const QPainterPath flap = folderFlapPath(size, geometry());
    if (outlineOnly) {
        if (borderWidth > 0) {
            strokePath(painter, back, borderColor, borderWidth);
            strokePath(painter, flap, borderColor, borderWidth);
        }
        return;
    }
    const QRectF rect(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!flat) {
        // Elevation 2: a soft band of black at alpha 0x1A below and around the back.
        QColor shadow(0, 0, 0, 0x1A);
        // Each entry is a downward shift, a growth and an alpha. The first pass is grown by 1 and
        // faint, the second keeps the folder's size and is stronger. Both go under the back, so an
        // opaque fill leaves only their rims visible.
        for (const auto &[dy, spread, alpha] : {std::tuple{1.0, 1.0, 0x0D}, std::tuple{2.0, 0.0, 0x1A}}) {
            shadow.setAlpha(alpha);
            QPainterPath offset = back.translated(0, dy);
            if (spread > 0) {
                QPainterPathStroker stroker;
                stroker.setWidth(2 * spread);
                // United, not added: under the default odd-even rule an added band would cancel
                // where it overlaps the shape.
                offset = offset.united(stroker.createStroke(offset));
            }
            painter.fillPath(offset, shadow);
        }
    }
    painter.fillPath(back, gradient.brushFor(rect));
    painter.restore();
    // The stroke is centred on the outline, so where that follows the tile's edge half the width
    // falls outside the tile.
    if (borderWidth > 0)
        strokePath(painter, back, borderColor, borderWidth);

    const auto [top, bottom] = flapColors();
    // The gradient spans the whole tile and not just the flap: with a flap top of 18 on a height
    // of 100 the flap starts 18 % of the way along.
    QLinearGradient flapFill(rect.topLeft(), rect.bottomLeft());
    flapFill.setColorAt(0, top);
    flapFill.setColorAt(1, bottom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(flap, QBrush(flapFill));
    painter.restore();
    if (borderWidth > 0)
        strokePath(painter, flap, borderColor, borderWidth);
}

void FolderDashedBorderPainter::setGeometry(const FolderGeometry &g)
{
    tabWidth = g.tabWidth;
    tabHeight = g.tabHeight;
    flapInset = g.flapInset;
    flapTop = g.flapTop;
    radius = g.radius;
}

QPainterPath FolderDashedBorderPainter::path(const QSizeF &size) const
{
    // The values are matched by position, so they must follow the member order of FolderGeometry.
    const FolderGeometry g{tabWidth, tabHeight, flapInset, flapTop, radius};
    QPainterPath joined = folderBackPath(size, g);
    // The flap stays a separate contour and is dashed from its own start. Parts of the back that
    // lie behind the flap are dashed too, as nothing is filled over them.
    joined.addPath(folderFlapPath(size, g));
    return dashedPath(joined, DashedBorderPainter::dashLength, DashedBorderPainter::gapLength);
}

void FolderDashedBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    strokePath(painter, path(size), borderColor, borderWidth);
}

void SolidOvalBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    QPainterPath oval;
    oval.addEllipse(borderStrokeRect(size, borderWidth));
    strokePath(painter, oval, borderColor, borderWidth);
}

QPainterPath DashedOvalBorderPainter::path(const QSizeF &size) const
{
    QPainterPath oval;
    oval.addEllipse(borderStrokeRect(size, borderWidth));
    return dashedPath(oval, DashedBorderPainter::dashLength, DashedBorderPainter::gapLength);
}

void DashedOvalBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    strokePath(painter, path(size), borderColor, borderWidth);
}

QPainterPath DashedBorderPainter::path(const QSizeF &size) const
{
    const QRectF rect = borderStrokeRect(size, borderWidth);
    // The radius is used unchanged on the inset rectangle and only clamped: with width 4 on a 100
    // by 80 tile it can be at most 38.
    const double r = std::min(borderRadius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath box;
    box.addRoundedRect(rect, r, r);
    return dashedPath(box, dashLength, gapLength);
}

void DashedBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    strokePath(painter, path(size), borderColor, borderWidth);
}

QPainterPath OuterStrokePainter::path(const QSizeF &size) const
{
    const QRectF rect = pressedRingRect(size);
    // The ring's centre line lies 3 outside the tile, so a corner of 16 grows to 19 to keep the
    // same centre and an even distance.
    const double grown = borderRadius + kPressedRingWidth / 2;
    const double r = std::min(grown, std::min(rect.width(), rect.height()) / 2);
    QPainterPath ring;
    ring.addRoundedRect(rect, r, r);
    return ring;
}

void OuterStrokePainter::paint(QPainter &painter, const QSizeF &size) const
{
    strokePath(painter, path(size), color, kPressedRingWidth);
}

void OuterCircleStrokePainter::paint(QPainter &painter, const QSizeF &size) const
{
    QPainterPath ring;
    ring.addEllipse(pressedCircleRingRect(size));
    strokePath(painter, ring, color, kPressedRingWidth);
}

void OuterOvalStrokePainter::paint(QPainter &painter, const QSizeF &size) const
{
    QPainterPath ring;
    // Both axes grow by 6: a 100 by 60 tile gets a 106 by 66 oval, not a circle as in
    // OuterCircleStrokePainter.
    ring.addEllipse(pressedRingRect(size));
    strokePath(painter, ring, color, kPressedRingWidth);
}

} // namespace kivoru
