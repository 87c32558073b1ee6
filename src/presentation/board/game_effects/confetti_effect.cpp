/*
 * Scatters coloured pieces from below the window and computes where each one is at a given moment.
 * ConfettiModel::create() draws the random properties of all pieces once, and after that
 * placedAt() is a pure function of time and window size. The view's advance() stores the elapsed
 * time and asks for a repaint, and paintEvent() turns that time into a share t of the duration,
 * fetches the placed pieces and draws them. Since speeds and gravity are multiples of the window
 * height, the flight keeps its proportions when the window is resized.
 */
#include "presentation/board/game_effects/confetti_effect.h"

#include "presentation/board/game_effects/effect_curves.h"
#include "presentation/board/game_effects/effect_painting.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

// 3.2 s; turns the share t into the seconds that delays, speeds and spins are given in.
constexpr double kSeconds = ConfettiModel::durationMs / 1000.0;

// The draws are made one per statement in a fixed order, so a source that repeats its numbers
// repeats the same pieces. Moving, adding or removing a draw changes everything drawn after it.
ConfettiModel::Piece randomPiece(EffectRandom &random, ConfettiModel::Cannon cannon, double waveStart)
{
    ConfettiModel::Piece piece;
    piece.cannon = cannon;
    // Decided first because width and length depend on it: about 18 % become long narrow
    // streamers, the others short flat pieces.
    piece.streamer = random.uniform() < 0.18;
    piece.delay = waveStart + random.between(0, 0.08);
    piece.spread = random.between(-0.5, 0.5);
    piece.speed = random.between(1.8, 3.2);
    piece.width = piece.streamer ? random.between(6, 10) : random.between(8, 18);
    piece.length = piece.streamer ? random.between(22, 42) : random.between(5, 11);
    const auto &colors = effectPartyColors();
    piece.color = colors[static_cast<std::size_t>(random.below(static_cast<int>(colors.size())))];
    const double spin = random.between(3, 12);
    // The size of the spin is drawn from 3 to 12 and its direction separately, so no piece turns
    // slower than 3 radians per second.
    piece.spin = random.uniform() < 0.5 ? -spin : spin;
    piece.startAngle = random.between(0, kTwoPi);
    piece.wobbleRate = random.between(7, 17);
    piece.wobblePhase = random.between(0, kTwoPi);
    return piece;
}

} // namespace

const std::vector<QColor> &effectPartyColors()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<QColor> colors{
        QColor(0xFF, 0x52, 0x52), QColor(0xFF, 0xD7, 0x40), QColor(0x40, 0xC4, 0xFF), QColor(0x69, 0xF0, 0xAE),
        QColor(0xE0, 0x40, 0xFB), QColor(0xFF, 0x6E, 0x40), QColor(0x44, 0x8A, 0xFF), QColor(0xFF, 0x40, 0x81),
    };
    return colors;
}

ConfettiModel ConfettiModel::create(EffectRandom &random)
{
    ConfettiModel model;
    struct Group {
        Cannon cannon;
        int count;
        double waveStart;
    };
    constexpr Group groups[] = {
        {Cannon::left, 70, 0},    {Cannon::right, 70, 0},    {Cannon::center, 50, 0},
        {Cannon::left, 35, 0.45}, {Cannon::right, 35, 0.45},
    };
    model.m_pieces.reserve(260);
    // Pieces are stored group by group, and this is also the order they are painted in: the second
    // wave lies over the first.
    for (const Group &group : groups) {
        for (int i = 0; i < group.count; ++i) {
            model.m_pieces.push_back(randomPiece(random, group.cannon, group.waveStart));
        }
    }
    return model;
}

double ConfettiModel::opacityAt(double t)
{
    if (t < 0.82) {
        return 1;
    }
    // Continues from 1 at t = 0.82 without a jump: t = 0.91 gives 0.5 and t = 1 gives 0. The clamp
    // holds 0 for later times.
    return effect_curves::clamp01((1 - t) / 0.18);
}

QPointF ConfettiModel::cannonOrigin(Cannon cannon, QSizeF size)
{
    switch (cannon) {
    case Cannon::left:
        // The 10 pixels outside the corner hide the spot where the pieces appear.
        return {-10, size.height() + 10};
    case Cannon::right:
        return {size.width() + 10, size.height() + 10};
    case Cannon::center:
        break;
    }
    return {size.width() / 2, size.height() + 10};
}

double ConfettiModel::cannonAngle(Cannon cannon)
{
    switch (cannon) {
    case Cannon::left:
        // About 31.5° towards the middle. With a spread of up to 0.5 either way, the left cannon
        // shoots between 0.05 and 1.05 radians, so its pieces all start to the right; the right
        // cannon mirrors this.
        return 0.55;
    case Cannon::right:
        return -0.55;
    case Cannon::center:
        break;
    }
    return 0;
}

