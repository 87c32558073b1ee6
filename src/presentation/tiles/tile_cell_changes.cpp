/*
 * Matches the cells of two layouts by tile id and works out which rectangles look different, so
 * that a canvas can repaint those alone.
 */
#include "presentation/tiles/tile_cell_changes.h"

#include <QHash>
#include <QSet>

namespace kivoru {

bool sameTileValue(const TileEntityPtr &a, const TileEntityPtr &b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

std::vector<QRectF> changedCellRects(const std::vector<TileGridCell> &before, const std::vector<TileGridCell> &after)
{
    std::vector<QRectF> rects;
    QHash<QString, const TileGridCell *> old;
    for (const TileGridCell &cell : before)
        old.insert(cell.tile->id, &cell);
    QSet<QString> seen;
    for (const TileGridCell &cell : after) {
        seen.insert(cell.tile->id);
        const TileGridCell *was = old.value(cell.tile->id);
        if (was && sameTileValue(was->tile, cell.tile) && was->rect == cell.rect)
            continue;
        rects.push_back(cell.rect);
        // A moved cell needs both places repainted: going from x 0 to x 100 it gives its new
        // rectangle first, then the old one, which would otherwise keep a stale picture.
        if (was && was->rect != cell.rect)
            rects.push_back(was->rect);
    }
    for (const TileGridCell &cell : before)
        if (!seen.contains(cell.tile->id))
            rects.push_back(cell.rect);
    return rects;
}

QRect cellRepaintRect(const QRectF &cell)
{
    // toAlignedRect rounds outward, so a cell from 10.4 to 20.2 covers 10 to 21 before the margin
    // is added.
    return cell.toAlignedRect().adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw);
}

} // namespace kivoru
