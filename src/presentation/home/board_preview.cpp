/*
 * Turns a board and its tiles into a miniature in two stages: boardPreviewLayout() computes the
 * rectangles without drawing, and paintBoardPreview() draws them inside a rounded frame.
 * showBoardPreview() goes through the same layout, style and picture box beforehand, so the
 * pictures it announces have the sizes that painting later looks up; a change to one of the two
 * paths has to be made in the other. BoardPreviewCache keeps the last painted image and paints
 * again only when a compared input differs or the image was dropped.
 */
#include "presentation/home/board_preview.h"

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"
#include "data/providers/settings_providers.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/media_storage_service.h"
#include "domain/board_language.h"
#include "domain/colors/board_tile_spacing.h"
#include "domain/colors/tile_color_resolver.h"
#include "domain/user_settings.h"
#include "platform/app_directories.h"
#include "platform/provider_container.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/theme/app_style.h"
#include "presentation/tiles/tile_grid_layout.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr Argb kPreviewFallbackBackground = 0xFFF0F0F0;
constexpr double kPreviewMargin = 4;
constexpr double kPreviewCornerRadius = 12;
constexpr double kPreviewBandRadius = 3;
constexpr double kPreviewMascotOpacity = 0.4;

// Qt counts arc angles in sixteenths of a degree, with negative spans running clockwise: the arc
// starts at the top (90) and ends at the left (90 - 270 = -180). The box is drawn 1 inward, half
// the pen's width of 2, so the stroke stays inside it.
void paintPreviewRing(QPainter &painter, const QRectF &box)
{
    painter.save();
    QPen pen(toQColor(kLightPalette.primary), 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A still arc of three quarters: the preview is painted once, not animated.
    painter.drawArc(box.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    painter.restore();
}

} // namespace

// Renders the mascot once per key of device pixels and ratio in hundredths: a side of 40 at ratio
// 1.5 gives the key (60, 150). The ratio belongs in the key because 40 at 2 and 80 at 1 both need
// 80 pixels, yet the images carry different ratios and so differ in logical size. The static table
// has no lock, so calls must come from one thread.
QImage mascotImage(double side, double dpr)
{
    static QHash<QPair<int, int>, QImage> made;
    const int device = std::max(1, int(std::lround(side * dpr)));
    const QPair<int, int> key(device, int(std::lround(dpr * 100)));
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QDir(assetsDirectory()).filePath(QStringLiteral("images/mascot.svg")));
    // When the picture cannot be read the image stays transparent, and it is stored like a good
    // one, so the file is not tried again for that key.
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(0, 0, device, device));
    }
    // Set only after painting: until here the painter works in device pixels, matching the target
    // rectangle. With the ratio set earlier, that rectangle would be scaled a second time and
    // reach past the image.
    image.setDevicePixelRatio(dpr);
    made.insert(key, image);
    return image;
}

// Gives a snapshot of the settings. A host has to build a new look after a setting changed;
// comparing it with the old one then tells the cache to paint again.
BoardPreviewLook BoardPreviewLook::from(ProviderContainer &container, bool plain)
{
    BoardPreviewLook look;
    look.highContrast = container.read(highContrastModeProvider);
    look.adultMode = container.read(adultModeProvider);
    look.tileStyle = container.read(tileStyleProvider);
    const AsyncValue<UserSettingsPtr> settings = container.read(userSettingsProvider);
    // Two things can be missing, the loaded state and the settings object inside it; in both cases
    // the scales keep their default of 1.
    if (settings.hasValue() && *settings.value()) {
        look.pictogramScale = (*settings.value())->pictogramScale;
        look.tileSpacingScale = (*settings.value())->tileSpacingScale;
    }
    look.plain = plain;
    return look;
}

