#include "presentation/home/header_text_button.h"

#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kivoru {

HeaderTextButton::HeaderTextButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderTextButton::setIconOnly(bool iconOnly)
{
    if (m_iconOnly == iconOnly)
        return;
    m_iconOnly = iconOnly;
    updateGeometry();
    update();
}

QFont HeaderTextButton::labelFont() const
{
    QFont label = font();
    label.setFamilies(appFontFamilies());
    label.setPixelSize(kLabelSize);
    label.setWeight(QFont::DemiBold);
    return label;
}

int HeaderTextButton::labelWidth() const
{
    return m_iconOnly ? 0 : int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text())));
}

QSize HeaderTextButton::sizeHint() const
{
    const int content = m_iconOnly ? kIconSize : kIconSize + kGap + labelWidth();
    return {content + 2 * kPadding, kIconSize + 12};
}

QRect HeaderTextButton::iconRect() const
{
    const int content = m_iconOnly ? kIconSize : kIconSize + kGap + labelWidth();
    const int start = (width() - content) / 2;
    const int top = (height() - kIconSize) / 2;
    // The icon leads: on the left in a left-to-right layout, on the right in a right-to-left one.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - kIconSize : start;
    return {x, top, kIconSize, kIconSize};
}

QRect HeaderTextButton::labelRect() const
{
    if (m_iconOnly)
        return {};
    const QRect icon = iconRect();
    const int x = layoutDirection() == Qt::RightToLeft ? icon.left() - kGap - labelWidth() : icon.right() + 1 + kGap;
    return {x, 0, labelWidth(), height()};
}

void HeaderTextButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown() || hasFocus()) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(highlight, toQColor(withAlpha(palette.primary, isDown() ? 50 : 24)));
    }
    icon().paint(&painter, iconRect());
    if (m_iconOnly)
        return;
    painter.setFont(labelFont());
    painter.setPen(toQColor(palette.textPrimary));
    painter.drawText(labelRect(), Qt::AlignCenter, text());
}

void HeaderTextButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderTextButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace kivoru
