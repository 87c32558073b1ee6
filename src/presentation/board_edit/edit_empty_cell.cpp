/*
 * Draws the plus cell and animates its reaction to the pointer. EmptyCellMotion turns enter,
 * leave, press and release into two independent animations: one blends between looks, the other
 * drives the shrinking. paintNow() combines both progresses into an EmptyCellPaint, which
 * paintEmptyCell() draws. An owner repaints on changed() and may drop the motion on settled(),
 * since the cell then looks untouched.
 */
#include "presentation/board_edit/edit_empty_cell.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/cubic_curve.h"
#include "presentation/widgets/easing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

QColor inkAt(Argb ink, double alpha)
{
    // Blended alphas are fractional, so they are clamped and rounded here: halfway between 17 and
    // 28 is 22.5, drawn as 23.
    return toQColor(withAlpha(ink, int(std::lround(std::clamp(alpha, 0.0, 255.0)))));
}

} // namespace

EmptyCellPaint EmptyCellPaint::of(const EmptyCellLook &look, double scale)
{
    return {.fillAlpha = double(look.fillAlpha),
            .borderAlpha = double(look.borderAlpha),
            .borderWidth = look.borderWidth,
            .iconAlpha = double(look.iconAlpha),
            .iconSize = look.iconSize,
            .scale = scale};
}

// The scale is left unblended because paintNow() replaces it with a value from its own animation.
EmptyCellPaint mixEmptyCellPaint(const EmptyCellPaint &from, const EmptyCellPaint &to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {.fillAlpha = mix(from.fillAlpha, to.fillAlpha),
            .borderAlpha = mix(from.borderAlpha, to.borderAlpha),
            .borderWidth = mix(from.borderWidth, to.borderWidth),
            .iconAlpha = mix(from.iconAlpha, to.iconAlpha),
            .iconSize = mix(from.iconSize, to.iconSize),
            .scale = to.scale};
}

void paintEmptyCell(QPainter &painter, const QRectF &cell, Argb ink, const EmptyCellPaint &paint)
{
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = cell.center();
    // Moving the centre to the origin, scaling and moving back keeps the centre fixed while the
    // cell shrinks.
    painter.translate(centre);
    painter.scale(paint.scale, paint.scale);
    painter.translate(-centre);
    // The border lies inside the box.
    const double inset = paint.borderWidth / 2;
    const QRectF box = cell.adjusted(inset, inset, -inset, -inset);
    // The radius is capped at half of each side, so a box 16 px wide gets at most 8.
    const double radius = std::min({kEmptyCellCornerRadius, box.width() / 2, box.height() / 2});
    painter.setPen(QPen(inkAt(ink, paint.borderAlpha), paint.borderWidth));
    painter.setBrush(inkAt(ink, paint.fillAlpha));
    painter.drawRoundedRect(box, radius, radius);

    // The rounded plus of a 24-unit icon: arms from 6 to 18, two units thick, round ends.
    const double size = std::min({paint.iconSize, cell.width(), cell.height()});
    // An icon size of 34 gives arms of 8.5 px from the centre and, below, strokes about 2.8 px
    // thick.
    const double arm = size / 4;
    QPainterPath cross;
    cross.moveTo(centre.x() - arm, centre.y());
    cross.lineTo(centre.x() + arm, centre.y());
    cross.moveTo(centre.x(), centre.y() - arm);
    cross.lineTo(centre.x(), centre.y() + arm);
    QPainterPathStroker stroker;
    stroker.setWidth(size / 12);
    stroker.setCapStyle(Qt::RoundCap);
    // Filled as one shape, so that the crossing is not inked twice.
    painter.fillPath(stroker.createStroke(cross), inkAt(ink, paint.iconAlpha));
    painter.restore();
}

EmptyCellMotion::EmptyCellMotion(QObject *parent) : QObject(parent)
{
    m_look = new QVariantAnimation(this);
    m_look->setDuration(kEmptyCellLookMs);
    m_look->setEasingCurve(easingCurve(Easing::easeOut));
    m_look->setStartValue(0.0);
    m_look->setEndValue(1.0);
    connect(m_look, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lookProgress = value.toDouble();
        emit changed();
    });
    // This animation has no range or duration yet: runScale() sets them on every run, because the
    // start depends on how far the cell has shrunk.
    m_scale = new QVariantAnimation(this);
    connect(m_scale, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scaleProgress = value.toDouble();
        emit changed();
    });
    // The last step of an animation comes while it still runs: its end tells whether the
    // cell is back at rest.
    for (QVariantAnimation *animation : {m_look, m_scale})
        connect(animation, &QVariantAnimation::finished, this, [this] {
            emit changed();
            if (atRest())
                emit settled();
        });
    // Both ends are the idle look, so the first paintNow() yields it whatever the progress.
    m_from = m_to = EmptyCellPaint::of(emptyCellLook(false, false));
}

EmptyCellMotion::~EmptyCellMotion() = default;

void EmptyCellMotion::enter()
{
    setState(true, m_pressed);
}

void EmptyCellMotion::leave()
{
    // Only a cell still pressed needs to grow back; after a release that is already under way.
    if (m_pressed)
        runScale(false);
    setState(false, false);
}

void EmptyCellMotion::press()
{
    runScale(true);
    setState(m_hovered, true);
}

void EmptyCellMotion::release()
{
    runScale(false);
    setState(m_hovered, false);
}

void EmptyCellMotion::setState(bool hovered, bool pressed)
{
    // A repeated state must not restart the blend.
    if (hovered == m_hovered && pressed == m_pressed)
        return;
    m_hovered = hovered;
    m_pressed = pressed;
    // The change starts from what is drawn now.
    m_from = paintNow();
    // m_to and m_lookProgress are replaced only after paintNow() has read them for m_from; the
    // other way round, an interrupted blend would jump.
    m_to = EmptyCellPaint::of(emptyCellLook(hovered, pressed));
    m_lookProgress = 0;
    m_look->stop();
    m_look->start();
    emit changed();
}

void EmptyCellMotion::runScale(bool forward)
{
    // A controller that runs the rest of its way at its full speed, from where it stands.
    const double target = forward ? 1.0 : 0.0;
    const double distance = std::abs(target - m_scaleProgress);
    m_scale->stop();
    if (distance <= 0)
        return;
    // The duration shrinks with the way left: with a full run of 100 ms, a release at progress 0.4
    // takes 40 ms to return. At least 1 ms is kept, so that a tiny distance does not round to
    // zero.
    m_scale->setDuration(std::max(1, int(std::lround(kEmptyCellScaleMs * distance))));
    m_scale->setStartValue(m_scaleProgress);
    m_scale->setEndValue(target);
    m_scale->start();
}

EmptyCellPaint EmptyCellMotion::paintNow() const
{
    EmptyCellPaint paint = mixEmptyCellPaint(m_from, m_to, m_lookProgress);
    // The curve is applied here, not in the animation, so m_scaleProgress stays linear and can
    // turn round midway without a jump. Fully pressed, 1 + (0.93 - 1) × 1 gives 0.93.
    paint.scale = 1 + (kEmptyCellPressedScale - 1) * CubicCurve::easeInOut.transform(m_scaleProgress);
    return paint;
}

bool EmptyCellMotion::atRest() const
{
    // Both animations must have stopped: when one finishes first, the other still counts as
    // running, and its own end makes the check again.
    return !m_hovered && !m_pressed && m_scaleProgress <= 0 && m_lookProgress >= 1 &&
           m_look->state() != QAbstractAnimation::Running && m_scale->state() != QAbstractAnimation::Running;
}

} // namespace kivoru