// The background is set for every status, while loading, failed and empty return early with only a
// centre mark. For a grid the order matters: columns, rows and direction come first, then the gap,
// then the cell size that depends on the gap, and last the band and the tile boxes.
BoardPreviewLayout boardPreviewLayout(const BoardEntity &board, const BoardPreviewTiles &tiles, const QSizeF &size,
                                      const BoardPreviewLook &look)
{
    BoardPreviewLayout layout;
    layout.background = look.highContrast                 ? QColor(Qt::black)
                        : board.backgroundColor.isEmpty() ? toQColor(kPreviewFallbackBackground)
                                                          : toQColor(colorFromHex(board.backgroundColor));
    const QPointF centre(size.width() / 2, size.height() / 2);
    const auto centred = [&centre](double side) {
        return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
    };
    switch (tiles.status) {
    case BoardPreviewTiles::Status::loading:
        layout.content = BoardPreviewLayout::Content::loading;
        layout.centreMark = centred(16);
        return layout;
    case BoardPreviewTiles::Status::failed:
        layout.content = BoardPreviewLayout::Content::failed;
        layout.centreMark = centred(40);
        return layout;
    case BoardPreviewTiles::Status::loaded:
        break;
    }
    if (tiles.tiles.empty()) {
        layout.content = BoardPreviewLayout::Content::empty;
        layout.centreMark = centred(80);
        return layout;
    }

    layout.content = BoardPreviewLayout::Content::grid;
    layout.columns = effectiveVisibleColumns(board.visibleColumns, board.gridColumns);
    // At least one row, since the height is divided by this number and std::clamp below needs an
    // upper limit that is not under its lower one.
    layout.rows = std::max(1, board.gridRows);
    QStringList words;
    words.reserve(qsizetype(tiles.tiles.size()));
    for (const TileEntityPtr &tile : tiles.tiles)
        if (tile)
            words.append(tile->wordHebrew);
    // The words of all tiles together decide the direction, which mirrors the whole grid and not
    // just the text in it.
    layout.direction = boardDirectionOf(words);

    const double width = size.width() - 2 * kPreviewMargin;
    const double height = size.height() - 2 * kPreviewMargin;
    layout.gridArea = QRectF(kPreviewMargin, kPreviewMargin, std::max(0.0, width), std::max(0.0, height));
    layout.gap = BoardTileSpacing::resolve({.tileStyle = look.tileStyle,
                                            .columns = layout.columns,
                                            .densityScale = 0.25,
                                            .availableHeight = height,
                                            .rows = layout.rows,
                                            .spacingScale = look.tileSpacingScale,
                                            .availableWidth = width});
    const double g = layout.gap;
    // The gaps between the columns come off first and the rest is shared out: a preview 208 wide
    // leaves 200 inside the margins, and 4 columns with a gap of 4 get (200 - 12) / 4 = 47 each.
    // In a very small preview the gaps can exceed the space; the size then becomes 0 and not
    // negative.
    layout.columnWidth = std::max(0.0, (width - (layout.columns - 1) * g) / layout.columns);
    layout.rowHeight = std::max(0.0, (height - (layout.rows - 1) * g) / layout.rows);
    const double c = layout.columnWidth;
    const double r = layout.rowHeight;
    const bool rightToLeft = layout.direction == Qt::RightToLeft;
    // x measured from the grid's leading edge, mirrored for right to left.
    const auto placed = [&](double x, double w, double y, double h) {
        // With an inner width of 200, a tile 47 wide at x = 0 starts at 4 from left to right, and
        // at 4 + 200 - 47 = 157 from right to left, where its right edge meets the grid's at 204.
        const double left = rightToLeft ? kPreviewMargin + width - x - w : kPreviewMargin + x;
        return QRectF(left, kPreviewMargin + y, w, h);
    };

    if (board.corePackColumns >= 1) {
        const int p = board.corePackColumns;
        // Covers p columns and the gaps between them: 2 columns of 47 with a gap of 4 make 98. The
        // width is not limited to the visible columns; painting clips what reaches beyond the
        // grid.
        layout.band = placed(0, std::max(0.0, c * p + g * (p - 1)), 0, std::max(0.0, height));
    }
    for (std::size_t i = 0; i < tiles.tiles.size(); ++i) {
        const TileEntityPtr &tile = tiles.tiles[i];
        if (!tile)
            continue;
        // Spans are forced into the grid's size, but the tile's position is not. A tile in a
        // column that is not visible keeps a box outside the grid area, which painting and picture
        // requests both skip.
        const int spanX = std::clamp(tile->gridColumnSpan, 1, layout.columns);
        const int spanY = std::clamp(tile->gridRowSpan, 1, layout.rows);
        const double w = std::max(0.0, spanX * c + (spanX - 1) * g);
        const double h = std::max(0.0, spanY * r + (spanY - 1) * g);
        // One step is a cell plus a gap, so column 2 with cells of 47 and a gap of 4 starts at
        // 102. The list index is stored because null tiles get no box, and box numbers can
        // therefore differ from tile numbers.
        layout.tiles.push_back({i, placed(tile->gridColumn * (c + g), w, tile->gridRow * (r + g), h)});
    }
    return layout;
}

