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

namespace {

// One tile of a preview: where it goes and the tile as drawn there (a folder tile's picture and
// word lie over a mini folder, without a fill or border of their own).
struct BoardPreviewTile {
    const TileEntity *tile = nullptr;
    TileEntity shown;
    QRectF cell;
    QRectF target;
    bool folder = false;
};

std::vector<BoardPreviewTile> boardPreviewTilesOf(const QRectF &area, const BoardEntity &board,
                                                  const std::vector<TileEntityPtr> &tiles, const TilePaintStyle &style)
{
    std::vector<BoardPreviewTile> placed;
    const std::vector<QRectF> cells = boardPreviewCells(board, tiles, area, style.layoutDirection);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const QRectF &cell = cells[i];
        if (cell.isEmpty() || !tiles[i] || tiles[i]->deletedAt)
            continue;
        BoardPreviewTile preview{tiles[i].get(), *tiles[i], cell, cell, tiles[i]->tileShape == TileShape::folder};
        if (preview.folder) {
            preview.target = miniFolderContentRect(cell);
            preview.shown.tileShape = TileShape::square;
            preview.shown.backgroundColor = QStringLiteral("#00000000");
            preview.shown.borderWidth = 0.0;
        }
        placed.push_back(std::move(preview));
    }
    return placed;
}

QSize boardPreviewPictureBox(const BoardPreviewTile &preview, const TilePaintStyle &style,
                             const TilePictureLookup &pictures, double dpr, bool &renderable)
{
    renderable = pictures.isRenderable(preview.shown);
    return tilePictureBoxSize(preview.target, preview.shown, renderable, style, dpr);
}

} // namespace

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
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoardPreviewTile &preview : boardPreviewTilesOf(area, board, tiles, style)) {
        if (preview.folder) {
            const TileColors colors = tileColorsFor(*preview.tile, style);
            paintMiniFolder(painter, preview.cell, colors.fill.firstColor(), colors.border, 1);
        }
        ResolvedTilePicture picture;
        const QSize box = boardPreviewPictureBox(preview, style, pictures, dpr, picture.renderable);
        if (!box.isEmpty())
            picture.picture = pictures.pictureFor(preview.shown, box);
        paintTile(painter, preview.target, preview.shown, picture, style);
    }
    painter.restore();
}

void showBoardPreview(const QRectF &area, const BoardEntity &board, const std::vector<TileEntityPtr> &tiles,
                      const TilePaintStyle &style, const TilePictureLookup &pictures, double dpr)
{
    for (const BoardPreviewTile &preview : boardPreviewTilesOf(area, board, tiles, style)) {
        bool renderable = false;
        const QSize box = boardPreviewPictureBox(preview, style, pictures, dpr, renderable);
        if (!box.isEmpty())
            pictures.showAt(preview.shown, box);
    }
}

} // namespace kivoru
