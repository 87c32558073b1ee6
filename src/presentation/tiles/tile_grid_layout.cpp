/*
 * Computes where everything on the tile grid goes, and the state of its scroll arrows and band
 * strip, from plain inputs and without stored state. layoutTileGrid() works in a fixed order,
 * because each step reads what earlier ones wrote to the result: columns and scrolling, margins,
 * gap and cell width, row heights, areas, content size, and last the cells. Cells are placed in
 * the content box, and scrolledX() turns such a position into a viewport one. Scroll offsets count
 * from the start edge, so right-to-left layouts mirror positions and swap arrows and fades but
 * keep the same offsets.
 */
#include "presentation/tiles/tile_grid_layout.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

Argb DynamicRowBand::bandFill(const std::optional<QString> &dynamicRowColor)
{
    if (!dynamicRowColor)
        return defaultFill;
    return colorFromHex(*dynamicRowColor, defaultFill);
}

double tileGapAcross(BoardTileSpacing::Input input, double columnsAcross)
{
    // One column leaves the width limit to the code below, which can count fractions of a column.
    input.columns = 1;
    double gap = BoardTileSpacing::resolve(input);
    // Keeps the gaps to half the width at most: with 400 across and 5 columns the limit is 400 / 8
    // = 50, so four gaps take 200. A single column has no gap and would divide by zero.
    if (columnsAcross > 1)
        gap = std::min(gap, std::max(input.availableWidth, 0.0) / (2.0 * (columnsAcross - 1)));
    return gap;
}

int effectiveVisibleColumns(int visibleColumns, int gridColumns)
{
    const int columns = std::max(gridColumns, 1);
    // Of 6 columns, a setting of 4 stays 4, while 0 and 8 both give 6.
    return (visibleColumns < 1 || visibleColumns >= columns) ? columns : visibleColumns;
}

TileExtent tileExtentOf(const std::vector<TileEntityPtr> &tiles)
{
    TileExtent extent;
    bool any = false;
    for (const TileEntityPtr &tile : tiles) {
        if (!tile || tile->isDynamicRow)
            continue;
        // Columns and rows count from 0, so a tile at column 2 with span 3 ends in column 4.
        const int lastColumn = tile->gridColumn + tile->gridColumnSpan - 1;
        const int lastRow = tile->gridRow + tile->gridRowSpan - 1;
        extent.lastColumn = any ? std::max(extent.lastColumn, lastColumn) : lastColumn;
        extent.lastRow = any ? std::max(extent.lastRow, lastRow) : lastRow;
        any = true;
    }
    return extent;
}

bool isTileGridScrollable(const std::vector<TileEntityPtr> &tiles, int gridColumns, int visibleColumns)
{
    const int columns = std::max(gridColumns, 1);
    const int visible = effectiveVisibleColumns(visibleColumns, columns);
    if (visible >= columns)
        return false;
    return std::any_of(tiles.begin(), tiles.end(), [visible](const TileEntityPtr &tile) {
        // The sum is the column just after the tile. With 4 visible columns, a tile at column 3
        // with span 1 gives 4 and fits; span 2 gives 5 and makes the board scroll.
        return tile && !tile->isDynamicRow && tile->gridColumn + tile->gridColumnSpan > visible;
    });
}

namespace {

double gapFor(const TileGridLayoutInput &input, double columnsAcross, double density, double availW, double availH,
              int rows, int extraRowGaps)
{
    return tileGapAcross(
        {
            .tileStyle = input.tileStyle,
            .densityScale = density,
            .availableHeight = availH,
            .rows = rows,
            .spacingScale = input.tileSpacingScale,
            .availableWidth = availW,
            .extraRowGaps = extraRowGaps,
        },
        columnsAcross);
}

} // namespace