bool hasMiniPicture(const TileEntity &tile)
{
    // An empty path rules out every source except arasaac, even an animation that has ids.
    if (tile.imagePath.isEmpty() && tile.imageSource != ImageSource::arasaac)
        return false;
    switch (tile.imageSource) {
    case ImageSource::animation:
        return effectiveKivoruId({.arasaacId = tile.arasaacId, .kivoruId = tile.kivoruId}).has_value();
    case ImageSource::pixabay:
        return pixabayIdFromPath(tile.imagePath).has_value();
    case ImageSource::custom:
    case ImageSource::aiGenerated:
        return true;
    case ImageSource::arasaac:
        break;
    }
    // Reached only for catalogue pictures, which need an id that can be worked out from the ids or
    // the path.
    return canonicalKivoruId(tile.arasaacId, tile.kivoruId, tile.imagePath).has_value();
}

// Joins the settings in the look with the board's own defaults. Measuring the picture box and
// painting the tile both use this style, so the announced size fits the drawn one.
TilePaintStyle boardPreviewTileStyle(const BoardEntity &board, const BoardPreviewLook &look,
                                     Qt::LayoutDirection direction)
{
    TilePaintStyle style;
    style.miniature = true;
    style.highContrast = look.highContrast;
    style.adultMode = look.adultMode;
    style.tileStyle = look.tileStyle;
    style.pictogramScale = look.pictogramScale;
    style.defaultTextScale = board.defaultTextScale;
    style.defaultImageScale = board.defaultImageScale;
    style.defaultDisplayMode = board.tileDisplayMode;
    style.layoutDirection = direction;
    return style;
}

namespace {

// The picture box of one tile of the grid in device pixels; empty without a picture.
QSize boardPreviewPictureBox(const TileEntity &tile, const QRectF &cell, const TilePaintStyle &style, double dpr)
{
    return tilePictureBoxSize(cell, tile, hasMiniPicture(tile), style, dpr);
}

} // namespace

void paintBoardPreview(QPainter &painter, const QRectF &area, const BoardEntity &board, const BoardPreviewTiles &tiles,
                       const BoardPreviewLook &look, const TilePictureLookup &pictures)
{
    if (area.isEmpty())
        return;
    const BoardPreviewLayout layout = boardPreviewLayout(board, tiles, area.size(), look);
    // Picture sizes depend on this ratio. showBoardPreview() has to be called with the same one,
    // or the lookup here asks for sizes that were not announced.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on everything is in the layout's coordinates, which start at 0, 0 whatever the
    // position of the area.
    painter.translate(area.topLeft());
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), area.size()), kPreviewCornerRadius, kPreviewCornerRadius);
    painter.setClipPath(frame, Qt::IntersectClip);
    painter.fillPath(frame, layout.background);

    switch (layout.content) {
    case BoardPreviewLayout::Content::loading:
        paintPreviewRing(painter, layout.centreMark);
        break;
    case BoardPreviewLayout::Content::failed:
    case BoardPreviewLayout::Content::empty:
        painter.setOpacity(kPreviewMascotOpacity);
        painter.drawImage(layout.centreMark, mascotImage(layout.centreMark.width(), dpr));
        painter.setOpacity(1);
        break;
    case BoardPreviewLayout::Content::grid: {
        // Narrows the rounded frame further, so tiles and band end at the margin and not at the
        // preview's edge.
        painter.setClipRect(layout.gridArea, Qt::IntersectClip);
        if (layout.band) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(toQColor(withAlpha(kPreviewFallbackBackground, 80)));
            painter.drawRoundedRect(*layout.band, kPreviewBandRadius, kPreviewBandRadius);
        }
        const TilePaintStyle style = boardPreviewTileStyle(board, look, layout.direction);
        for (const BoardPreviewTileBox &box : layout.tiles) {
            // Drops tiles outside the visible grid and also boxes without width or height, since
            // QRectF finds no intersection for those.
            if (!box.cell.intersects(layout.gridArea))
                continue;
            // A copy, because the plain look changes the display mode and clears the word; the
            // tile in the caller's list must stay as it is.
            TileEntity tile = *tiles.tiles[box.index];
            if (look.plain) {
                // The coloured shape alone.
                tile.displayMode = TileDisplayMode::wordOnly;
                tile.wordHebrew.clear();
            }
            // Drawn before paintTile(), so the folder lies beneath the tile's own content.
            if (tile.tileShape == TileShape::folder) {
                const TileColors colors = tileColorsFor(tile, style);
                paintMiniFolder(painter, box.cell, colors.fill.firstColor(), colors.border, colors.borderWidth);
            }
            ResolvedTilePicture picture;
            // Says that the tile has a picture place, not that the picture is loaded. If the
            // lookup finds nothing the place stays empty, and the word does not move once the
            // picture arrives.
            picture.renderable = !look.plain && hasMiniPicture(tile);
            const QSize pictureBox = boardPreviewPictureBox(tile, box.cell, style, dpr);
            if (picture.renderable && !pictureBox.isEmpty())
                picture.picture = pictures.pictureFor(tile, pictureBox);
            paintTile(painter, box.cell, tile, picture, style);
        }
        break;
    }
    }
    painter.restore();
}

