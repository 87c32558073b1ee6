#pragma once

// What a canvas of tile cells repaints when it is given new cells: the rectangles of the cells
// whose tile or place changed, where they stood before and where they stand now, and of the
// cells that went away. A tile read again from the store with every field unchanged counts as
// the same tile.

#include "presentation/tiles/tile_grid_layout.h"

#include <QRect>
#include <QRectF>

#include <vector>

namespace kivoru {

// The rectangles (in the cells' coordinates) that show something else after the change.
std::vector<QRectF> changedCellRects(const std::vector<TileGridCell> &before, const std::vector<TileGridCell> &after);

// The area to repaint for a cell: its rectangle with the overdraw margin of shadows and rings.
QRect cellRepaintRect(const QRectF &cell);

// Whether two tile values show the same (the same object, or equal in every stored field).
bool sameTileValue(const TileEntityPtr &a, const TileEntityPtr &b);

} // namespace kivoru
