/*
 * Turns the room the grid may take, its counts and its flags into one EditGridLayout, which then
 * answers both where a cell stands and which cell a point hits. layoutEditGrid fills the struct in
 * stages, and the helpers read fields set by earlier stages, so the order of assignments matters.
 * Lengths pass through nonNegative, so cramped or non-finite input gives empty sizes, not negative
 * ones. The remaining functions stand apart from the layout: they work out free cells, tap
 * results, cell looks and stripe lines from their arguments alone, and nothing here keeps state
 * between calls.
 */
#include "presentation/board_edit/edit_grid_layout.h"

#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/widgets/reading_line_layout.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// A size that comes out negative, or not as a number at all, counts as zero.
double nonNegative(double value)
{
    // Infinity counts as zero too, since isfinite rejects it along with NaN.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// Columns the cells are sized for (n): a few large ones when magnified, the visible ones and
// three tenths of the next when scrolling, else the visible ones.
double editColumnsShown(const EditGridLayout &out, int visible)
{
    if (out.magnified)
        return std::min(out.columns, out.upright ? 3 : 5);
    if (out.scrollable)
        return visible + 0.3;
    return visible;
}

// Rows the cells are sized for (m): the band's strip counts as a row; magnified, capped.
double editRowsShown(const EditGridLayout &out, bool bandOn)
{
    // Six rows and a band make 7; magnified, that drops to 5 when upright and to 3 otherwise.
    int rows = out.rows + (bandOn ? 1 : 0);
    if (out.magnified)
        rows = std::min(rows, out.upright ? 5 : 3);
    return rows;
}

// Needs the cell size, gap and band offset already set. contentSize comes first because the
// magnified and scrolling cases take their stack size from it.
void placeEditStack(EditGridLayout &out, double freeWidth, double freeHeight)
{
    const double C = out.columns;
    const double R = out.rows;
    const double w = out.cellWidth;
    const double h = out.cellHeight;
    const double g = out.gap;
    out.contentSize = QSizeF(nonNegative(C * w + (C - 1) * g), nonNegative(out.bandOffset + R * h + (R - 1) * g));
    if (out.magnified)
        out.stackSize = out.contentSize;
    else if (out.scrollable)
        out.stackSize = QSizeF(out.contentSize.width(), nonNegative(freeHeight));
    else
        out.stackSize = QSizeF(nonNegative(freeWidth), nonNegative(freeHeight));
}

void placeCorePack(EditGridLayout &out, int corePackColumns)
{
    if (corePackColumns <= 0)
        return;
    const double K = corePackColumns;
    // The extra half gap ends the shading midway between the last core column and the next: two
    // columns of 90 with a gap of 10 give 180 + 10 + 5 = 195, and the third column starts at 200.
    const double width = nonNegative(K * out.cellWidth + (K - 1) * out.gap + out.gap / 2);
    const double height = nonNegative(out.stackSize.height() - out.bandOffset);
    const double x = out.direction == Qt::RightToLeft ? out.stackSize.width() - width : 0.0;
    out.corePackRect = QRectF(x, out.bandOffset, width, height);
}

} // namespace

// The flags come first because the shown columns and rows depend on them; those two give the gap,
// the gap gives the cell size, and the cell size gives the band offset and the stack. Counts below
// 1 are raised to 1, so no division by zero can follow.
EditGridLayout layoutEditGrid(const EditGridLayoutInput &input)
{
    EditGridLayout out;
    out.columns = std::max(input.gridColumns, 1);
    out.rows = std::max(input.gridRows, 1);
    const int visible = effectiveVisibleColumns(input.visibleColumns, out.columns);
    const double W = nonNegative(input.width);
    const double H = nonNegative(input.height);
    const double d = std::isfinite(input.densityScale) ? input.densityScale : 1.0;
    out.padding = 8 * d;
    // A square area counts as upright.
    out.upright = H >= W;
    out.magnified = input.magnified;
    out.scrollable = !input.magnified && visible < out.columns;
    out.direction = input.direction;
    const double freeWidth = W - 2 * out.padding;
    const double freeHeight = H - 2 * out.padding;

    out.columnsShown = editColumnsShown(out, visible);
    out.rowsShown = editRowsShown(out, input.bandOn);
    const double n = out.columnsShown;
    const double m = out.rowsShown;
    // The two extra row gaps stand for the band gaps above and below the strip's cells, the same 2
    // × b that the cell height leaves out below.
    out.gap = nonNegative(tileGapAcross(
        {
            .tileStyle = input.tileStyle,
            .densityScale = d,
            .availableHeight = freeHeight,
            .rows = int(m),
            .spacingScale = input.tileSpacingScale,
            .availableWidth = freeWidth,
            .extraRowGaps = input.bandOn ? 2 : 0,
        },
        n));
    const double g = out.gap;
    // A free width of 420, a gap of 10 and n = 4.3 give (420 − 33) / 4.3 = 90. The fifth column
    // then starts at 400 and shows 20 pixels.
    out.cellWidth = nonNegative((freeWidth - (n - 1) * g) / n);
    out.bandGap = input.bandOn ? g : 0;
    const double b = out.bandGap;
    // With 450 free, three rows, a band and gaps of 10, m is 4 and h is (450 − 30 − 20) / 4 = 100.
    // Row 0 starts at 100 + 20 + 10 = 130, and the three rows take 320, which fills the 450
    // exactly.
    out.cellHeight = nonNegative((freeHeight - (m - 1) * g - 2 * b) / m);
    out.bandInside = input.bandOn && !input.magnified;
    out.bandOffset = out.bandInside ? out.cellHeight + 2 * b + g : 0;
    if (input.bandOn)
        out.bandStripHeight =
            (input.magnified && !input.bandHasTiles) ? kEmptyPinnedBandHeight : out.cellHeight + 2 * b;

    placeEditStack(out, freeWidth, freeHeight);
    placeCorePack(out, input.corePackColumns);
    return out;
}

