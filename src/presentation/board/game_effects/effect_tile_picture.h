#pragma once

// The tapped tile's picture as the picture effects (emoji rain, scratch card, reveal timer)
// show it: asked of the environment once, at the largest size the effect draws, fitted whole
// into its box keeping its proportions, or the placeholder icon while there is none.

#include "presentation/board/game_effects/effect_environment.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <functional>

class QPainter;

namespace kivoru {

class EffectTilePicture {
public:
    // Asks `environment` for the picture of `tile` at `logicalSize` (times the screen's pixel
    // ratio). `onReady` runs when it arrives, possibly at once, unless `owner` has gone by
    // then; this object must live inside `owner`.
    void request(const EffectEnvironment &environment, const TileEntityPtr &tile, QSize logicalSize, QObject *owner,
                 std::function<void()> onReady);

    const QImage &image() const { return m_image; }
    bool hasPicture() const { return !m_image.isNull(); }

    // Draws the picture fitted whole and centred in `box`; without one, the placeholder icon.
    void paint(QPainter &painter, const QRectF &box) const;
    // The picture fitted whole and centred in a transparent square of `side` logical pixels,
    // drawn once for painting many times; the placeholder icon without a picture.
    QImage square(double side, qreal pixelRatio) const;

private:
    TileEntityPtr m_tile;
    QImage m_image;
    // The last fitted copy, so that a frame does not scale the picture again.
    mutable QImage m_fitted;
    mutable QSize m_fittedFor;
};

// The environment's fresh random source, or an unseeded one when it offers none.
std::unique_ptr<EffectRandom> effectRandomOf(const EffectEnvironment &environment);

// The colour of the placeholder icon: the tile's category text colour at half opacity.
QColor picturePlaceholderColor(const TileEntity *tile);
// An outlined picture icon, 32 logical pixels (less in a smaller box), centred in `box`.
void paintPicturePlaceholder(QPainter &painter, const QRectF &box, const QColor &color);

} // namespace kivoru
