/*
 * Works out a coin's place, turn and fading from the elapsed time alone and paints that moment.
 * The number of half turns is fixed at construction from the chosen side and one random draw, so
 * the outcome is known before the first frame. Each tick of advance() stores the time and asks for
 * a repaint; paintEvent() then gets a Pose from the model, builds a transform from it and hands
 * the visible side to paintFace(). No position is carried from frame to frame, so late or dropped
 * ticks don't disturb the motion.
 */
#include "presentation/board/game_effects/coin_toss_effect.h"

#include "presentation/board/game_effects/effect_curves.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/localization_scope.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {
const QColor kRim(0xB8, 0x86, 0x0B);
const QColor kWord(0x5D, 0x40, 0x37);
} // namespace

// An even count of half turns ends with heads in front, an odd one with tails. Draws 0, 1 and 2
// give 6, 6 and 8 for heads and 5, 7 and 7 for tails. Adding one instead of drawing again keeps
// this to a single draw.
int CoinTossModel::halfTurnsFor(bool isHeads, int draw)
{
    const int base = 5 + draw;
    const bool even = base % 2 == 0;
    return (even && !isHeads) || (!even && isHeads) ? base + 1 : base;
}

CoinTossModel::CoinTossModel(bool isHeads, EffectRandom &random)
    : m_isHeads(isHeads), m_halfTurns(halfTurnsFor(isHeads, random.below(3)))
{
}

// The cap of 260 takes hold once the shorter side reaches 650.
double CoinTossModel::coinDiameter(QSizeF size)
{
    return std::min(0.4 * std::min(size.width(), size.height()), 260.0);
}

double CoinTossModel::throwHeight(QSizeF size)
{
    return 0.28 * std::min(size.width(), size.height());
}

CoinTossModel::Pose CoinTossModel::poseAt(double ms, double diameter, double height) const
{
    Pose pose;
    // The clamp lets a tick after the end give the last pose, with both opacities at 0, instead of
    // running the formulas out of their range.
    ms = std::clamp(ms, 0.0, static_cast<double>(durationMs));
    pose.contentOpacity = ms < fadeStartMs ? 1.0 : effect_curves::clamp01(1 - (ms - fadeStartMs) / 300.0);
    // The backdrop darkens over the first 250 ms. The factor contentOpacity makes it leave
    // together with the coin: at 2,650 ms both stand at 0.5.
    pose.scrimOpacity = std::min(ms / 250.0, 1.0) * pose.contentOpacity;
    const double fullTurn = m_halfTurns * std::numbers::pi;
    if (ms < flightMs) {
        const double e = ms / flightMs;
        pose.turn = fullTurn * effect_curves::easeOutQuad(e);
        // 4e(1 - e) is a parabola that is 0 at both ends and 1 in the middle, so the coin is at
        // full height at 650 ms and back at the centre at 1,300 ms.
        pose.lift = height * 4 * e * (1 - e);
    } else if (ms < restMs) {
        const double e = (ms - flightMs) / (restMs - flightMs);
        pose.turn = fullTurn;
        // The hop uses the same parabola, with its top of a tenth of the diameter at 1,450 ms. The
        // turn already stands at its final value, so the side can't change any more.
        pose.lift = 0.1 * diameter * 4 * e * (1 - e);
    } else {
        pose.turn = fullTurn;
    }
    // The cosine is positive while the front faces the viewer. At rest it is 1 after 6 half turns
    // and -1 after 5, which is how the parity from halfTurnsFor() becomes the side shown.
    pose.showsHeads = std::cos(pose.turn) >= 0;
    return pose;
}

QTransform CoinTossModel::turnTransform(double turn)
{
    // The identity with 0.0012 in row 3, column 2, after a rotation about the x axis: a point
    // (x, y) of the coin goes to (x, y cos φ) divided by 1 + 0.0012 · y sin φ.
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    // The largest coin has a radius of 130, so on its disc the divisor stays between 0.844 and
    // 1.156 and can't reach zero.
    return QTransform(1, 0, 0, 0, c, 0.0012 * s, 0, 0, 1);
}

