#include "presentation/board/game_effects/bubble_pop_effect.h"

#include "presentation/board/game_effects/effect_painting.h"
#include "presentation/board/game_effects/effect_tile_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kivoru {

namespace {

// A screen angle (radians, clockwise from the positive x axis) as Qt's sixteenths of a degree,
// which run counter-clockwise.
int qtAngle(double radians)
{
    return static_cast<int>(std::lround(-radians * 180.0 / std::numbers::pi * 16));
}

QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

void strokeArc(QPainter &painter, QPointF center, double radius, double start, double sweep, double width,
               const QColor &color)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), qtAngle(start),
                    qtAngle(sweep));
}

void paintBubble(QPainter &painter, QPointF c, double r)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.10));
    painter.drawEllipse(c, r, r);
    painter.setPen(QPen(white(0.55), std::max(0.035 * r, 1.2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r, r);
    strokeArc(painter, c, 0.68 * r, -2.6, 0.7, 0.12 * r, white(0.78));
    QColor pink(0xF8, 0xBB, 0xD0);
    pink.setAlphaF(0.22f);
    QColor cyan(0xB2, 0xEB, 0xF2);
    cyan.setAlphaF(0.22f);
    strokeArc(painter, c, 0.85 * r, 0.25, 0.85, 0.1 * r, pink);
    strokeArc(painter, c, 0.85 * r, 1.25, 0.7, 0.1 * r, cyan);
}

void paintPop(QPainter &painter, const PopSpec &pop, int ms)
{
    const double l = static_cast<double>(ms - pop.time) / BubblePopGame::popMs;
    if (l < 0 || l > 1)
        return;
    painter.setPen(QPen(white(0.8 * (1 - l)), 3));
    painter.setBrush(Qt::NoBrush);
    const double ring = (1 + 0.6 * l) * pop.r;
    painter.drawEllipse(pop.center, ring, ring);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.9 * (1 - l)));
    const double dropRadius = 3 * (1 - 0.5 * l);
    const double distance = pop.r + 42 * l;
    const double turn = (pop.time % 628) / 100.0;
    for (int k = 0; k < 6; ++k) {
        const double angle = k * std::numbers::pi / 3 + turn;
        painter.drawEllipse(
            QPointF(pop.center.x() + std::cos(angle) * distance, pop.center.y() + std::sin(angle) * distance),
            dropRadius, dropRadius);
    }
}

} // namespace

BubbleSpec BubbleSpec::random(EffectRandom &random)
{
    BubbleSpec bubble;
    bubble.r = random.between(36, 64);
    bubble.delay = static_cast<int>(std::lround(random.between(0, 2500)));
    bubble.riseTime = 2800 + random.below(2400);
    bubble.sway = random.between(14, 36);
    bubble.swayRate = kTwoPi / random.between(1500, 3000);
    bubble.swayPhase = random.between(0, kTwoPi);
    for (double &lane : bubble.lanes)
        lane = random.between(0.08, 0.92);
    return bubble;
}

std::optional<QPointF> BubbleSpec::centerAt(int ms, QSizeF area) const
{
    const int a = ms - delay;
    if (a < 0 || riseTime <= 0)
        return std::nullopt;
    const int rise = a / riseTime;
    const int phase = a % riseTime;
    const double x =
        lanes[static_cast<std::size_t>(rise % 4)] * area.width() + sway * std::sin(swayPhase + swayRate * a);
    const double y = area.height() + r - (static_cast<double>(phase) / riseTime) * (area.height() + 2 * r);
    return QPointF(x, y);
}

BubblePopGame::BubblePopGame(std::vector<BubbleSpec> bubbles) : m_bubbles(std::move(bubbles)) {}

BubblePopGame BubblePopGame::random(EffectRandom &random)
{
    std::vector<BubbleSpec> bubbles;
    bubbles.reserve(bubbleCount);
    for (int i = 0; i < bubbleCount; ++i)
        bubbles.push_back(BubbleSpec::random(random));
    return BubblePopGame(std::move(bubbles));
}

bool BubblePopGame::allPopped() const
{
    return std::all_of(m_bubbles.begin(), m_bubbles.end(), [](const BubbleSpec &b) { return b.popped; });
}

int BubblePopGame::gameMs(int elapsed) const
{
    return std::clamp(elapsed, 0, m_tailStart.value_or(durationMs));
}

int BubblePopGame::paintMs(int elapsed) const
{
    return std::clamp(elapsed, 0, endMs());
}

int BubblePopGame::endMs() const
{
    return m_tailStart ? *m_tailStart + tailMs : durationMs;
}

int BubblePopGame::tap(QPointF position, int ms, QSizeF area)
{
    std::erase_if(m_pops, [ms](const PopSpec &pop) { return ms - pop.time > popMs; });
    int nearest = -1;
    double nearestDistance = std::numeric_limits<double>::infinity();
    QPointF nearestCenter;
    for (std::size_t i = 0; i < m_bubbles.size(); ++i) {
        const BubbleSpec &bubble = m_bubbles[i];
        if (bubble.popped)
            continue;
        const std::optional<QPointF> center = bubble.centerAt(ms, area);
        if (!center)
            continue;
        const double distance = std::hypot(position.x() - center->x(), position.y() - center->y());
        if (distance <= bubble.r + hitSlop && distance < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
            nearestCenter = *center;
        }
    }
    if (nearest < 0)
        return -1;
    BubbleSpec &bubble = m_bubbles[static_cast<std::size_t>(nearest)];
    bubble.popped = true;
    m_pops.push_back({nearestCenter, bubble.r, ms});
    if (allPopped())
        m_tailStart = ms;
    return nearest;
}

BubblePopEffectView::BubblePopEffectView(EffectEnvironment environment, QWidget *parent)
    : GameEffectView(std::move(environment), parent),
      m_game(BubblePopGame::random(*effectRandomOf(this->environment())))
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void BubblePopEffectView::advance(std::chrono::milliseconds elapsed)
{
    setElapsed(elapsed);
    if (elapsed.count() >= m_game.endMs()) {
        finishOnce();
        return;
    }
    update();
}

void BubblePopEffectView::_onTapDown(QPointF position)
{
    if (isFinished() || detached() || size().isEmpty())
        return;
    const int ms = m_game.gameMs(static_cast<int>(elapsed().count()));
    if (m_game.tap(position, ms, size()) < 0)
        return;
    if (const auto &haptics = environment().haptics)
        haptics->feedback(Haptics::Kind::lightImpact);
    update();
}

void BubblePopEffectView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        _onTapDown(event->position());
}

void BubblePopEffectView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const int ms = m_game.paintMs(static_cast<int>(elapsed().count()));
    const QSizeF area = size();
    for (const BubbleSpec &bubble : m_game.bubbles()) {
        if (bubble.popped)
            continue;
        if (const std::optional<QPointF> center = bubble.centerAt(ms, area))
            paintBubble(painter, *center, bubble.r);
    }
    for (const PopSpec &pop : m_game.pops())
        paintPop(painter, pop, ms);
}

} // namespace kivoru
