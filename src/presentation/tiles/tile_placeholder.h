#pragma once

// What a tile's picture box shows (a picture, a placeholder icon or nothing) and how it is
// drawn into the box.

#include "domain/tile_entity.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kivoru {

// What to draw in a tile's picture box.
enum class TilePictureKind {
    picture,            // `image`, fitted whole inside the box
    placeholderPicture, // the outlined picture icon, 32 logical px, in `placeholderColor`
    placeholderFolder,  // the outlined folder icon, likewise
    empty,              // nothing (a catalogue picture still resolving or not found)
};

struct TilePicture {
    TilePictureKind kind = TilePictureKind::empty;
    QImage image;
    QColor placeholderColor;
    // Still waiting for something (resolution, save, download, decode): pictureChanged follows.
    bool pending = false;
};

// Size of the placeholder icons in logical pixels.
inline constexpr double kTilePlaceholderIconSize = 32;

// The tile's category text colour (normal colours, high contrast ignored) at alpha 128.
QColor tilePlaceholderColor(const TileEntity &tile);
// Draws the placeholder icon of `kind` centred in `box` (32 logical px, smaller when the box is).
void paintTilePlaceholder(QPainter &painter, const QRectF &box, TilePictureKind kind, const QColor &color);
// Draws `picture` into `box`: the image fitted whole and centred, or the placeholder.
void paintTilePicture(QPainter &painter, const QRectF &box, const TilePicture &picture);

} // namespace kivoru
