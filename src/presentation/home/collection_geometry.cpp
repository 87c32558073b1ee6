/*
 * Computes shapes and sizes as plain values and strokes or fills a few of them. The closed
 * outlines are built clockwise from the origin, with arcTo for the round corners; the folder
 * border is then moved, and for right to left also flipped, onto its rectangle by mirroredPath.
 * The grid and split functions use integer arithmetic on counts and columns. The paint functions
 * save and restore the painter, so the caller's pen, brush and transform survive them.
 */
#include "presentation/home/collection_geometry.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// A clockwise quarter arc (screen coordinates, y down) from the current point to `end`,
// around the corner that the two points share.
void arcTo(QPainterPath &path, const QPointF &end, double radius)
{
    // Without a radius the corner is square, and the line still reaches `end` so the outline stays
    // connected.
    if (radius <= 0) {
        path.lineTo(end);
        return;
    }
    const QPointF start = path.currentPosition();
    // The centre lies on the side the clockwise turn bends to: for each move along x or y
    // the centre keeps the other coordinate of one of the two points.
    QPointF centre;
    // For example from (84, 10) to (100, 26) with radius 16 both differences are positive, so the
    // centre is (84, 26). The start angle is then 90 degrees, and the sweep ends at 0 degrees,
    // which is the point (100, 26).
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    if ((dx > 0) == (dy > 0))
        centre = QPointF(start.x(), end.y());
    else
        centre = QPointF(end.x(), start.y());
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The y difference is negated because screen y grows downwards while Qt measures angles
    // counter-clockwise.
    const double startAngle = std::atan2(-(start.y() - centre.y()), start.x() - centre.x()) * 180 / M_PI;
    // Clockwise on screen is a negative sweep in Qt's angle convention.
    path.arcTo(box, startAngle, -90);
}

// Right to left maps x to right minus x. In a rectangle from 20 to 120 the path's x 0 lands on 120
// and x 40 on 80; y is only shifted.
QPainterPath mirroredPath(const QPainterPath &path, const QRectF &rect, Qt::LayoutDirection direction)
{
    QTransform transform;
    if (direction == Qt::RightToLeft)
        transform = QTransform(-1, 0, 0, 1, rect.right(), rect.top());
    else
        transform = QTransform::fromTranslate(rect.left(), rect.top());
    return transform.map(path);
}

} // namespace

// The radii and the tab are not fitted to the rectangle, so it has to be large enough to hold
// them.
QPainterPath FolderTabBorder::outerPath(const QRectF &rect, Qt::LayoutDirection direction) const
{
    const double w = rect.width();
    const double h = rect.height();
    const double r = radius;
    const double b = bottomRadius.value_or(radius);
    const double t = tabHeight;
    // With width 200, factor 0.4 and tab height 10 the tab ends at 80: the top line stops at 70
    // and the curve runs through the control point (80, 0) down to (86, 10), where the body's top
    // edge begins.
    const double tabEnd = tabWidthFactor * w;
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(tabEnd - t, 0);
    path.quadTo(QPointF(tabEnd, 0), QPointF(tabEnd + 0.6 * t, t));
    path.lineTo(w - r, t);
    arcTo(path, QPointF(w, t + r), r);
    path.lineTo(w, h - b);
    arcTo(path, QPointF(w - b, h), b);
    path.lineTo(b, h);
    arcTo(path, QPointF(0, h - b), b);
    // The left edge runs up to the top of the rectangle, as the tab sits flush with that side.
    path.lineTo(0, r);
    arcTo(path, QPointF(r, 0), r);
    path.closeSubpath();
    return mirroredPath(path, rect, direction);
}

// The corner radii and tab height stay those of the outer path; only the tab's width follows the
// narrower rectangle.
QPainterPath FolderTabBorder::innerPath(const QRectF &rect, Qt::LayoutDirection direction) const
{
    return outerPath(rect.adjusted(width, width, -width, -width), direction);
}

// The order is left, top, right, bottom: a line of 2 and a tab of 10 give 2, 12, 2, 2.
QMarginsF FolderTabBorder::dimensions() const
{
    return QMarginsF(width, tabHeight + width, width, width);
}

void FolderTabBorder::paint(QPainter &painter, const QRectF &rect, Qt::LayoutDirection direction) const
{
    // Needed for zero width, since Qt draws a pen of width 0 as a one-pixel line and not as
    // nothing.
    if (width <= 0 || color.alpha() == 0)
        return;
    // A stroke lies half on each side of its path, so this inset keeps the line's outer edge on
    // the rectangle.
    const double half = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawPath(outerPath(rect.adjusted(half, half, -half, -half), direction));
    painter.restore();
}

// The tab's share of the width is a proportion and is not scaled. An absent bottom radius stays
// absent and so follows the scaled radius.
FolderTabBorder FolderTabBorder::scaled(double t) const
{
    FolderTabBorder out = *this;
    out.radius = radius * t;
    out.tabHeight = tabHeight * t;
    out.width = width * t;
    if (bottomRadius)
        out.bottomRadius = *bottomRadius * t;
    return out;
}

