/*
 * Paints a page's top bar and makes the back button and arrow icon that go with it. The button
 * comes without an icon, so the page sets one for its colour and reading direction.
 */
#include "presentation/widgets/page_app_bar.h"

#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace kivoru {

// Keeps the pointer, not a copy: a given palette must outlive the bar.
PageAppBar::PageAppBar(const AppPalette *palette, QWidget *parent) : QWidget(parent), m_palette(palette) {}

void PageAppBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = m_palette ? *m_palette : colors(this);
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(palette.surface));
    // Drawn after the surface, which would otherwise cover this bottom row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(palette.divider));
}

QToolButton *pageBackButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon pageBackArrowIcon(const QColor &color, bool rightToLeft)
{
    const QIcon icon = homeToolIcon(QStringLiteral("arrow_back"), color, 24);
    if (!rightToLeft)
        return icon;
    // The flip is done by hand on pixmaps at both sizes, so the mirrored icon holds these two
    // images only.
    QIcon mirrored;
    for (const QSize size : {QSize(24, 24), QSize(48, 48)})
        mirrored.addPixmap(QPixmap::fromImage(icon.pixmap(size).toImage().mirrored(true, false)));
    return mirrored;
}

} // namespace kivoru
