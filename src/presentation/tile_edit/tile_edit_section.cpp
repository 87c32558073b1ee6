/*
 * Lays out one titled block of a panel as a column of optional divider, title and a nested layout
 * that receives the controls. Geometry is set once in the constructor, while fonts and colours are
 * applied in restyle(), which runs at the end of construction and again when the parent or style
 * changes.
 */
#include "presentation/tile_edit/tile_edit_section.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kivoru {

TileEditSection::TileEditSection(int index, const QString &title, QWidget *parent)
    : QWidget(parent), m_index(index), m_title(new QLabel(title, this)), m_body(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (index > 0) {
        m_divider = new QWidget(this);
        m_divider->setFixedHeight(1);
        // A plain child widget paints no background by default; with this on, it is filled with
        // the Window colour that restyle() sets.
        m_divider->setAutoFillBackground(true);
        column->addWidget(m_divider);
        column->addSpacing(kDividerGap);
    }
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addSpacing(kTitleGap);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    column->addLayout(m_body);
    // Must come last, since restyle() uses the title and tests whether a divider was made.
    restyle();
}

Argb TileEditSection::fill(const QWidget *context)
{
    const AppPalette &palette = colors(context);
    return palette.isHighContrast ? withAlpha(palette.divider, 90) : palette.border;
}

void TileEditSection::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TileEditSection::addChild(QWidget *child)
{
    m_body->addWidget(child);
}

void TileEditSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are looked up with this widget as the context, so they are read again after it moves
    // to another parent.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange)
        restyle();
}

void TileEditSection::restyle()
{
    const AppPalette &palette = colors(this);
    m_title->setFont(appFont(kTitleSize, QFont::DemiBold));
    QPalette titleColors = m_title->palette();
    titleColors.setColor(QPalette::WindowText, toQColor(palette.textPrimary));
    m_title->setPalette(titleColors);
    if (m_divider) {
        QPalette lineColors = m_divider->palette();
        lineColors.setColor(QPalette::Window, toQColor(palette.border));
        m_divider->setPalette(lineColors);
    }
}

} // namespace kivoru
