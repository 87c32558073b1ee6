#include "presentation/board/entry_cover.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace kivoru {

EntryCover::EntryCover(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EntryCover::setFrame(QPixmap picture, double value, QColor background)
{
    m_picture = std::move(picture);
    m_value = value;
    m_background = background;
    update();
}

void EntryCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_picture.isNull() || m_value <= 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::clamp(m_value, 0.0, 1.0));
    const double scale = 0.92 + 0.08 * m_value;
    const QPointF c = QRectF(rect()).center();
    painter.translate(c);
    painter.scale(scale, scale);
    painter.translate(-c);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace kivoru
