#include "presentation/board/floating_home_button.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kivoru {

void paintHomeOrBack(QPainter &painter, const QRectF &box, bool back, const QColor &colour,
                     Qt::LayoutDirection direction)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    QPen pen(colour, std::max(1.5, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (back) {
        // Points left in a left-to-right layout, right in a right-to-left one.
        const double dir = direction == Qt::RightToLeft ? 1 : -1;
        const QPointF tip(c.x() + dir * s * 0.38, c.y());
        painter.drawLine(QPointF(c.x() - dir * s * 0.38, c.y()), tip);
        painter.drawLine(tip, QPointF(tip.x() - dir * s * 0.32, c.y() - s * 0.32));
        painter.drawLine(tip, QPointF(tip.x() - dir * s * 0.32, c.y() + s * 0.32));
    } else {
        QPainterPath house;
        house.moveTo(c.x() - s * 0.42, c.y() - s * 0.02);
        house.lineTo(c.x(), c.y() - s * 0.40);
        house.lineTo(c.x() + s * 0.42, c.y() - s * 0.02);
        house.moveTo(c.x() - s * 0.30, c.y() - s * 0.12);
        house.lineTo(c.x() - s * 0.30, c.y() + s * 0.38);
        house.lineTo(c.x() + s * 0.30, c.y() + s * 0.38);
        house.lineTo(c.x() + s * 0.30, c.y() - s * 0.12);
        painter.drawPath(house);
        painter.drawRect(QRectF(c.x() - s * 0.09, c.y() + s * 0.10, s * 0.18, s * 0.28));
    }
    painter.restore();
}

FloatingHomeButton::FloatingHomeButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void FloatingHomeButton::setAppearance(double diameter, bool back, bool highContrast)
{
    m_diameter = diameter;
    m_back = back;
    m_highContrast = highContrast;
    // Room for the shadow (2 down, blur 6) around the circle.
    const int side = int(std::ceil(diameter)) + 12;
    setFixedSize(side, side);
    update();
}

void FloatingHomeButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - m_diameter) / 2, (height() - m_diameter) / 2 - 1, m_diameter, m_diameter);
    if (qAlpha(palette.shadow) > 0) {
        // A soft shadow: a few widening rings of the shadow colour, 2 down.
        QColor shadow = toQColor(palette.shadow);
        const int alpha = shadow.alpha();
        for (int i = 3; i >= 1; --i) {
            shadow.setAlpha(alpha / (i + 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(circle.translated(0, 2).adjusted(-i, -i, i, i));
        }
    }
    painter.setPen(m_highContrast ? QPen(Qt::white, 2) : QPen(Qt::NoPen));
    painter.setBrush(toQColor(palette.primary));
    painter.drawEllipse(m_highContrast ? circle.adjusted(1, 1, -1, -1) : circle);
    const double icon = m_diameter * 8 / 15;
    const QRectF iconBox(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon);
    paintHomeOrBack(painter, iconBox, m_back, toQColor(palette.onPrimary), layoutDirection());
}

void FloatingHomeButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void FloatingHomeButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace kivoru
