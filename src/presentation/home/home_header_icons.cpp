/*
 * Paints a header icon with QPainter and wraps it in a QIcon. Shapes are placed as fractions of
 * the requested size, so they scale with it. The pixmap has twice that many pixels per side, with
 * a matching device pixel ratio, to stay sharp on dense screens.
 */
#include "presentation/home/home_header_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kivoru {

QIcon homeHeaderIcon(HomeHeaderIcon kind, const QColor &color, int size)
{
    // For size 24 this is 48 by 48 pixels, yet with the ratio of 2 set before painting starts,
    // coordinates still run from 0 to 24.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A double, so that the divisions below keep their fractions: at size 20 the pen is about 1.67
    // wide, not 1.
    const double s = size;
    QPen pen(color, s / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (kind) {
    case HomeHeaderIcon::gear: {
        const QPointF c(s / 2, s / 2);
        // Each tooth is the same upright bar turned by a further 45 degrees. Save and restore keep
        // the turns from adding up and leave the ring untransformed. The bars reach in to 0.28 s,
        // inside the ring's outer edge at about 0.33 s, so no gap shows.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(c);
            painter.rotate(i * 45);
            painter.fillRect(QRectF(-s / 14, -s * 0.46, s / 7, s * 0.18), color);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, s / 8));
        painter.drawEllipse(c, s * 0.27, s * 0.27);
        break;
    }
    case HomeHeaderIcon::people:
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(s * 0.36, s * 0.3), s * 0.14, s * 0.14);
        painter.drawEllipse(QPointF(s * 0.68, s * 0.34), s * 0.11, s * 0.11);
        // Angles count in sixteenths of a degree, so 180 * 16 fills the upper half of the ellipse:
        // shoulders below the head.
        painter.drawPie(QRectF(s * 0.1, s * 0.5, s * 0.52, s * 0.5), 0, 180 * 16);
        painter.drawPie(QRectF(s * 0.5, s * 0.52, s * 0.38, s * 0.4), 0, 180 * 16);
        break;
    case HomeHeaderIcon::megaphone: {
        QPainterPath horn;
        horn.moveTo(s * 0.15, s * 0.4);
        horn.lineTo(s * 0.35, s * 0.4);
        horn.lineTo(s * 0.8, s * 0.18);
        horn.lineTo(s * 0.8, s * 0.82);
        horn.lineTo(s * 0.35, s * 0.6);
        horn.lineTo(s * 0.15, s * 0.6);
        horn.closeSubpath();
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(horn);
        painter.drawLine(QPointF(s * 0.3, s * 0.6), QPointF(s * 0.38, s * 0.85));
        break;
    }
    case HomeHeaderIcon::update:
        painter.setBrush(Qt::NoBrush);
        // Starts at 60 degrees and runs 300 counter-clockwise, leaving the upper right open.
        painter.drawArc(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), 60 * 16, 300 * 16);
        painter.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.62));
        painter.drawLine(QPointF(s * 0.38, s * 0.5), QPointF(s * 0.5, s * 0.62));
        painter.drawLine(QPointF(s * 0.62, s * 0.5), QPointF(s * 0.5, s * 0.62));
        break;
    case HomeHeaderIcon::close:
        painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace kivoru