namespace {

// The cell height and the height of the band's row, from the height left after the margins.
void layOutRowHeights(const TileGridLayoutInput &input, int rows, double availH, TileGridLayout &out)
{
    const bool band = input.bandShown;
    const int b = band ? 1 : 0;
    const double gap = out.gap;
    const double w = out.bandInset;
    // The rows that set the band's height: those of the host when given, else the grid's own,
    // limited on phones to 5 in portrait and 3 in landscape.
    int Br = input.hostRows.value_or(rows);
    if (input.phone)
        Br = std::min(Br, out.portrait ? 5 : 3);

    double ch = 0;
    double F = 0;
    if (input.magnified) {
        // In landscape the band counts as half a row here but still gets a full one. With 3 rows
        // the grid area then holds 2.5 cells and 2 gaps, so the third row is cut in half at the
        // bottom. In portrait all rows fit.
        const double divisor = (band && !out.portrait) ? out.magRows + 0.5 : out.magRows + b;
        ch = (availH - (out.magRows + b - 1) * gap - 2 * w) / divisor;
        F = ch;
    } else if (!band) {
        ch = (availH - (rows - 1) * gap) / rows;
    } else {
        // The band is sized as one of Br + 1 equal rows, and the grid's rows share what is left.
        // With height 500, gap and inset 10 and Br 4, the band row is (500 - 40 - 20) / 5 = 88.
        // Four grid rows also come to 88 each, while two rows get 186 and leave the band
        // unchanged.
        F = (availH - Br * gap - 2 * w) / (Br + 1);
        ch = (availH - (F + 2 * w) - gap - (rows - 1) * gap) / rows;
    }
    out.cellHeight = ch;
    // The magnified branch sets F even without a band, so it is dropped here.
    out.bandRowHeight = band ? F : 0;
}

// The band's rectangle above the grid area, and the grid area under it.
void layOutAreas(const TileGridLayoutInput &input, double availW, double availH, TileGridLayout &out)
{
    const double m = out.margin;
    out.bandCellsAcross = input.magnified ? (out.portrait ? 3 : 5) : (out.portrait ? 5 : 8);
    if (input.bandShown) {
        const double bandHeight = out.bandRowHeight + 2 * out.bandInset;
        out.bandRect = QRectF(m, m, availW, bandHeight);
        out.gridArea = QRectF(m, m + bandHeight + out.gap, availW, availH - bandHeight - out.gap);
    } else {
        out.gridArea = QRectF(m, m, availW, availH);
    }
}

// The size of what the grid area shows: the columns and rows that hold tiles when magnified or
// scrolling, else the area itself.
QSizeF gridContentSize(const TileGridLayoutInput &input, int columns, int rows, const TileExtent &extent,
                       const TileGridLayout &out)
{
    const double cw = out.cellWidth;
    const double ch = out.cellHeight;
    const double gap = out.gap;
    if (input.magnified) {
        // Never smaller than the magnified view and never larger than the grid. The limits are in
        // order, as std::clamp requires, because magColumns and magRows were already capped by the
        // grid's size.
        const int K = std::clamp(extent.lastColumn + 1, out.magColumns, columns);
        const int L = std::clamp(extent.lastRow + 1, out.magRows, rows);
        return {K * cw + (K - 1) * gap, L * ch + (L - 1) * gap};
    }
    if (out.scrollable) {
        const int T = out.laidOutColumns;
        return {T * cw + (T - 1) * gap, rows * ch + (rows - 1) * gap};
    }
    return out.gridArea.size();
}

// The core-pack area and a rectangle for every tile of the grid, mirrored right to left.
void layOutCells(const TileGridLayoutInput &input, int columns, int rows, TileGridLayout &out)
{
    const double cw = out.cellWidth;
    const double ch = out.cellHeight;
    const double gap = out.gap;
    const bool rtl = input.direction == Qt::RightToLeft;
    const double contentW = out.contentSize.width();
    if (input.corePackColumns > 0) {
        const int S = input.corePackColumns;
        // The extra half gap puts the edge midway to the next column: two columns of 100 with gap
        // 10 give 215, between 210 and 220.
        const double width = S * cw + (S - 1) * gap + gap / 2;
        out.corePackRect = QRectF(rtl ? contentW - width : 0, 0, width, out.contentSize.height());
    }

    for (const TileEntityPtr &tile : input.tiles) {
        if (!tile || tile->isDynamicRow)
            continue;
        // A span below 1 still gives one cell, and one larger than the grid is cut to the grid's
        // size.
        const int cs = std::clamp(tile->gridColumnSpan, 1, columns);
        const int rs = std::clamp(tile->gridRowSpan, 1, rows);
        const double width = cs * cw + (cs - 1) * gap;
        const double height = rs * ch + (rs - 1) * gap;
        const double start = tile->gridColumn * (cw + gap);
        // Mirrored within the content box: at width 430 with cells of 100 and gap 10, column 1
        // starts at 110 from the right, so its x is 430 - 110 - 100 = 220.
        const double x = rtl ? contentW - start - width : start;
        const double y = tile->gridRow * (ch + gap);
        out.cells.push_back({tile, QRectF(x, y, width, height)});
    }
}

} // namespace

