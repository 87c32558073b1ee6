/*
 * Fills a tile's picture box with a fitted image, a translucent icon or nothing. paintTilePicture
 * passes whatever it cannot draw as an image on to paintTilePlaceholder, which ignores kinds
 * without an icon. The icon outlines are built on a 24-unit square and scaled to the box at paint
 * time. Both painters put the painter's state back after drawing.
 */
#include "presentation/tiles/tile_placeholder.h"

#include "domain/colors/tile_color_resolver.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivoru {

// ---- placeholders

QColor tilePlaceholderColor(const TileEntity &tile)
{
    const Argb text = TileColorResolver::categoryColorsFor(tile, false).text;
    QColor color = QColor::fromRgba(text);
    // Replaces the text colour's own alpha rather than multiplying it.
    color.setAlpha(128);
    return color;
}

namespace {

// Outlined picture and folder icons on a 24-unit grid (the outlined icons of the toolkit).
QPainterPath pictureIconPath()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    QPainterPath inner;
    inner.addRect(QRectF(5, 5, 14, 14));
    // Cutting 14 from 18 leaves a ring 2 units thick. The hills lie wholly in its hole, so adding
    // them as another contour fills them instead of cancelling against the frame.
    QPainterPath path = frame.subtracted(inner);
    QPainterPath hills;
    hills.moveTo(6, 17);
    hills.lineTo(9, 13.14);
    hills.lineTo(11.14, 15.73);
    hills.lineTo(14.14, 11.86);
    hills.lineTo(18, 17);
    hills.closeSubpath();
    path.addPath(hills);
    return path;
}

QPainterPath folderIconPath()
{
    QPainterPath outer;
    outer.moveTo(4, 4);
    outer.lineTo(10, 4);
    outer.lineTo(12, 6);
    outer.lineTo(20, 6);
    outer.quadTo(22, 6, 22, 8);
    outer.lineTo(22, 18);
    outer.quadTo(22, 20, 20, 20);
    outer.lineTo(4, 20);
    outer.quadTo(2, 20, 2, 18);
    outer.lineTo(2, 6);
    outer.quadTo(2, 4, 4, 4);
    outer.closeSubpath();
    QPainterPath inner;
    inner.moveTo(4, 6);
    inner.lineTo(9.17, 6);
    inner.lineTo(11.17, 8);
    inner.lineTo(20, 8);
    inner.lineTo(20, 18);
    inner.lineTo(4, 18);
    inner.closeSubpath();
    return outer.subtracted(inner);
}

} // namespace

void paintTilePlaceholder(QPainter &painter, const QRectF &box, TilePictureKind kind, const QColor &color)
{
    if (kind != TilePictureKind::placeholderPicture && kind != TilePictureKind::placeholderFolder)
        return;
    // A 20 by 50 box gives an icon of side 20; a box without area gives none.
    const double side = std::min({kTilePlaceholderIconSize, box.width(), box.height()});
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate before scaling, so that the offset is in box units and not in icon units.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24, side / 24);
    painter.fillPath(kind == TilePictureKind::placeholderFolder ? folderIconPath() : pictureIconPath(), color);
    painter.restore();
}

void paintTilePicture(QPainter &painter, const QRectF &box, const TilePicture &picture)
{
    // A null image of kind picture draws nothing, as that kind has no icon.
    if (picture.kind != TilePictureKind::picture || picture.image.isNull()) {
        paintTilePlaceholder(painter, box, picture.kind, picture.placeholderColor);
        return;
    }
    // Contain: the whole picture, proportions kept, centred.
    const QSizeF source = picture.image.size();
    // Enlarges as well as shrinks: 200 by 100 in a 50 by 50 box becomes 50 by 25, placed 12.5
    // down.
    const QSizeF fitted = source.scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture.image);
    painter.restore();
}

} // namespace kivoru
