#pragma once

// The small picture of a board on home cards: its background and its tiles on the board's
// grid, each drawn by the shared tile painter; folder tiles as a mini folder with the tile's
// picture and word laid over it.

#include "domain/board_entity.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_grid.h"
#include "presentation/tiles/tile_painter.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace kivoru {

// Where each tile of a board goes in a preview of `area`: the grid of the board's columns and
// rows with 2 of space between cells, spans kept, tiles outside the grid left out (an empty
// rectangle). Mirrored for right to left.
std::vector<QRectF> boardPreviewCells(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles,
                                      const QRectF &area, Qt::LayoutDirection direction);

// The part of a folder tile's cell that its picture and word take: inset by 2 at the sides, 1
// at the bottom and 0.18 of the height at the top.
QRectF miniFolderContentRect(const QRectF &cell);

// Draws the preview; pictures are only looked up. `plain` leaves out the board's own background
// (folder card cells bring theirs).
void paintBoardPreview(QPainter &painter, const QRectF &area, const BoardEntity &board,
                       const std::vector<TileEntityPtr> &tiles, const TilePaintStyle &style,
                       const TilePictureLookup &pictures, bool plain);

// Tells `pictures` which tiles a preview of `area` shows, at which size in device pixels (`dpr`):
// when the tiles, the area or the look change, so that painting finds them loaded.
void showBoardPreview(const QRectF &area, const BoardEntity &board, const std::vector<TileEntityPtr> &tiles,
                      const TilePaintStyle &style, const TilePictureLookup &pictures, double dpr);

} // namespace kivoru