TileGridLayout layoutTileGrid(const TileGridLayoutInput &input)
{
    TileGridLayout out;
    const int C = std::max(input.gridColumns, 1);
    const int R = std::max(input.gridRows, 1);
    const int V = effectiveVisibleColumns(input.visibleColumns, C);
    const TileExtent extent = tileExtentOf(input.tiles);
    const bool band = input.bandShown;
    const bool mag = input.magnified;

    out.visibleColumns = V;
    out.scrollable = isTileGridScrollable(input.tiles, C, V);
    // Trailing columns without tiles are left out, but at least the visible ones are laid out.
    out.laidOutColumns = out.scrollable ? std::clamp(extent.lastColumn + 1, V, C) : C;

    const double W = input.width;
    const double H = input.height;
    out.portrait = H >= W;
    const double density = input.phone ? 0.6 : 1.0;
    const double m = 8 * density;
    out.margin = m;
    const double availW = W - 2 * m;
    const double availH = H - 2 * m;

    out.magColumns = std::min(C, out.portrait ? 3 : 5);
    out.magRows = std::min(R, out.portrait ? 5 : 3);
    // The 0.3 lets the next column peek in, as a hint that the board scrolls. The magnified view
    // does without it.
    const double A = mag ? out.magColumns : (out.scrollable ? V + 0.3 : V);
    out.columnsAcross = A;

    const int b = band ? 1 : 0;
    // With a band, the larger of the grid's and the host's row counts is used, since
    // layOutRowHeights() divides the height by both.
    const int rowsForGap = mag ? out.magRows : (band ? std::max(R, input.hostRows.value_or(R)) : R);
    out.gap = gapFor(input, A, density, availW, availH, rowsForGap + b, band ? 2 : 0);
    // A fractional A takes a matching fraction of a gap: for width 430, A 4.3 and gap 10, a cell
    // is (430 - 33) / 4.3, about 92.3.
    out.cellWidth = (availW - (A - 1) * out.gap) / A;
    out.bandInset = band ? out.gap : 0;

    layOutRowHeights(input, R, availH, out);
    layOutAreas(input, availW, availH, out);
    out.contentSize = gridContentSize(input, C, R, extent, out);
    layOutCells(input, C, R, out);
    return out;
}

double maxScrollOffset(double contentWidth, double viewportWidth)
{
    return std::max(0.0, contentWidth - viewportWidth);
}

std::optional<double> scrollByOneColumnTarget(bool revealsLeftEdge, Qt::LayoutDirection direction, double offset,
                                              double maxOffset, double cellWidth, double gap)
{
    const double step = cellWidth + gap;
    const bool rtl = direction == Qt::RightToLeft;
    // In right-to-left text the left edge is the end, so revealing it raises the offset.
    const bool towardEnd = revealsLeftEdge ? rtl : !rtl;
    // The last step is shortened to the limit: from 250 with a step of 110 and a maximum of 300 it
    // goes to 300, and from there the result is none.
    const double target = std::clamp(towardEnd ? offset + step : offset - step, 0.0, std::max(maxOffset, 0.0));
    if (std::abs(target - offset) < 1)
        return std::nullopt;
    return target;
}

