/*
 * Rains copies of one picture over the board, with each frame computed from the elapsed time
 * alone. The constructor draws the random drop values once and renders one image per drop, first
 * with the placeholder and again when the picture arrives. advance() records the time and asks for
 * a repaint, and paintEvent() places, turns and fades the stored images.
 */
#include "presentation/board/game_effects/emoji_rain_effect.h"

#include "presentation/board/game_effects/effect_painting.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

// Must not be below the largest size in DropSpec::random(), or the biggest drops would be scaled
// up from a smaller picture.
constexpr double kLargestDrop = 72;

} // namespace

DropSpec DropSpec::random(EffectRandom &random)
{
    // The order of the draws matters: a seeded source gives the same rain only while it is kept.
    // The latest landing is 1500 + 2499 = 3999 ms, just inside the 4000 ms of the rain.
    DropSpec drop;
    drop.x = random.between(0.02, 0.92);
    drop.size = random.between(48, 72);
    drop.delay = static_cast<int>(std::lround(random.between(0, 1500)));
    drop.fallTime = 1900 + random.below(600);
    drop.sway = random.between(10, 36);
    drop.swayRate = kTwoPi / random.between(900, 1800);
    drop.swayPhase = random.between(0, kTwoPi);
    drop.tilt = random.between(0.15, 0.4);
    drop.tiltRate = kTwoPi / random.between(1200, 2400);
    drop.tiltPhase = random.between(0, kTwoPi);
    return drop;
}

std::vector<DropSpec> EmojiRain::randomDrops(EffectRandom &random)
{
    std::vector<DropSpec> drops;
    drops.reserve(dropCount);
    for (int i = 0; i < dropCount; ++i)
        drops.push_back(DropSpec::random(random));
    return drops;
}

DropPlacement EmojiRain::place(const DropSpec &drop, double ms, QSizeF area)
{
    const double a = ms - drop.delay;
    // Before its delay is over `a` is negative and p stays 0, so the drop waits just above the top
    // edge.
    const double p = std::clamp(a / drop.fallTime, 0.0, 1.0);
    const double left = drop.x * (area.width() - drop.size) + drop.sway * std::sin(drop.swayPhase + drop.swayRate * a);
    // The path runs from one size above the area to one size below it. With size 60, height 600
    // and p = 0.5 the top is -60 + 0.5 * 720 = 300.
    const double top = -drop.size + p * (area.height() + 2 * drop.size);
    return {QRectF(left, top, drop.size, drop.size), drop.tilt * std::sin(drop.tiltPhase + drop.tiltRate * a)};
}

double EmojiRain::fade(double ms)
{
    const double t = std::clamp(ms / durationMs, 0.0, 1.0);
    if (t < fadeStart)
        return 1.0;
    // The fade covers the last 300 ms: at 3850 ms t is 0.9625 and the opacity 0.0375 / 0.075 =
    // 0.5.
    return std::clamp((1.0 - t) / (1.0 - fadeStart), 0.0, 1.0);
}

EmojiRainEffectView::EmojiRainEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_tile(std::move(tile))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Must come before the images and the request, because _buildImages() makes one image per spec
    // and the picture may arrive at once. The parameter has been moved from, so the environment is
    // read from the base class.
    _specs = EmojiRain::randomDrops(*effectRandomOf(this->environment()));
    _buildImages();
    m_picture.request(this->environment(), m_tile, QSize(kLargestDrop, kLargestDrop), this, [this] {
        _buildImages();
        update();
    });
}

void EmojiRainEffectView::_buildImages()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? std::max<qreal>(1.0, screen->devicePixelRatio()) : 1.0;
    // Rebuilt in the order of _specs, since paintEvent() uses one index for both lists.
    _images.clear();
    _images.reserve(_specs.size());
    for (const DropSpec &drop : _specs)
        _images.push_back(m_picture.square(drop.size, ratio));
}

void EmojiRainEffectView::advance(std::chrono::milliseconds elapsed)
{
    setElapsed(elapsed);
    if (elapsed.count() >= EmojiRain::durationMs) {
        finishOnce();
        return;
    }
    update();
}

void EmojiRainEffectView::paintEvent(QPaintEvent *)
{
    const double ms = std::min<double>(static_cast<double>(elapsed().count()), EmojiRain::durationMs);
    const double opacity = EmojiRain::fade(ms);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    painter.setOpacity(opacity);
    const QSizeF area = size();
    for (std::size_t i = 0; i < _specs.size(); ++i) {
        const DropPlacement drop = EmojiRain::place(_specs[i], ms, area);
        // A turned square reaches beyond its upright rectangle, so the visible area is widened by
        // a full side before a drop is skipped.
        if (!drop.rect.intersects(QRectF(rect()).adjusted(-drop.rect.width(), -drop.rect.height(), drop.rect.width(),
                                                          drop.rect.height())))
            continue;
        painter.save();
        // With the origin at the drop's centre the rotation turns it in place; rotate() takes
        // degrees.
        painter.translate(drop.rect.center());
        painter.rotate(drop.angle * 180.0 / std::numbers::pi);
        const QRectF box(-drop.rect.width() / 2, -drop.rect.height() / 2, drop.rect.width(), drop.rect.height());
        painter.drawImage(box, _images[i]);
        painter.restore();
    }
}

} // namespace kivoru
