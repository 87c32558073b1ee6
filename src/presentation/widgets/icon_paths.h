#pragma once

// The pieces the drawn icons are made of: each icon is laid out on a 24 by 24 grid from lines
// and circles, stroked with round joins into filled outlines.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>

namespace kivoru::icon_paths {

inline constexpr double kIconGrid = 24;

inline QPainterPath stroked(const QPainterPath &path, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

inline QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

inline QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

} // namespace kivoru::icon_paths