// Each result points into m_pieces, so it holds just as long as this model lives and its pieces
// stay unchanged.
std::vector<ConfettiModel::Placed> ConfettiModel::placedAt(double t, QSizeF size) const
{
    std::vector<Placed> placed;
    if (opacityAt(t) <= 0) {
        return placed;
    }
    const double height = size.height();
    for (const Piece &piece : m_pieces) {
        // The piece's own age in seconds. At t = 0.1 it is 0.32 s minus the delay, so the whole
        // first wave is in flight while the second, delayed by at least 0.45 s, is left out.
        const double a = kSeconds * t - piece.delay;
        if (a <= 0) {
            continue;
        }
        const QPointF origin = cannonOrigin(piece.cannon, size);
        const double theta = cannonAngle(piece.cannon) + piece.spread;
        // The integral of a speed that dies away as exp(-1.4 a), as if slowed by air. The distance
        // nears speed × height / 1.4: at speed 2.8 in a window 1,000 high, at most 2,000 pixels.
        const double travel = piece.speed * height * (1 - std::exp(-1.4 * a)) / 1.4;
        const double x = origin.x() + std::sin(theta) * travel;
        // y grows downwards, so the shot is subtracted and the fall added. The fall grows with the
        // square of the age and so overtakes the slowing shot: after 2 s it is 1.65 window
        // heights.
        const double y = origin.y() - std::cos(theta) * travel + 0.75 * 0.55 * height * a * a;
        // Drops pieces that have fallen out of view. The margin of 60 exceeds the cannons' 10, so
        // a piece just fired passes this test.
        if (y > height + 60) {
            continue;
        }
        Placed item;
        item.piece = &piece;
        item.position = {x, y};
        item.angle = piece.startAngle + piece.spin * a;
        // The value has two meanings: for a streamer a sideways bend in pixels, up to 0.35 of its
        // length either way, and for a flat piece a factor on its width. paintEvent() must branch
        // on streamer in the same way.
        item.wobble = piece.streamer ? std::sin(piece.wobblePhase + 5 * a) * piece.length * 0.35
                                     : 0.25 + 0.75 * std::abs(std::sin(piece.wobbleRate * a + piece.wobblePhase));
        placed.push_back(item);
    }
    return placed;
}

ConfettiEffectView::ConfettiEffectView(EffectEnvironment environment, QWidget *parent)
    : GameEffectView(std::move(environment), parent)
{
    // The source is needed just while the pieces are drawn; the model keeps their values and not
    // the source.
    auto random = this->environment().makeRandom();
    m_model = ConfettiModel::create(*random);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ConfettiEffectView::advance(std::chrono::milliseconds elapsed)
{
    if (detached()) {
        return;
    }
    setElapsed(elapsed);
    update();
    if (elapsed.count() >= ConfettiModel::durationMs) {
        finishOnce();
    }
}

void ConfettiEffectView::paintEvent(QPaintEvent *)
{
    // Ticks past the end are held at t = 1, where the opacity is 0 and nothing is painted.
    const double t = effect_curves::clamp01(static_cast<double>(elapsed().count()) / ConfettiModel::durationMs);
    const double opacity = ConfettiModel::opacityAt(t);
    if (opacity <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const ConfettiModel::Placed &item : m_model.placedAt(t, QSizeF(size()))) {
        const ConfettiModel::Piece &piece = *item.piece;
        QColor color = piece.color;
        // The fade goes into the brush's alpha, as each piece sets a brush of its own anyway.
        color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
        painter.setBrush(color);
        painter.save();
        painter.translate(item.position);
        // The model counts in radians, QPainter in degrees.
        painter.rotate(item.angle * 180 / std::numbers::pi);
        const double w = piece.width;
        const double l = piece.length;
        if (piece.streamer) {
            QPainterPath ribbon;
            ribbon.moveTo(-w / 2, -l / 2);
            ribbon.quadTo(item.wobble, 0, -w / 2, l / 2);
            ribbon.lineTo(w / 2, l / 2);
            // The right edge runs back with its control point shifted by w, like its end points.
            // Both edges are therefore the same curve, and the ribbon keeps its width however far
            // it bends.
            ribbon.quadTo(item.wobble + w, 0, w / 2, -l / 2);
            ribbon.closeSubpath();
            painter.drawPath(ribbon);
        } else {
            // Narrowing the rectangle looks like a flat piece turning over: a width of 16 swings
            // between 4 and 16. It stops at a quarter so that the piece doesn't vanish edge-on.
            const double shownWidth = item.wobble * w;
            painter.drawRect(QRectF(-shownWidth / 2, -l / 2, shownWidth, l));
        }
        painter.restore();
    }
}

} // namespace kivoru
