/*
 * Lets the style draw an empty button frame, then places icon and text on it as one centred group.
 * The text is elided and measured first, since the group can only be centred once its width is
 * known; the reading direction then decides which of the two comes first.
 */
#include "presentation/widgets/centred_icon_button.h"

#include <QFontMetrics>
#include <QIcon>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>

#include <algorithm>

namespace kivoru {

CentredIconButton::CentredIconButton(QWidget *parent) : QPushButton(parent) {}

void CentredIconButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton frame;
    initStyleOption(&frame);
    frame.text.clear();
    frame.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, frame);

    constexpr int spacing = 8;
    const QSize icon = iconSize();
    const QFontMetrics metrics(font());
    const QRect inner = rect().adjusted(12, 0, -12, 0);
    const int textRoom = std::max(0, inner.width() - icon.width() - spacing);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, textRoom);
    const int textWidth = metrics.horizontalAdvance(shown);
    // In a button 300 wide with an icon of 20 and words of 100, inner is 276 wide and start is 12
    // + 74 = 86. Left to right the words begin at 114; right to left they begin at 86 and the icon
    // at 194.
    const int start = inner.left() + (inner.width() - icon.width() - spacing - textWidth) / 2;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The icon leads: at the right of the words when they read right to left.
    const int iconLeft = rightToLeft ? start + textWidth + spacing : start;
    const int textLeft = rightToLeft ? start : start + icon.width() + spacing;
    const QRect iconBox(iconLeft, (height() - icon.height()) / 2, icon.width(), icon.height());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    this->icon().paint(&painter, iconBox, Qt::AlignCenter, mode);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Without AlignAbsolute, Qt would take AlignLeft as the right edge when the text runs right to
    // left.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    painter.drawText(QRectF(textLeft, 0, textWidth + 1, height()), shown, option);
}

} // namespace kivoru
