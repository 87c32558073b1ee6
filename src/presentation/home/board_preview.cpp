#include "presentation/home/board_preview.h"

#include "core/theme/app_palette.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/theme/app_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivoru {

namespace {

constexpr double kPreviewGap = 2;

} // namespace

std::vector<QRectF> boardPreviewCells(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles,
                                      const QRectF &area, Qt::LayoutDirection direction)
{
    const int columns = std::max(1, board.gridColumns);
    const int rows = std::max(1, board.gridRows);
    const double cellWidth = std::max(0.0, (area.width() - (columns + 1) * kPreviewGap) / columns);
    const double cellHeight = std::max(0.0, (area.height() - (rows + 1) * kPreviewGap) / rows);
    std::vector<QRectF> cells;
    cells.reserve(tiles.size());
    for (const TileEntityPtr &tile : tiles) {
        if (!tile || tile->gridColumn < 0 || tile->gridRow < 0 || tile->gridColumn >= columns ||
            tile->gridRow >= rows) {
            cells.emplace_back();
            continue;
        }
        const int spanX = std::clamp(tile->gridColumnSpan, 1, columns - tile->gridColumn);
        const int spanY = std::clamp(tile->gridRowSpan, 1, rows - tile->gridRow);
        const double x = kPreviewGap + tile->gridColumn * (cellWidth + kPreviewGap);
        const double y = kPreviewGap + tile->gridRow * (cellHeight + kPreviewGap);
        const double w = spanX * cellWidth + (spanX - 1) * kPreviewGap;
        const double h = spanY * cellHeight + (spanY - 1) * kPreviewGap;
        const double left = direction == Qt::RightToLeft ? area.width() - x - w : x;
        cells.emplace_back(area.left() + left, area.top() + y, w, h);
    }
    return cells;
}

QRectF miniFolderContentRect(const QRectF &cell)
{
    return cell.adjusted(2, cell.height() * 0.18, -2, -1);
}

void paintBoardPreview(QPainter &painter, const QRectF &area, const BoardEntity &board,
                       const std::vector<TileEntityPtr> &tiles, const TilePaintStyle &style,
                       const TilePictureLookup &pictures, bool plain)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!plain) {
        QPainterPath clip;
        clip.addRoundedRect(area, 8, 8);
        painter.setClipPath(clip);
        painter.fillRect(area, toQColor(colorFromHex(board.backgroundColor, kLightPalette.background)));
    }
    const std::vector<QRectF> cells = boardPreviewCells(board, tiles, area, style.layoutDirection);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QRectF &cell = cells[i];
        if (cell.isEmpty() || !tiles[i] || tiles[i]->deletedAt)
            continue;
        const TileEntity &tile = *tiles[i];
        const bool folder = tile.tileShape == TileShape::folder;
        QRectF target = cell;
        TileEntity shown = tile;
        if (folder) {
            const TileColors colors = tileColorsFor(tile, style);
            paintMiniFolder(painter, cell, colors.fill.firstColor(), colors.border, 1);
            target = miniFolderContentRect(cell);
            shown.tileShape = TileShape::square;
            shown.backgroundColor = QStringLiteral("#00000000");
            shown.borderWidth = 0.0;
        }
        ResolvedTilePicture picture;
        picture.renderable = pictures.isRenderable(shown);
        const QSize box = tilePictureBoxSize(target, shown, picture.renderable, style, dpr);
        if (!box.isEmpty())
            picture.picture = pictures.pictureFor(shown, box);
        paintTile(painter, target, shown, picture, style);
    }
    painter.restore();
}

} // namespace kivoru