FolderTabBorder FolderTabBorder::copyWith(std::optional<QColor> lineColor, std::optional<double> lineWidth) const
{
    FolderTabBorder out = *this;
    out.tabWidthFactor = 0.4;
    if (lineColor)
        out.color = *lineColor;
    if (lineWidth)
        out.width = *lineWidth;
    return out;
}

FolderPreviewGrid folderPreviewGrid(int count, const QSizeF &area)
{
    FolderPreviewGrid grid;
    // An empty grid keeps 0 columns and rows, and returning here keeps the divisions below away
    // from such counts.
    if (count <= 0)
        return grid;
    constexpr double spacing = 4;
    // One preview fills the area, two to four use 2 columns, more use 3. The rows are rounded up:
    // 5 previews in 3 columns give (5 + 2) / 3 = 2.
    grid.columns = count == 1 ? 1 : count > 4 ? 3 : 2;
    grid.rows = (count + grid.columns - 1) / grid.columns;
    // Four previews in an area of 100 by 60 get cells of 48 by 28, starting at x 0 and 52 and y 0
    // and 32. An area smaller than its gaps gives cells of size 0, not negative ones.
    grid.cellSize = QSizeF(std::max(0.0, (area.width() - (grid.columns - 1) * spacing) / grid.columns),
                           std::max(0.0, (area.height() - (grid.rows - 1) * spacing) / grid.rows));
    for (int i = 0; i < count; ++i) {
        const int column = i % grid.columns;
        const int row = i / grid.columns;
        grid.cells.emplace_back(
            QPointF(column * (grid.cellSize.width() + spacing), row * (grid.cellSize.height() + spacing)),
            grid.cellSize);
    }
    return grid;
}

// Built once on first use and shared afterwards. The order of the table is the index that
// selectedCollectionColor returns, and the names are member pointers so that each is looked up in
// the texts the caller passes.
const std::vector<CollectionColor> &collectionColors()
{
    static const std::vector<CollectionColor> colors = [] {
        using T = AppLocalizations;
        const struct {
            const char *hex;
            QString (AppLocalizations::*name)() const;
        } table[] = {
            {"#5A9A5A", &T::collectionColorGreen},     {"#1E88E5", &T::collectionColorBlue},
            {"#00897B", &T::collectionColorTurquoise}, {"#FB8C00", &T::collectionColorOrange},
            {"#E91E63", &T::collectionColorPink},      {"#E53935", &T::collectionColorRed},
            {"#8D6E63", &T::collectionColorBrown},     {"#2D3436", &T::collectionColorCharcoal},
        };
        std::vector<CollectionColor> out;
        for (const auto &row : table)
            out.push_back({QColor(QLatin1String(row.hex)), QString::fromLatin1(row.hex), row.name});
        return out;
    }();
    return colors;
}

// Compares the text and not the colour, so "#5a9a5a" in lower case gives -1 although it is the
// same green.
int selectedCollectionColor(const std::optional<QString> &selected)
{
    if (!selected)
        return -1;
    const auto &colors = collectionColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i].hex == *selected)
            return static_cast<int>(i);
    }
    return -1;
}

BoardGridSplit boardGridSplit(int itemCount, int columns, std::optional<int> expansionAfterIndex)
{
    BoardGridSplit split;
    split.itemCount = std::max(0, itemCount);
    split.splitIndex = split.itemCount;
    // Without an open card all cards stay in the first grid.
    if (!expansionAfterIndex || columns <= 0)
        return split;
    split.hasExpansion = true;
    const int index = std::max(0, *expansionAfterIndex);
    // The split falls at the end of the open card's row. With 10 cards in 3 columns, index 4 gives
    // 3 * (1 + 1) = 6; index 9 gives 12, which is cut to 10 and leaves no second grid.
    split.splitIndex = std::clamp(columns * (index / columns + 1), 0, split.itemCount);
    return split;
}

// The limits are exclusive: a width of exactly 900 gives 3 columns and exactly 550 gives 2.
int collectionColumns(double availableWidth)
{
    if (availableWidth > 900)
        return 4;
    if (availableWidth > 550)
        return 3;
    return 2;
}

double collectionAspectRatio(int columns, double textScaleFactor)
{
    const double base = columns == 2 ? 0.95 : 1.3;
    // Larger text lowers the ratio: 2 columns at scale 1.5 give 0.95 / 1.5, about 0.63. Scales
    // below 1 count as 1 and those above 1.8 as 1.8.
    return base / std::clamp(textScaleFactor, 1.0, 1.8);
}

