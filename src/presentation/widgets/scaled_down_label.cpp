#include "presentation/widgets/scaled_down_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kivoru {

ScaledDownLabel::ScaledDownLabel(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScaledDownLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSizeF ScaledDownLabel::naturalSize() const
{
    const QFontMetricsF metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

double ScaledDownLabel::scale() const
{
    const double natural = naturalSize().width();
    if (natural <= 0 || width() >= natural)
        return 1.0;
    return std::max(0.0, width() / natural);
}

QSize ScaledDownLabel::sizeHint() const
{
    const QSizeF natural = naturalSize();
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

QSize ScaledDownLabel::minimumSizeHint() const
{
    // Any width: the text shrinks to what the row leaves it.
    return {0, sizeHint().height()};
}

void ScaledDownLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const double factor = scale();
    const QSizeF natural = naturalSize();
    const QSizeF drawn = natural * factor;
    const double x = layoutDirection() == Qt::RightToLeft ? width() - drawn.width() : 0.0;
    const double y = (height() - drawn.height()) / 2;
    painter.translate(x, y);
    painter.scale(factor, factor);
    painter.drawText(QRectF(QPointF(0, 0), natural), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void ScaledDownLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}

} // namespace kivoru
