#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace kivoru {

// A soft shadow of a rounded box, blurred as the toolkit does: a Gaussian whose sigma is
// blurRadius × 0.57735 + 0.5.
class BoxShadow {
public:
    BoxShadow() = default;
    BoxShadow(QColor color, QPointF offset, double blurRadius) : m_color(color), m_offset(offset), m_blur(blurRadius) {}

    bool isVisible() const { return m_color.alpha() > 0; }
    // How far the shadow may reach beyond the box on any side.
    double extent() const;
    // Paints the shadow of `box` (corner radius `radius`); the image is kept while the size
    // stays the same.
    void paint(QPainter &painter, const QRectF &box, double radius);

private:
    QColor m_color;
    QPointF m_offset;
    double m_blur = 0;
    QImage m_cache;
    QSizeF m_cachedSize;
    double m_cachedRadius = -1;
    qreal m_cachedRatio = 0;
};

} // namespace kivoru
