/*
 * Fetches a tile's picture through the environment and draws it, or a placeholder icon while there
 * is none. request() remembers the tile and stores the image when the answer comes. After that
 * paint() serves views that draw straight to the screen and keeps a scaled copy between frames,
 * while square() renders a separate image that the caller keeps. Both fit the picture through
 * containRect().
 */
#include "presentation/board/game_effects/effect_tile_picture.h"

#include "presentation/board/game_effects/effect_painting.h"

#include "domain/colors/tile_color_resolver.h"
#include "presentation/theme/app_style.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// `source` fitted whole inside `box`, centred.
QRectF containRect(QSizeF source, const QRectF &box)
{
    if (source.isEmpty() || box.isEmpty())
        return {};
    // The smaller ratio lets both sides fit: a 200 by 100 picture in a 72 by 72 box gets min(0.36,
    // 0.72) = 0.36, so it becomes 72 by 36 with 18 free above and below.
    const double scale = std::min(box.width() / source.width(), box.height() / source.height());
    const QSizeF size(source.width() * scale, source.height() * scale);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

} // namespace

void EffectTilePicture::request(const EffectEnvironment &environment, const TileEntityPtr &tile, QSize logicalSize,
                                QObject *owner, std::function<void()> onReady)
{
    // Stored before the early return, because the placeholder takes its colour from the tile even
    // when no picture can be asked for.
    m_tile = tile;
    if (!environment.tilePicture || !tile)
        return;
    const qreal ratio = screenPixelRatio();
    // Rounded up so the picture is not smaller than the area it fills: 45 logical pixels at ratio
    // 1.5 ask for 68.
    const QSize size(static_cast<int>(std::ceil(logicalSize.width() * ratio)),
                     static_cast<int>(std::ceil(logicalSize.height() * ratio)));
    // The callback holds a bare `this`, so it must check that the owner still exists before
    // touching a member. A null owner makes every answer be dropped.
    QPointer<QObject> guard(owner);
    environment.tilePicture(tile, size, [this, guard, onReady = std::move(onReady)](QImage image) {
        if (!guard)
            return;
        m_image = std::move(image);
        // The fitted copy is keyed by size alone, so without this reset a new picture drawn at the
        // same size would still show the old copy.
        m_fitted = QImage();
        m_fittedFor = QSize();
        if (onReady)
            onReady();
    });
}

void EffectTilePicture::paint(QPainter &painter, const QRectF &box) const
{
    if (box.isEmpty())
        return;
    if (m_image.isNull()) {
        paintPicturePlaceholder(painter, box, picturePlaceholderColor(m_tile.get()));
        return;
    }
    const QRectF target = containRect(m_image.size(), box);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // At least one pixel each way, since a very flat picture could round to a height of 0 and
    // scale to a null image.
    const QSize device(std::max(1, qRound(target.width() * ratio)), std::max(1, qRound(target.height() * ratio)));
    // Scales only when the target's size in device pixels changes; moving the box at the same size
    // reuses the copy.
    if (m_fittedFor != device) {
        m_fitted = m_image.size() == device ? m_image
                                            : m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_fittedFor = device;
    }
    painter.drawImage(target, m_fitted);
}

QImage EffectTilePicture::square(double side, qreal pixelRatio) const
{
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * pixelRatio)));
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens so that drawing uses logical units: a side of 48 at ratio 1.5
    // has 72 pixels but is still painted in a box of 48.
    out.setDevicePixelRatio(pixelRatio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, side, side);
    if (m_image.isNull()) {
        paintPicturePlaceholder(painter, box, picturePlaceholderColor(m_tile.get()));
    } else {
        const QRectF target = containRect(m_image.size(), box);
        painter.drawImage(target, m_image);
    }
    return out;
}

std::unique_ptr<EffectRandom> effectRandomOf(const EffectEnvironment &environment)
{
    // Covers both an unset factory and one that returns null, so callers may dereference the
    // result.
    std::unique_ptr<EffectRandom> random = environment.makeRandom ? environment.makeRandom() : nullptr;
    if (!random)
        random = std::make_unique<GeneratorEffectRandom>();
    return random;
}

QColor picturePlaceholderColor(const TileEntity *tile)
{
    QColor color =
        tile ? toQColor(TileColorResolver::categoryColorsFor(*tile).text) : toQColor(kLightPalette.textPrimary);
    color.setAlpha(128);
    return color;
}

void paintPicturePlaceholder(QPainter &painter, const QRectF &box, const QColor &color)
{
    const double side = std::min({32.0, box.width(), box.height()});
    if (side <= 0)
        return;
    // The outlined picture icon drawn on a 24-unit grid.
    const double unit = side / 24.0;
    const QPointF origin(box.center().x() - side / 2, box.center().y() - side / 2);
    auto at = [&](double x, double y) { return QPointF(origin.x() + x * unit, origin.y() + y * unit); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2 * unit);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(4, 4), at(20, 20)), 2 * unit, 2 * unit);
    QPainterPath hills;
    hills.moveTo(at(6.5, 17));
    hills.lineTo(at(10, 12.5));
    hills.lineTo(at(12.5, 15.5));
    hills.lineTo(at(15, 12));
    hills.lineTo(at(17.5, 17));
    painter.drawPath(hills);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at(9, 8.5), 1.5 * unit, 1.5 * unit);
    painter.restore();
}

} // namespace kivoru
