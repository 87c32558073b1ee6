/*
 * Shows a tile's picture in a round window that a turning cover uncovers during a countdown, then
 * makes the window swell amid rays and fades the scene out. RevealTimer turns milliseconds into
 * plain values, and RevealTimerTicks remembers which haptics were given. advance() stores the
 * time, gives the haptics, moves and fades the close button and asks for a repaint; paintEvent()
 * works everything out again from the stored time. Window, number and button form one centred
 * column, placed from columnTop().
 */
#include "presentation/board/game_effects/reveal_timer_effect.h"

#include "presentation/board/game_effects/effect_painting.h"
#include "presentation/board/game_effects/round_close_button.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/widgets/cubic_curve.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru {

namespace {

constexpr double kLargestWindow = 380;
// Share of the window's diameter left free on each side of the picture.
constexpr double kPictureMargin = 0.12;
constexpr double kGapAboveNumber = 16;
// Takes the number's place in the column after the countdown, so that the button keeps its
// distance from the window.
constexpr double kEmptyNumberSlot = 44;
constexpr double kGapAboveButton = 12;
constexpr double kPillSidePadding = 22;
constexpr double kPillTopPadding = 6;

const QColor kCover(0xB9, 0xC0, 0xC7);
const QColor kProgress(0x7C, 0xB6, 0x7C);
const QColor kRay(0xFF, 0xD9, 0x3D);
const QColor kNumber(0x2D, 0x34, 0x36);

QFont numberFont()
{
    loadAppFonts();
    return appFont(TextStyleSpec{32, 700, {}});
}

} // namespace

double RevealTimer::countdown(double ms)
{
    return std::clamp(ms / countdownMs, 0.0, 1.0);
}

double RevealTimer::reveal(double ms)
{
    if (ms < countdownMs)
        return 0;
    return std::clamp((ms - countdownMs) / revealMs, 0.0, 1.0);
}

double RevealTimer::opacity(double ms)
{
    const double fadeStart = countdownMs + revealMs;
    if (ms < fadeStart)
        return 1;
    return std::clamp(1 - (ms - fadeStart) / fadeMs, 0.0, 1.0);
}

int RevealTimer::number(double ms)
{
    // Rounds up, so 10 stands for the first tenth of the countdown; at a quarter, ceil(7.5) shows
    // 8. The 0 is reached only at the end, when showsNumber() is already false.
    return std::clamp(static_cast<int>(std::ceil(10 - 10 * countdown(ms))), 0, 10);
}

bool RevealTimer::showsNumber(double ms)
{
    return ms < countdownMs;
}

double RevealTimer::windowScale(double ms)
{
    const double r = reveal(ms);
    if (r <= 0)
        return 1;
    // Half a sine wave over the eased progress: scale 1 at 0, 1.12 where the eased value is 0.5,
    // and 1 again at 1.
    return 1 + 0.12 * std::sin(std::numbers::pi * CubicCurve::easeOut.transform(r));
}

double RevealTimer::windowDiameter(QSizeF window)
{
    // An 800 × 600 window gives 0.62 × 600 = 372; from a shorter side of about 613 on, the cap of
    // 380 holds.
    return std::max(0.0, std::min(0.62 * std::min(window.width(), window.height()), kLargestWindow));
}

std::vector<Haptics::Kind> RevealTimerTicks::step(int ms)
{
    std::vector<Haptics::Kind> due;
    // Once the countdown is over, only the single impact of the reveal is due; second clicks that
    // were skipped are not made up.
    if (ms >= RevealTimer::countdownMs) {
        if (!m_revealMarked) {
            m_revealMarked = true;
            due.push_back(Haptics::Kind::mediumImpact);
        }
        return due;
    }
    const int second = ms / 1000;
    // A late frame that goes from second 1 to second 4 gives one click, not three. Second 0 is
    // recorded but stays silent.
    if (second != m_lastSecond) {
        m_lastSecond = second;
        if (second > 0)
            due.push_back(Haptics::Kind::selectionClick);
    }
    return due;
}