// Repeats the filters of the painting: nothing for a plain look, for tiles outside the grid,
// without a picture or with an empty picture box. While the tiles are loading, failed or absent
// the layout has no boxes, so nothing is announced.
void showBoardPreview(const QSizeF &size, const BoardEntity &board, const BoardPreviewTiles &tiles,
                      const BoardPreviewLook &look, const TilePictureLookup &pictures, double dpr)
{
    if (look.plain || size.isEmpty())
        return;
    const BoardPreviewLayout layout = boardPreviewLayout(board, tiles, size, look);
    const TilePaintStyle style = boardPreviewTileStyle(board, look, layout.direction);
    for (const BoardPreviewTileBox &box : layout.tiles) {
        // Not null here, because the layout makes boxes only for tiles that exist.
        const TileEntity &tile = *tiles.tiles[box.index];
        if (!box.cell.intersects(layout.gridArea) || !hasMiniPicture(tile))
            continue;
        const QSize pictureBox = boardPreviewPictureBox(tile, box.cell, style, dpr);
        if (!pictureBox.isEmpty())
            pictures.showAt(tile, pictureBox);
    }
}

QImage BoardPreviewCache::image(const BoardEntityPtr &board, const BoardPreviewTiles &tiles,
                                const BoardPreviewLook &look, const QSizeF &size, double dpr,
                                const TilePictureLookup &pictures)
{
    // The pictures are not part of the comparison. A picture that arrives later shows only after
    // invalidate(), which empties m_image and so makes this test fail.
    const bool same = !m_image.isNull() && m_board == board && m_tiles.status == tiles.status &&
                      m_tiles.tiles == tiles.tiles && m_look == look && m_size == size && m_dpr == dpr;
    if (same || !board)
        return m_image;
    m_board = board;
    m_tiles = tiles;
    m_look = look;
    m_size = size;
    m_dpr = dpr;
    // Rounded up so that a fraction of a pixel is not cut off: 101.5 at ratio 1.5 is 152.25 and
    // becomes 153. At least 1, because a QImage without width or height is null and cannot be
    // painted on.
    const QSize device(std::max(1, int(std::ceil(size.width() * dpr))),
                       std::max(1, int(std::ceil(size.height() * dpr))));
    m_image = QImage(device, QImage::Format_ARGB32_Premultiplied);
    // Set before painting, unlike in mascotImage(): the preview is drawn in logical units, and
    // paintBoardPreview() reads the ratio for its picture sizes from this image.
    m_image.setDevicePixelRatio(dpr);
    m_image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is returned, so no copy is taken while
        // painting is still active.
        QPainter painter(&m_image);
        paintBoardPreview(painter, QRectF(QPointF(0, 0), size), *board, tiles, look, pictures);
    }
    return m_image;
}

} // namespace kivoru
