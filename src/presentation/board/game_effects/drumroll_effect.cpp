/*
 * Paints a shaking drum with two beating sticks, then a burst of a star and coloured pieces, and
 * plays a sound for each part. The view draws its random pieces and starts the drum sound on
 * construction; advance() moves the time on, starts the fanfare once and ends the effect.
 * paintEvent() derives the whole picture from the elapsed time through the static functions of
 * Drumroll, with Drumroll::split dividing the two parts. Sound is optional throughout: a missing
 * player, an empty path or a failure leaves the picture running.
 */
#include "presentation/board/game_effects/drumroll_effect.h"

#include "presentation/board/game_effects/effect_painting.h"

#include "data/services/debug_log_service.h"
#include "platform/audio_player.h"
#include "presentation/board/game_effects/effect_tile_picture.h"
#include "presentation/widgets/cubic_curve.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

const std::array<QColor, 6> kBurstColors{QColor(0x7C, 0xB6, 0x7C), QColor(0xFF, 0xD9, 0x3D), QColor(0xFF, 0x6B, 0x6B),
                                         QColor(0x4D, 0x96, 0xFF), QColor(0xFF, 0x9F, 0x45), QColor(0xB9, 0x80, 0xF0)};
const QColor kDrumBody(0xD9, 0x57, 0x57);
const QColor kDrumHead(0xF5, 0xEE, 0xDC);
const QColor kOutline(0x2D, 0x34, 0x36);
const QColor kStick(0xC4, 0x9A, 0x5A);
const QColor kStickTip(0xA9, 0x7E, 0x42);
const QColor kGlow(0xFF, 0xD9, 0x3D);
const QColor kStar(0xFF, 0xC9, 0x3D);

// Call this from inside a catch block: std::current_exception() gives the exception being handled,
// and outside a handler there is none to log.
void logDrumrollSoundFailure(const QString &what)
{
    DebugLogService::shared().log(QStringLiteral("[GameEffects] ") + what, std::current_exception(),
                                  QStringLiteral("warn"));
}

// Awaits a sound's start, which nobody else waits for: the effect goes on silently if it fails.
QCoro::Task<> playDrumrollSound(QCoro::Task<> playing)
{
    try {
        co_await playing;
    } catch (const AudioPlaybackError &) {
        // A sound that cannot be played (no device, no playback): the effect stays silent.
    } catch (...) {
        logDrumrollSoundFailure(QStringLiteral("The drumroll sound failed"));
    }
}

} // namespace

BurstSpec BurstSpec::random(EffectRandom &random)
{
    BurstSpec piece;
    piece.angle = random.uniform() * 2 * std::numbers::pi;
    // Between 0.5 and 1.1, in shorter window sides per second.
    piece.speed = 0.6 * random.uniform() + 0.5;
    piece.size = random.between(6, 14);
    piece.color = kBurstColors[static_cast<std::size_t>(random.below(static_cast<int>(kBurstColors.size())))];
    const double sign = random.uniform() < 0.5 ? -1.0 : 1.0;
    // The sign is drawn apart from the size, so every piece turns at 3 to 9 radians per second one
    // way or the other.
    piece.spin = sign * random.between(3, 9);
    return piece;
}

std::vector<BurstSpec> Drumroll::randomBurst(EffectRandom &random)
{
    std::vector<BurstSpec> burst;
    burst.reserve(burstCount);
    for (int i = 0; i < burstCount; ++i)
        burst.push_back(BurstSpec::random(random));
    return burst;
}

// x is the share of the drum part that has passed and t the clock of the beat. The pulse swings
// between 0 and 1 four times per unit of t, and its weight grows with x: halfway the result moves
// between 0.08 and 0.15, at the end between 0.08 and 0.22. The last factor brings it in from 0
// over the first 15 %.
double Drumroll::vignetteAlpha(double x, double t)
{
    const double pulse = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
    return (0.08 + 0.14 * x * pulse) * std::min(1.0, x / 0.15);
}

QPointF Drumroll::drumCenter(double v, QSizeF area)
{
    const double t = 3 * v;
    // The shake is vertical and grows with v, from 0.6 pixels either way at the start.
    return {area.width() / 2, area.height() / 2 + std::sin(55 * t) * 1.5 * (v + 0.4)};
}

bool Drumroll::stickDown(int side, double t)
{
    // Numbers the beats, twelve per unit of t. The parity gives each beat to one stick, so exactly
    // one is down at a time: at t = 0 the right one, at t = 0.1, in beat 1, the left one.
    const long k = static_cast<long>(std::floor(12 * t));
    const bool odd = k % 2 != 0;
    return side < 0 ? odd : !odd;
}