// The parameter has been moved from by the time m_model is built, hence this->environment(). The
// random source is a temporary that lasts for the model's constructor, which keeps no reference to
// it.
CoinTossEffectView::CoinTossEffectView(EffectEnvironment environment, bool isHeads, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_model(isHeads, *this->environment().makeRandom())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

AppLanguage CoinTossEffectView::language() const
{
    return appLanguageFromCode(scopeLanguageOf(this));
}

void CoinTossEffectView::advance(std::chrono::milliseconds elapsed)
{
    if (detached()) {
        return;
    }
    setElapsed(elapsed);
    update();
    // Ticks from 1,600 ms on come here again each time. One late tick beyond 2,800 ms makes both
    // calls, the result before the finish.
    if (elapsed.count() >= CoinTossModel::restMs) {
        showResultOnce();
    }
    if (elapsed.count() >= CoinTossModel::durationMs) {
        finishOnce();
    }
}

void CoinTossEffectView::paintFace(QPainter &painter, double diameter, bool heads)
{
    const double radius = diameter / 2;
    const QRectF disc(-radius, -radius, diameter, diameter);
    // The shadow depends on the diameter alone, so it is rebuilt just when the window size changes
    // the coin. The initial -1 matches no real diameter and forces the first build.
    if (m_shadowDiameter != diameter) {
        m_shadow = BoxShadow(QColor(0, 0, 0, 77), QPointF(0, 0.06 * diameter), 0.12 * diameter);
        m_shadowDiameter = diameter;
    }
    m_shadow.paint(painter, disc, radius);

    QRadialGradient gradient(QPointF(-0.3 * radius, -0.3 * radius), 0.5 * diameter);
    gradient.setColorAt(0, QColor(0xFD, 0xE9, 0xA8));
    gradient.setColorAt(0.6, QColor(0xF4, 0xC5, 0x42));
    gradient.setColorAt(1, QColor(0xD9, 0xA2, 0x27));
    const double rimWidth = 0.055 * diameter;
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(disc);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kRim, rimWidth));
    // A pen draws half its width on each side of the outline. Moving the outline in by half the
    // rim keeps the rim's outer edge on the disc's edge.
    painter.drawEllipse(disc.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2));

    // The lower bound of 1 matters in tiny windows, where a diameter below 1.5 would round to a
    // font size of 0.
    painter.setFont(appFont(std::max(1, qRound(diameter / 3)), QFont::Bold));
    painter.setPen(kWord);
    const AppLocalizations &texts = l10nFor(language());
    painter.drawText(disc, Qt::AlignCenter, heads ? texts.effectCoinHeads() : texts.effectCoinTails());
}

void CoinTossEffectView::paintEvent(QPaintEvent *)
{
    const QSizeF area(size());
    const double diameter = CoinTossModel::coinDiameter(area);
    const CoinTossModel::Pose pose =
        m_model.poseAt(static_cast<double>(elapsed().count()), diameter, CoinTossModel::throwHeight(area));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (pose.scrimOpacity > 0) {
        // Painted before setOpacity() because scrimOpacity already holds the fade, which would
        // otherwise count twice. At full strength the alpha is 51.
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.2 * pose.scrimOpacity)));
    }
    if (pose.contentOpacity <= 0) {
        return;
    }
    painter.setOpacity(pose.contentOpacity);
    QTransform place;
    place.translate(area.width() / 2, area.height() / 2 - pose.lift);
    QTransform face = CoinTossModel::turnTransform(pose.turn);
    if (!pose.showsHeads) {
        // The back face is turned half over so that its word reads upright from behind.
        face = QTransform::fromScale(1, -1) * face;
    }
    // QTransform applies the left factor first, so the coin turns about its own centre and is
    // moved into the window afterwards. The other order would apply the perspective about the
    // window's corner.
    painter.setTransform(face * place);
    paintFace(painter, diameter, pose.showsHeads);
}

} // namespace kivoru