RevealTimerEffectView::RevealTimerEffectView(EffectEnvironment environment, TileEntityPtr tile, QWidget *parent)
    : GameEffectView(std::move(environment), parent), m_tile(std::move(tile))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_closeButton = new RoundCloseButton(this);
    connect(m_closeButton, &RoundCloseButton::tapped, this, &RevealTimerEffectView::_finish);
    // Fades with the scene; Qt's opacity effect starts at 0.7.
    auto *fade = new QGraphicsOpacityEffect(m_closeButton);
    fade->setOpacity(1.0);
    m_closeButton->setGraphicsEffect(fade);
    // Sized for the largest window, 380 × 0.76 = 288.8, so 289 a side; one request then serves
    // every window size.
    const int pictureSide = static_cast<int>(std::ceil(kLargestWindow * (1 - 2 * kPictureMargin)));
    m_picture.request(this->environment(), m_tile, QSize(pictureSide, pictureSide), this, [this] { update(); });
    // The first frame: the count starts at once.
    m_ticks.step(0);
    layoutChildren();
}

RevealTimerEffectView::~RevealTimerEffectView() = default;

double RevealTimerEffectView::pillSlotHeight() const
{
    if (!RevealTimer::showsNumber(static_cast<double>(elapsed().count())))
        return kEmptyNumberSlot;
    return QFontMetricsF(numberFont()).height() + 2 * kPillTopPadding;
}

double RevealTimerEffectView::columnTop() const
{
    const double column = RevealTimer::windowDiameter(size()) + kGapAboveNumber + pillSlotHeight() + kGapAboveButton +
                          RoundCloseButton::diameter;
    // Negative when the column is taller than the view, which then cuts it off equally at top and
    // bottom.
    return (height() - column) / 2;
}

QRectF RevealTimerEffectView::windowRect() const
{
    const double d = RevealTimer::windowDiameter(size());
    return QRectF((width() - d) / 2, columnTop(), d, d);
}

QRectF RevealTimerEffectView::pillRect() const
{
    const double ms = static_cast<double>(elapsed().count());
    if (!RevealTimer::showsNumber(ms))
        return {};
    const QFontMetricsF metrics(numberFont());
    const double textWidth = metrics.horizontalAdvance(QString::number(RevealTimer::number(ms)));
    // The width follows the digits, so the pill changes from 10 to 9, while its height matches
    // what pillSlotHeight() reserves.
    const double w = textWidth + 2 * kPillSidePadding;
    const double h = metrics.height() + 2 * kPillTopPadding;
    const QRectF window = windowRect();
    return QRectF(window.center().x() - w / 2, window.bottom() + kGapAboveNumber, w, h);
}

void RevealTimerEffectView::layoutChildren()
{
    const QRectF window = windowRect();
    const double buttonTop = window.bottom() + kGapAboveNumber + pillSlotHeight() + kGapAboveButton;
    m_closeButton->moveCircleTo(
        QPoint(qRound(window.center().x() - RoundCloseButton::diameter / 2.0), qRound(buttonTop)));
}

void RevealTimerEffectView::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void RevealTimerEffectView::_finish()
{
    finishOnce();
}

void RevealTimerEffectView::advance(std::chrono::milliseconds elapsed)
{
    // Stored before all else, because the layout and paint methods read elapsed() and take no time
    // of their own.
    setElapsed(elapsed);
    if (isFinished() || detached())
        return;
    const int ms = static_cast<int>(elapsed.count());
    for (const Haptics::Kind kind : m_ticks.step(ms)) {
        if (environment().haptics)
            environment().haptics->feedback(kind);
    }
    // Tested after the ticks, so a frame that jumps straight past the end still gives the impact
    // of the reveal.
    if (ms >= RevealTimer::durationMs) {
        finishOnce();
        return;
    }
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_closeButton->graphicsEffect()))
        effect->setOpacity(RevealTimer::opacity(ms));
    // Repeated every frame, as the slot above the button changes height when the number goes.
    layoutChildren();
    update();
}

void RevealTimerEffectView::mousePressEvent(QMouseEvent *event)
{
    // The backdrop takes the tap and does nothing with it.
    event->accept();
}