QPointF Drumroll::stickTip(int side, bool down, QPointF drum, double width)
{
    // The height of the drumhead's ellipse, computed as in paintEvent(). Both must use the same
    // 0.32, or the lowered tip misses the head.
    const double q = 0.32 * width;
    if (down)
        return {drum.x() + 0.22 * side * width, drum.y() - 0.1 * q};
    // There are just two positions with nothing in between; at this rate the jump reads as a
    // stroke.
    return {drum.x() + 0.45 * side * width, drum.y() - 0.55 * width};
}

double Drumroll::burstFade(double x)
{
    if (x < 0.6)
        return 1;
    // Meets the 1 above at x = 0.6, passes 0.5 at x = 0.8 and ends at 0.
    return std::clamp((1 - x) / 0.4, 0.0, 1.0);
}

double Drumroll::burstGrowth(double x)
{
    return CubicCurve::easeOutCubic.transform(std::clamp(x, 0.0, 1.0));
}

double Drumroll::starScale(double x, double shorter)
{
    // The star's outer radius, as unitStar() has radius 1: from 4 % to 22 % of the shorter side.
    return (0.04 + 0.18 * burstGrowth(x)) * shorter;
}

QPointF Drumroll::pieceCenter(const BurstSpec &piece, double x, QPointF center, double shorter)
{
    const double seconds = 1.2 * x;
    // The distance covered by a speed that dies away as exp(-3 s), with speed × shorter / 3 as its
    // limit. At speed 0.9 and a shorter side of 1,000, a piece has gone about 292 pixels outwards
    // when x = 1, while the fall added below has reached 504.
    const double d = piece.speed * shorter * (1 - std::exp(-3 * seconds)) / 3;
    return {center.x() + std::cos(piece.angle) * d,
            center.y() + std::sin(piece.angle) * d + 0.35 * shorter * seconds * seconds};
}

