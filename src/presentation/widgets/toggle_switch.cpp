/*
 * Draws a two-state switch on top of QAbstractButton, which keeps the checked state, handles mouse
 * and keyboard, and emits the signals. This code adds the fixed size, the click area and the
 * painting, which reads the checked, enabled, focus and layout direction states afresh on each
 * paint.
 */
#include "presentation/widgets/toggle_switch.h"

#include "presentation/theme/app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace kivoru {

namespace {

constexpr Argb kSwitchOffTrack = 0xFFE6E6E6;
constexpr Argb kSwitchOffOutline = 0xFF9E9E9E;
constexpr Argb kSwitchOffThumb = 0xFF8A8A8A;
constexpr double kSwitchOffThumbDiameter = 16;
constexpr double kSwitchOnThumbDiameter = 24;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    // Without this the base class would treat a click as a plain push and the checked state would
    // not change.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnThumbColor(std::optional<Argb> color)
{
    m_onThumb = color;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return {kTrackWidth, kTrackHeight};
}

// The whole widget takes the press, also any space around the track when it is laid out larger.
bool ToggleSwitch::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is centred and drawn one pixel in, which leaves room for the outer half of its
    // 2-pixel outline. At the hinted size it runs from 1 to 51 across and 1 to 31 down, so the
    // radius is 15.
    const QRectF track = QRectF(0, 0, kTrackWidth, kTrackHeight)
                             .translated((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0)
                             .adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const bool on = isChecked();
    const QColor thumbOn = toQColor(m_onThumb.value_or(themeOf(this).colorScheme.primary));
    QColor trackColor = on ? thumbOn : toQColor(kSwitchOffTrack);
    if (on)
        trackColor.setAlphaF(0.45);
    // Multiplied, not set, so that a switch that is on keeps its lighter track: 0.45 becomes
    // 0.225, while an off track goes from 1 to 0.5.
    if (!isEnabled())
        trackColor.setAlphaF(trackColor.alphaF() * 0.5);
    painter.setPen(on ? Qt::NoPen : QPen(toQColor(kSwitchOffOutline), 2));
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    // The thumb stands at the end of the track when on; the end is on the left right to left.
    const double diameter = on ? kSwitchOnThumbDiameter : kSwitchOffThumbDiameter;
    // Right to left swaps the sides: on is drawn at the left and off at the right.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    // The thumb's centre is the centre of the track's rounded end, whatever its diameter. Left to
    // right at the hinted size that is x 36 when on, covering 24 to 48, and x 16 when off,
    // covering 8 to 24.
    const double centreX = atRight ? track.right() - radius : track.left() + radius;
    const QRectF thumb(centreX - diameter / 2, track.center().y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    QColor thumbColor = on ? thumbOn : toQColor(kSwitchOffThumb);
    if (!isEnabled())
        thumbColor.setAlphaF(0.5);
    painter.setBrush(thumbColor);
    painter.drawEllipse(thumb);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(thumbOn, 1.5));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace kivoru
