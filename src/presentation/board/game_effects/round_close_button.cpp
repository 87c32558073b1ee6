/*
 * Draws a round button and turns a click inside its circle, or a key press while it has focus,
 * into one signal. Painting, placement and hit testing all work from the same inner circle, so the
 * shadow margin around it neither shifts the button nor answers clicks. A press is remembered
 * until the release, which decides whether it was a tap. The accessible name is read again on each
 * show and each language change.
 */
#include "presentation/board/game_effects/round_close_button.h"

#include "presentation/theme/localization_scope.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kivoru {

namespace {
const QColor kIconColor(0x2D, 0x34, 0x36);
} // namespace

RoundCloseButton::RoundCloseButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    retranslate();
}

void RoundCloseButton::retranslate()
{
    setAccessibleName(l10nOr(this, AppLanguage::he).commonClose());
}

void RoundCloseButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void RoundCloseButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it was placed in its scope, it takes the scope's language once shown.
    retranslate();
}

QSize RoundCloseButton::sizeHint() const
{
    // The margin counts on both sides: 52 + 2 * 12 gives a 76 px square.
    return {diameter + 2 * shadowMargin, diameter + 2 * shadowMargin};
}

QRect RoundCloseButton::circleRect() const
{
    return {shadowMargin, shadowMargin, diameter, diameter};
}

void RoundCloseButton::moveCircleTo(QPoint topLeft)
{
    // Placing the circle at (100, 200) puts the widget itself at (88, 188).
    move(topLeft - QPoint(shadowMargin, shadowMargin));
}

void RoundCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    m_shadow.paint(painter, circle, diameter / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);

    // The close cross: two strokes in the icon's 28 px box, as the usual close glyph (the
    // strokes span 14 of the box's 24 design units).
    const double unit = iconSize / 24.0;
    const QPointF centre = circle.center();
    // With a 28 px icon, unit is about 1.17, so each arm reaches about 8.2 px from the centre
    // along both axes.
    const double half = 7.0 * unit;
    QPen pen(kIconColor, 2.0 * unit, Qt::SolidLine, Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    painter.drawLine(centre + QPointF(half, -half), centre + QPointF(-half, half));
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.setBrush(Qt::NoBrush);
        // The focus ring lies just outside the circle and well within the 12 px margin, so it is
        // not clipped.
        painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }
}

bool RoundCloseButton::inCircle(QPointF point) const
{
    const QPointF delta = point - QRectF(circleRect()).center();
    const double radius = diameter / 2.0;
    // Comparing squares avoids a square root; a point exactly on the edge counts as inside.
    return delta.x() * delta.x() + delta.y() * delta.y() <= radius * radius;
}

void RoundCloseButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && inCircle(event->position())) {
        m_pressed = true;
        event->accept();
        return;
    }
    // A press in the margin goes on to the parent widget as if the button were not there.
    event->ignore();
}

void RoundCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool wasPressed = m_pressed;
    // Cleared before tap() so that the signal's receivers find the button at rest. A release
    // outside the circle clears it too, which cancels the click.
    m_pressed = false;
    if (wasPressed && inCircle(event->position())) {
        tap();
    }
    event->accept();
}

void RoundCloseButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        tap();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void RoundCloseButton::tap()
{
    emit tapped();
}

} // namespace kivoru