QPainterPath Drumroll::unitStar()
{
    QPainterPath star;
    for (int i = 0; i < 16; ++i) {
        // Sixteen corners 22.5° apart, alternately at distance 1 and 0.42, make eight points.
        // Subtracting a quarter turn puts the first one at the top, since y grows downwards.
        const double angle = i * std::numbers::pi / 8 - std::numbers::pi / 2;
        const double distance = i % 2 == 0 ? 1.0 : 0.42;
        const QPointF point(std::cos(angle) * distance, std::sin(angle) * distance);
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

DrumrollEffectView::DrumrollEffectView(EffectEnvironment environment, QWidget *parent)
    : GameEffectView(std::move(environment), parent),
      _burst(Drumroll::randomBurst(*effectRandomOf(this->environment()))), m_star(Drumroll::unitStar())
{
    // Clicks go through to what lies beneath while the effect plays.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (this->environment().makeAudioPlayer) {
        try {
            _player = this->environment().makeAudioPlayer();
        } catch (const std::exception &) {
            // The handler swallows the exception, as a constructor that threw would take the whole
            // effect down for want of a sound.
            logDrumrollSoundFailure(QStringLiteral("No player for the drumroll sound"));
            _player.reset();
        }
    }
    _playSafe(QStringLiteral("sounds/drumroll.mp3"));
}

DrumrollEffectView::~DrumrollEffectView()
{
    stopSound();
}

// Reached from the destructor, from advance() and from hideEvent(). The player is kept, so stop()
// can be called several times, for example on each tick after detaching.
void DrumrollEffectView::stopSound()
{
    if (!_player)
        return;
    try {
        _player->stop();
    } catch (...) {
        // Also runs from the destructor, which must not throw.
        logDrumrollSoundFailure(QStringLiteral("The drumroll sound could not be stopped"));
    }
}

void DrumrollEffectView::_playSafe(const QString &assetPath)
{
    // Detaching is checked here as well, so that no sound starts for a view that is already
    // detached.
    if (!_player || detached() || !environment().soundAssetPath)
        return;
    try {
        const QString path = environment().soundAssetPath(assetPath);
        if (path.isEmpty())
            return;
        QCoro::Task<> playing = _player->play(path);
        // Two layers of handling are needed. An exception from the path lookup or from play()
        // itself lands in the catch below; one that comes up while the sound is awaited is handled
        // inside the coroutine.
        playDrumrollSound(std::move(playing));
    } catch (const std::exception &) {
        logDrumrollSoundFailure(QStringLiteral("The drumroll sound could not start"));
    }
}

void DrumrollEffectView::advance(std::chrono::milliseconds elapsed)
{
    // Stored even when detached, before the early return that silences the sound.
    setElapsed(elapsed);
    if (detached()) {
        stopSound();
        return;
    }
    if (!m_fanfareStarted && elapsed.count() >= Drumroll::fanfareMs) {
        // Set before playing, so a fanfare that fails isn't tried again on every later tick. A
        // late first tick beyond the end still starts it before finishing.
        m_fanfareStarted = true;
        _playSafe(QStringLiteral("sounds/tada.mp3"));
    }
    if (elapsed.count() >= Drumroll::durationMs) {
        finishOnce();
        return;
    }
    update();
}

void DrumrollEffectView::hideEvent(QHideEvent *event)
{
    GameEffectView::hideEvent(event);
    // Asked after the base class has handled the event, so a detachment made there counts. Hiding
    // alone doesn't stop the sound.
    if (detached())
        stopSound();
}

void DrumrollEffectView::paintEvent(QPaintEvent *)
{
    const double v = std::clamp(static_cast<double>(elapsed().count()) / Drumroll::durationMs, 0.0, 1.0);
    const QSizeF area = size();
    const double m = std::min(area.width(), area.height());
    // An empty area would give the gradient no radius and the star a scale of 0.
    if (m <= 0)
        return;
    const QPointF center(area.width() / 2, area.height() / 2);
    const double t = 3 * v;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (v < Drumroll::split) {
        // Restarts the count within the drum part, from 0 to just under 1; the burst below does
        // the same with the rest.
        const double x = v / Drumroll::split;
        QRadialGradient vignette(center, m);
        vignette.setColorAt(0, Qt::transparent);
        // Clear up to 55 % of the radius, so the darkness stays around the drum and deepens
        // towards the edges.
        vignette.setColorAt(0.55, Qt::transparent);
        vignette.setColorAt(1, withOpacity(Qt::black, Drumroll::vignetteAlpha(x, t)));
        painter.fillRect(rect(), vignette);

        const QPointF drum = Drumroll::drumCenter(v, area);
        const double S = 0.34 * m;
        const double h = 0.42 * S;
        const double q = 0.32 * S;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDrumBody);
        // The order builds the drum: the body, an ellipse in the same colour rounding its foot,
        // then the head over the body's straight upper edge.
        painter.drawRect(QRectF(drum.x() - S / 2, drum.y(), S, h));
        painter.drawEllipse(QPointF(drum.x(), drum.y() + h), S / 2, q / 2);
        painter.setBrush(kDrumHead);
        painter.setPen(QPen(withOpacity(kOutline, 0.55), 3));
        painter.drawEllipse(drum, S / 2, q / 2);

        for (const int side : {-1, 1}) {
            // The grip hangs on the shaken drum centre like the tip, so the sticks tremble along
            // with the drum.
            const QPointF grip(drum.x() + 0.75 * side * S, drum.y() - 0.65 * S);
            const QPointF tip = Drumroll::stickTip(side, Drumroll::stickDown(side, t), drum, S);
            QPen stick(kStick, 5);
            stick.setCapStyle(Qt::RoundCap);
            painter.setPen(stick);
            painter.drawLine(grip, tip);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kStickTip);
            painter.drawEllipse(tip, 5, 5);
        }
        return;
    }

    const double x = (v - Drumroll::split) / (1 - Drumroll::split);
    // The same 1.2 as in pieceCenter(), so spin and flight run on one clock.
    const double seconds = 1.2 * x;
    const double f = Drumroll::burstFade(x);
    const double g = Drumroll::burstGrowth(x);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(kGlow, 0.35 * f));
    // Grows from 5 % to 35 % of the shorter side and is painted first, behind the star and the
    // pieces.
    const double glow = 0.05 * m + 0.3 * g * m;
    painter.drawEllipse(center, glow, glow);

    painter.save();
    painter.translate(center);
    // The star turns by 0.6 radians, about 34°, over the whole burst.
    painter.rotate(0.6 * x * 180.0 / std::numbers::pi);
    const double scale = Drumroll::starScale(x, m);
    painter.scale(scale, scale);
    painter.fillPath(m_star, withOpacity(kStar, 0.9 * f));
    painter.restore();

    // The pieces share one fade, so at x = 1 they are gone together with glow and star. save() and
    // restore() keep each piece's move and turn from adding to the next.
    for (const BurstSpec &piece : _burst) {
        painter.save();
        painter.translate(Drumroll::pieceCenter(piece, x, center, m));
        painter.rotate(piece.spin * seconds * 180.0 / std::numbers::pi);
        painter.fillRect(QRectF(-piece.size / 2, -0.3 * piece.size, piece.size, 0.6 * piece.size),
                         withOpacity(piece.color, f));
        painter.restore();
    }
}

} // namespace kivoru