QRectF EditGridLayout::cellRect(int column, int row, int columnSpan, int rowSpan) const
{
    const double s = columnSpan;
    const double t = rowSpan;
    const double width = nonNegative(s * cellWidth + (s - 1) * gap);
    const double height = nonNegative(t * cellHeight + (t - 1) * gap);
    const double side = column * (cellWidth + gap);
    // Right to left in a stack 390 wide, with cells of 90 and a gap of 10, column 1 starts at 390
    // − 100 − 90 = 200.
    const double x = direction == Qt::RightToLeft ? stackSize.width() - side - width : side;
    return {x, bandOffset + row * (cellHeight + gap), width, height};
}

std::optional<std::pair<int, int>> EditGridLayout::cellAt(const QPointF &point) const
{
    // Empty cells can't be hit, and with a zero gap the divisions below would divide by zero.
    if (cellWidth <= 0 || cellHeight <= 0)
        return std::nullopt;
    const double side = direction == Qt::RightToLeft ? stackSize.width() - point.x() : point.x();
    const double column = std::floor(side / (cellWidth + gap));
    const double row = std::floor((point.y() - bandOffset) / (cellHeight + gap));
    // Tested as doubles before the casts, because converting an out-of-range double to int is
    // undefined. The negated form also rejects NaN.
    if (!(column >= 0 && column < columns && row >= 0 && row < rows))
        return std::nullopt;
    const std::pair<int, int> cell{int(column), int(row)};
    // The division counts the gap after a cell as part of it, so the rectangle decides: with cells
    // of 90 and a gap of 10, a point at 95 gives column 0 but lies in no cell.
    if (!cellRect(cell.first, cell.second).contains(point))
        return std::nullopt;
    return cell;
}

std::vector<std::pair<int, int>> freeEditGridCells(const std::vector<TileEntityPtr> &gridTiles, int columns, int rows)
{
    const int C = std::max(columns, 0);
    const int R = std::max(rows, 0);
    // One flag per cell, row after row, at index r × C + c.
    std::vector<char> taken(std::size_t(C) * std::size_t(R), 0);
    for (const TileEntityPtr &tile : gridTiles) {
        if (!tile)
            continue;
        // The upper bound is at least 1 because std::clamp needs its bounds in order, even for a
        // grid without columns.
        const int spanColumns = std::clamp(tile->gridColumnSpan, 1, std::max(C, 1));
        const int spanRows = std::clamp(tile->gridRowSpan, 1, std::max(R, 1));
        // A span isn't shortened at the grid's edge; the test inside drops what sticks out. Tiles
        // that overlap simply mark the same cell twice.
        for (int r = tile->gridRow; r < tile->gridRow + spanRows; ++r)
            for (int c = tile->gridColumn; c < tile->gridColumn + spanColumns; ++c)
                if (r >= 0 && r < R && c >= 0 && c < C)
                    taken[std::size_t(r) * std::size_t(C) + std::size_t(c)] = 1;
    }
    std::vector<std::pair<int, int>> free;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            if (!taken[std::size_t(r) * std::size_t(C) + std::size_t(c)])
                free.emplace_back(c, r);
    return free;
}

EmptyCellTap emptyCellTapAction(const EmptyCellTapInput &input)
{
    // These states win over a selected tile, so a tap during them doesn't clear the selection
    // either.
    if (!input.editable || input.dragging || input.editorOpen || input.multiSelectMode)
        return EmptyCellTap::none;
    if (input.tileSelected)
        return EmptyCellTap::clearSelection;
    return EmptyCellTap::create;
}

Argb emptyCellInkForLuminance(double luminance)
{
    return luminance >= 0.4 ? kEmptyCellDarkInk : kEmptyCellLightInk;
}

Argb emptyCellInk(Argb background)
{
    return emptyCellInkForLuminance(relativeLuminance(background));
}

EmptyCellLook emptyCellLook(bool hovered, bool pressed)
{
    // Pressed wins over hovered; hovering then only changes the border width and the icon size.
    // With neither, the struct's defaults are the resting look.
    if (pressed)
        return {.fillAlpha = 30,
                .borderAlpha = 50,
                .borderWidth = hovered ? 1.5 : 1.0,
                .iconAlpha = 110,
                .iconSize = hovered ? 38.0 : 34.0};
    if (hovered)
        return {.fillAlpha = 22, .borderAlpha = 38, .borderWidth = 1.5, .iconAlpha = 85, .iconSize = 38};
    return {};
}

std::vector<QLineF> diagonalStripeLines(const QSizeF &size)
{
    std::vector<QLineF> lines;
    const double width = nonNegative(size.width());
    const double height = nonNegative(size.height());
    // Starts run past the right edge by the height, because such lines still fall into the box. In
    // a box of 100 × 50 the last one starts at 144 and ends at 94, crossing the right edge at a
    // height of 44. An empty size gives no lines.
    for (double x = 0; x < width + height; x += kStripeSpacing)
        lines.emplace_back(x, 0, x - height, height);
    return lines;
}

} // namespace kivoru