void RevealTimerEffectView::paintWindow(QPainter &painter, double ms) const
{
    const QRectF window = windowRect();
    const double d = window.width();
    if (d <= 0)
        return;
    const double b = RevealTimer::countdown(ms);
    const double r = RevealTimer::reveal(ms);
    const double scale = RevealTimer::windowScale(ms);

    painter.save();
    // The origin moves to the window's centre, so the scale swells the window evenly and the
    // shapes below use centred coordinates.
    painter.translate(window.center());
    painter.scale(scale, scale);
    const QRectF box(-d / 2, -d / 2, d, d);
    QPainterPath circle;
    circle.addEllipse(box);
    // This inner save() confines the clip to the picture and its cover; the rays lie outside the
    // circle and would vanish under it.
    painter.save();
    painter.setClipPath(circle);
    painter.fillRect(box, Qt::white);
    m_picture.paint(painter,
                    box.adjusted(kPictureMargin * d, kPictureMargin * d, -kPictureMargin * d, -kPictureMargin * d));
    // The iris cover: the part of the turn still to come, from the clock hand clockwise.
    const double remaining = (1 - b) * 2 * std::numbers::pi;
    if (remaining > 0.001) {
        // Larger than the circle's radius of 0.5 d, so the clip gives the cover its outer edge.
        const double radius = 0.75 * d;
        const QRectF disc(-radius, -radius, 2 * radius, 2 * radius);
        QPainterPath cover;
        // Starting at the centre makes the cover a sector. At b = 0.25 the arc begins at 0°, 3
        // o'clock, and sweeps 270° clockwise to 12 o'clock.
        cover.moveTo(0, 0);
        // Qt's angles run counter-clockwise in degrees: a clockwise screen angle a is -a.
        cover.arcTo(disc, -(b * 360.0 - 90.0), -(1 - b) * 360.0);
        cover.closeSubpath();
        painter.fillPath(cover, kCover);
    }
    painter.restore();

    const double R = d / 2;
    const double w = 0.045 * d;
    if (r <= 0) {
        // Set in by half the pen's width, so the stroke ends at the circle's edge: d = 200 gives w
        // = 9 and a radius of 95.5.
        const double ringRadius = R - w / 2;
        const QRectF ring(-ringRadius, -ringRadius, 2 * ringRadius, 2 * ringRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(Qt::white, 0.55), w));
        painter.drawEllipse(ring);
        if (b > 0) {
            QPen progress(kProgress, w);
            progress.setCapStyle(Qt::RoundCap);
            painter.setPen(progress);
            // drawArc() counts in sixteenths of a degree, and a negative span runs clockwise. From
            // 12 o'clock, b = 0.5 sweeps -2,880, half a turn.
            painter.drawArc(ring, 90 * 16, -qRound(b * 360.0 * 16));
        }
    } else {
        const double e = CubicCurve::easeOut.transform(r);
        QPen ray(withOpacity(kRay, 1 - r), 0.6 * w);
        ray.setCapStyle(Qt::RoundCap);
        painter.setPen(ray);
        // Both ends start at R + 4 and the outer one moves faster, so the rays grow out of nothing
        // while they fade: with R = 100 they span 129 to 149 at e = 1.
        const double from = R + 4 + 0.25 * e * R;
        const double to = R + 4 + 0.45 * e * R;
        for (int i = 0; i < 12; ++i) {
            const double angle = i * std::numbers::pi / 6;
            painter.drawLine(QPointF(std::cos(angle) * from, std::sin(angle) * from),
                             QPointF(std::cos(angle) * to, std::sin(angle) * to));
        }
    }
    painter.restore();
}

void RevealTimerEffectView::paintEvent(QPaintEvent *)
{
    const double ms = std::min<double>(static_cast<double>(elapsed().count()), RevealTimer::durationMs);
    const double o = RevealTimer::opacity(ms);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), withOpacity(Qt::black, 0.45 * o));
    if (o <= 0)
        return;
    // Set only after the backdrop, whose colour already carries o; otherwise the dimming would be
    // multiplied by o twice.
    painter.setOpacity(o);
    paintWindow(painter, ms);
    const QRectF pill = pillRect();
    // pillRect() is empty once the countdown is over, so reveal and fade show no number.
    if (!pill.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setFont(numberFont());
        painter.setPen(kNumber);
        painter.drawText(pill, Qt::AlignCenter, QString::number(RevealTimer::number(ms)));
    }
}

} // namespace kivoru
