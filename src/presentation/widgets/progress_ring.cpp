/*
 * Runs a value from 0 to 1 in an endless loop while the widget is visible and draws an arc from
 * it. Showing and hiding the widget start and stop the loop, each step asks for a repaint, and
 * paintEvent() derives both the length and the start angle from the current value.
 */
#include "presentation/widgets/progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace kivoru {

ProgressRing::ProgressRing(int diameter, double strokeWidth, QColor color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth), m_color(color), m_turn(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setDuration(1400);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::setColor(QColor color)
{
    m_color = color;
    update();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    m_turn->start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    const double t = m_turn->currentValue().toDouble();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::FlatCap));
    const double half = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    // The arc grows and shrinks while the whole ring turns.
    const double span = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Two full turns per loop: at t = 1 the start is -720 degrees and the span 40 again, the same
    // picture as t = 0, so the loop has no jump.
    const double start = -t * 720;
    painter.drawArc(box, int(start * 16), int(-span * 16));
}

} // namespace kivoru
