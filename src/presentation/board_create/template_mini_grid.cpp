/*
 * Turns a board's grid and its tiles into rectangles within a preview card, without painting. Cell
 * sizes come first, then the optional core-pack band, then the tiles, with one helper placing both
 * horizontally.
 */
#include "presentation/board_create/template_mini_grid.h"

#include <algorithm>

namespace kivoru {

MiniGridLayout layOutTemplateMiniGrid(const QSizeF &card, const BoardEntity &board,
                                      const std::vector<std::shared_ptr<const TileEntity>> &tiles, bool rightToLeft)
{
    MiniGridLayout layout;
    // A visible count applies only from 1 to one less than the grid's columns: of 6 columns, 4
    // shows 4, but 0 or 6 shows all 6.
    const int columns = board.visibleColumns >= 1 && board.visibleColumns < board.gridColumns ? board.visibleColumns
                                                                                              : board.gridColumns;
    const int rows = board.gridRows;
    if (columns < 1 || rows < 1)
        return layout;
    const double width = card.width();
    const double height = card.height();
    // A 100 px wide card with 4 columns gives (100 - 6 - 4.5) / 4 = 22.375 px per cell.
    const double cellWidth = (width - 2 * miniGridMargin - (columns - 1) * miniGridGap) / columns;
    const double cellHeight = (height - 2 * miniGridMargin - (rows - 1) * miniGridGap) / rows;
    // Written as negations so that a NaN size is turned away too.
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return layout;
    const QRectF bounds(0, 0, width, height);
    // A run of `span` cells starting `first` cells from the start edge.
    const auto across = [&](int first, int span) {
        const double extent = span * cellWidth + (span - 1) * miniGridGap;
        const double offset = miniGridMargin + first * (cellWidth + miniGridGap);
        // Mirroring flips the whole run: with those cells, two from the start are 46.25 wide and
        // begin at 3, or at 50.75 from the left when mirrored.
        return std::pair{rightToLeft ? width - offset - extent : offset, extent};
    };
    if (board.corePackColumns >= 1) {
        const auto [x, extent] = across(0, std::min(board.corePackColumns, columns));
        layout.corePackBand = QRectF(x, miniGridMargin, extent, height - 2 * miniGridMargin);
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const TileEntity *tile = tiles[i].get();
        if (!tile || tile->gridColumn < 0 || tile->gridColumn >= columns || tile->gridRow < 0)
            continue;
        // The span is limited by the whole grid, not by the columns left after the tile's start,
        // so the intersection below cuts what runs past the card.
        const int columnSpan = std::clamp(tile->gridColumnSpan, 1, columns);
        const int rowSpan = std::clamp(tile->gridRowSpan, 1, rows);
        const auto [x, extent] = across(tile->gridColumn, columnSpan);
        const double y = miniGridMargin + tile->gridRow * (cellHeight + miniGridGap);
        const QRectF cut = QRectF(x, y, extent, rowSpan * cellHeight + (rowSpan - 1) * miniGridGap) & bounds;
        if (!cut.isEmpty())
            layout.tiles.push_back({i, cut});
    }
    return layout;
}

} // namespace kivoru