QPainterPath miniFolderBackPath(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    constexpr double r = 3;
    // The body's top edge below the tab; a height of 100 puts it at 9.
    const double e = 0.07 * h + 2;
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(0.42 * w - 0.7 * r, 0);
    arcTo(path, QPointF(0.42 * w, 0.7 * r), 0.7 * r);
    path.lineTo(0.42 * w, e);
    path.lineTo(w - r, e);
    arcTo(path, QPointF(w, e + r), r);
    path.lineTo(w, h - r);
    arcTo(path, QPointF(w - r, h), r);
    path.lineTo(r, h);
    arcTo(path, QPointF(0, h - r), r);
    path.lineTo(0, r);
    arcTo(path, QPointF(r, 0), r);
    path.closeSubpath();
    return path;
}

QPainterPath miniFolderFrontPath(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    constexpr double r = 3;
    const double q = 0.8 * r;
    const double f = 0.06 * w;
    const double e = 0.07 * h + 2;
    // The front starts 6 % of the height below the back's body, so a strip of the back stays
    // visible above it.
    const double g = e + 0.06 * h;
    QPainterPath path;
    path.moveTo(f + q, g);
    path.lineTo(w - q, g);
    arcTo(path, QPointF(w, g + q), q);
    path.lineTo(w, h - q);
    arcTo(path, QPointF(w - q, h), q);
    path.lineTo(q, h);
    arcTo(path, QPointF(0, h - q), q);
    // The left edge leans: it starts at x 0 at the bottom and ends at `f` at the top, while the
    // right edge is upright.
    path.lineTo(f, g + q);
    arcTo(path, QPointF(f + q, g), q);
    path.closeSubpath();
    return path;
}

void paintMiniFolder(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &stroke,
                     double strokeWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Both paths start at the origin, so the painter is moved instead of the paths.
    painter.translate(rect.topLeft());
    const QPen pen = strokeWidth > 0 ? QPen(stroke, strokeWidth) : QPen(Qt::NoPen);
    painter.setPen(pen);
    painter.setBrush(fill);
    painter.drawPath(miniFolderBackPath(rect.size()));
    // 85 % of the way from white to the fill.
    const auto paler = [](float channel) { return static_cast<float>(1 - 0.85 * (1 - channel)); };
    // A channel of 0.2 becomes 1 - 0.85 * 0.8 = 0.32, and white stays white. The fill's alpha is
    // kept.
    const QColor front = QColor::fromRgbF(paler(fill.redF()), paler(fill.greenF()), paler(fill.blueF()), fill.alphaF());
    painter.setBrush(front);
    painter.drawPath(miniFolderFrontPath(rect.size()));
    painter.restore();
}

// A length of 25 with dashes of 6 and gaps of 4 gives (0, 6), (10, 16) and (20, 25). A negative
// gap counts as 0, and a dash must be positive for the loop to move forward.
std::vector<std::pair<double, double>> dashPieces(double length, double dash, double gap)
{
    std::vector<std::pair<double, double>> pieces;
    if (length <= 0 || dash <= 0)
        return pieces;
    for (double d = 0; d < length; d += dash + std::max(0.0, gap)) {
        pieces.emplace_back(d, std::min(d + dash, length));
        if (gap <= 0 && d + dash >= length)
            break;
    }
    return pieces;
}

QPainterPath dashedSlotOutline(const QSizeF &size)
{
    QPainterPath outline;
    // The inset of 1 is half of the line width in paintDashedSlot, so the stroke stays inside the
    // slot.
    outline.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1), 16, 16);
    QPainterPath dashes;
    const double length = outline.length();
    for (const auto &[start, end] : dashPieces(length, 6, 4)) {
        // On a path with curves the percentage does not grow evenly with the length, so Qt has to
        // convert each distance.
        const double from = outline.percentAtLength(start);
        const double to = outline.percentAtLength(end);
        constexpr int steps = 4;
        dashes.moveTo(outline.pointAtPercent(from));
        // Four short lines per dash let it bend around a corner; the moveTo before them leaves the
        // gap undrawn.
        for (int i = 1; i <= steps; ++i)
            dashes.lineTo(outline.pointAtPercent(from + (to - from) * i / steps));
    }
    return dashes;
}

void paintDashedSlot(QPainter &painter, const QSizeF &size, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The gaps are already in the path, so the pen is solid. Qt's default square cap would
    // lengthen each dash by 1 at both ends and shrink the gap of 4 to 2.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(dashedSlotOutline(size));
    painter.restore();
}

// Alpha 51 is a share of 0.2, so black over white gives 0.8 in each channel. Only the `alpha`
// argument counts; the alpha inside `color` is not read.
QColor blendOver(const QColor &color, int alpha, const QColor &base)
{
    const double a = alpha / 255.0;
    const auto mix = [a](float over, float under) { return static_cast<float>(over * a + under * (1 - a)); };
    return QColor::fromRgbF(mix(color.redF(), base.redF()), mix(color.greenF(), base.greenF()),
                            mix(color.blueF(), base.blueF()));
}

} // namespace kivoru
