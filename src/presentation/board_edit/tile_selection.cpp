/*
 * Works out selection changes, overlay positions and displaced tiles from the arguments alone,
 * keeping no state, so the calls need no order. An empty optional is a real answer here: no pair
 * to start, no single survivor, a button not offered, or no room. The overlay geometry settles
 * which window edges are near before it places the buttons, and tilesMovedAside turns a
 * GridPlacement plan into before and after copies.
 */
#include "presentation/board_edit/tile_selection.h"

#include "presentation/board_edit/grid_placement.h"

#include <algorithm>

namespace kivoru {

std::optional<std::vector<QString>> multiSelectionAfterTileTap(const std::optional<QString> &selectedId,
                                                               const QString &tappedId)
{
    if (!selectedId || *selectedId == tappedId)
        return std::nullopt;
    return std::vector<QString>{*selectedId, tappedId};
}

std::optional<QString> singleSelectionAfterMultiToggle(const std::vector<QString> &ids)
{
    if (ids.size() != 1)
        return std::nullopt;
    return ids.front();
}

SelectionOverlayGeometry selectionOverlayGeometry(const SelectionOverlayInput &input)
{
    constexpr double B = kSelectionButtonSize;
    constexpr double space = 4;
    const QRectF &tile = input.tileRect;
    const double L = tile.left();
    const double T = tile.top();
    const double TW = tile.width();
    const double TH = tile.height();
    const double bottom = T + TH;
    const int s = input.columnSpan;
    const int u = input.rowSpan;

    SelectionOverlayGeometry g;
    g.nearRight = L + TW + kSelectionEdgeMargin > input.screen.width();
    g.nearBottom = bottom + kSelectionEdgeMargin > input.screen.height();
    g.frame = QRectF(L - 5, T - 5, TW + 10, TH + 10);
    // At -12 the 42 wide button ends 30 past the tile's right edge, which is exactly
    // kSelectionEdgeMargin; at -46 it ends 4 inside.
    g.edit = QRectF(g.nearRight ? L + TW - 46 : L + TW - 12, T - 12, B, B);

    // The width buttons stand in a column on the tile's left edge on screen.
    const double columnLeft = g.nearRight ? L + 4 : L - 21;
    // Two buttons with their gap take 42 + 4 + 42 = 88, so half is 44; a lone one takes half of
    // 42, which is 21.
    double y = T + TH / 2 - (s >= 2 ? 44 : 21);
    if (s < input.gridColumns - input.column) {
        g.widen = QRectF(columnLeft, y, B, B);
        y += B + space;
    }
    if (s > 1)
        g.narrow = QRectF(columnLeft, y, B, B);

    // The height buttons stand in a row across the tile's bottom edge, in reading order.
    const double rowLeft = L + TW / 2 - (u >= 2 ? 44 : 21);
    const double rowTop = g.nearBottom ? bottom - 46 : bottom - 21;
    const bool taller = u < input.gridRows - input.row;
    const bool shorter = u > 1;
    const bool rtl = input.direction == Qt::RightToLeft;
    const double second = rowLeft + B + space;
    // A lone height button takes the first place in either direction. With both offered,
    // right-to-left swaps them, so shorter stands left and taller right.
    if (taller)
        g.taller = QRectF(rtl && shorter ? second : rowLeft, rowTop, B, B);
    if (shorter)
        g.shorter = QRectF(!rtl && taller ? second : rowLeft, rowTop, B, B);
    return g;
}

QRectF selectionBadgeRect(const QRectF &tileFrame)
{
    constexpr double size = 24;
    constexpr double inset = 4;
    return {tileFrame.right() - inset - size, tileFrame.top() + inset, size, size};
}

std::optional<std::vector<MovedTile>> tilesMovedAside(const std::vector<TileEntityPtr> &tiles, int columns, int rows,
                                                      const QString &tileId, int column, int row, int columnSpan,
                                                      int rowSpan, DateTime now)
{
    // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when the
    // upper bound is below the lower.
    const int c = std::clamp(columnSpan, 1, std::max(1, columns));
    const int r = std::clamp(rowSpan, 1, std::max(1, rows));
    const std::optional<PlacementPlan> plan =
        GridPlacement::computeResizePlan(tiles, columns, rows, tileId, column, row, c, r);
    if (!plan)
        return std::nullopt;
    // An empty list means the tile fits without moving others, which callers must keep apart from
    // nullopt, where no plan exists.
    std::vector<MovedTile> moved;
    for (const PlacementMove &move : *plan) {
        if (move.tileId == tileId)
            continue;
        const auto found = std::find_if(tiles.begin(), tiles.end(),
                                        [&](const TileEntityPtr &tile) { return tile && tile->id == move.tileId; });
        if (found == tiles.end())
            continue;
        const TileEntity &before = **found;
        if (before.gridColumn == move.cell.column && before.gridRow == move.cell.row)
            continue;
        moved.push_back(
            {before, before.copyWith({.gridColumn = move.cell.column, .gridRow = move.cell.row, .updatedAt = now})});
    }
    return moved;
}

} // namespace kivoru