ScrollArrowVisibility scrollArrowsFor(bool attached, double offset, double maxOffset, Qt::LayoutDirection direction)
{
    const bool rtl = direction == Qt::RightToLeft;
    if (!attached)
        return {.left = rtl, .right = !rtl};
    // One pixel of slack keeps rounding from showing an arrow when the content is already at its
    // edge.
    const bool hiddenAtStart = offset > 1;
    const bool hiddenAtEnd = offset < maxOffset - 1;
    if (rtl)
        return {.left = hiddenAtEnd, .right = hiddenAtStart};
    return {.left = hiddenAtStart, .right = hiddenAtEnd};
}

double scrollIndicatorBase(bool phone)
{
    return phone ? 38 : 48;
}

ScrollIndicatorGeometry scrollIndicatorGeometry(bool phone, double margin, double stripHeight, bool pressed)
{
    ScrollIndicatorGeometry g;
    const double base = scrollIndicatorBase(phone);
    g.stripWidth = margin + base + (phone ? 24 : 32);
    g.tabWidth = base + margin - (pressed ? 10 : 0);
    g.tabHeight = phone ? 56 : 72;
    // -0.1 on the alignment scale from -1 (top) to 1 (bottom).
    g.tabTop = (stripHeight - g.tabHeight) * (1 - 0.1) / 2;
    g.iconSize = phone ? 30 : 40;
    // Follows the tab's width, so the icon moves with a press: a width of 56 puts it at 36.4, and
    // the pressed width of 46 at 29.9.
    g.iconCentreFromEdge = g.tabWidth / 2 * 1.3;
    return g;
}

ScrollIndicatorGeometry editScrollIndicatorGeometry(double margin, double stripHeight, bool pressed)
{
    ScrollIndicatorGeometry g;
    // The 80 is the 48 + 32 that scrollIndicatorGeometry() uses when not on a phone.
    g.stripWidth = margin + 80;
    g.tabWidth = margin + 48 - (pressed ? 10 : 0);
    g.tabHeight = 72;
    // 45 % of the free height above the pill, 55 % below.
    g.tabTop = (stripHeight - g.tabHeight) * 0.45;
    g.iconSize = 40;
    g.iconCentreFromEdge = g.tabWidth / 2 * 1.3;
    return g;
}

BandStripLayout layoutBandStrip(int tileCount, double bandWidth, int cellsAcross, double gap,
                                Qt::LayoutDirection direction, double offset, std::optional<double> attachedMaxOffset)
{
    BandStripLayout out;
    const int Q = std::max(cellsAcross, 1);
    const int n = std::max(tileCount, 0);
    out.cellWidth = (bandWidth - (Q - 1) * gap) / Q;
    out.contentWidth = n > 0 ? n * out.cellWidth + (n - 1) * gap : 0;
    // As many tiles as cells across fill the band exactly, so half a pixel absorbs rounding. At
    // width 430 with 4 across and gap 10, cells are 100 wide; four tiles fit, and five take 540
    // and overflow by 110.
    out.overflowing = out.contentWidth > bandWidth + 0.5;
    if (attachedMaxOffset) {
        out.maxOffset = *attachedMaxOffset;
    } else {
        out.maxOffset = out.overflowing ? out.contentWidth - bandWidth : 0;
        // The caller's offset means nothing until the scroll position has a size, so the strip
        // counts as being at its start.
        offset = 0;
    }
    out.moreAtEnd = out.overflowing && offset < out.maxOffset - 1;
    out.moreAtStart = out.overflowing && offset > 1;
    if (direction == Qt::RightToLeft) {
        out.fadeLeft = out.moreAtEnd;
        out.fadeRight = out.moreAtStart;
    } else {
        out.fadeLeft = out.moreAtStart;
        out.fadeRight = out.moreAtEnd;
    }
    return out;
}

double scrolledX(double contentX, double contentWidth, double viewportWidth, double offset,
                 Qt::LayoutDirection direction)
{
    if (direction == Qt::RightToLeft)
        return contentX - (contentWidth - viewportWidth - offset);
    return contentX - offset;
}

} // namespace kivoru
