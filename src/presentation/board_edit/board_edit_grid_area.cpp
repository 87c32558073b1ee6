/*
 * Holds a stack of pages, showing loading, an error or the tile grid, next to a slot that slides
 * open and shut. setSlotOpen starts an animation whose steps go through applySlotExtent, which
 * sizes the slot and then places its content. The content is laid out at full size throughout, so
 * the slot uncovers it instead of squeezing it. setSlotBelow swaps the axis the slot grows along
 * and keeps its current extent.
 */
#include "presentation/board_edit/board_edit_grid_area.h"

#include "core/theme/app_palette.h"
#include "presentation/board_edit/board_edit_look.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/progress_ring.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace kivoru {

BoardEditGridArea::BoardEditGridArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardEditGridArea"));
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_slot = new QWidget(this);
    m_slot->setObjectName(QStringLiteral("boardEditBatchSlot"));
    // The slot's content is in no layout, so the slot's resizes are watched to keep it in place.
    m_slot->installEventFilter(this);
    m_content = new QWidget(this);
    m_pages = new QStackedLayout(m_content);
    m_loading = new QWidget(m_content);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ProgressRing(40, 4, toQColor(kLightPalette.primary), m_loading), 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);
    m_error = new QLabel(m_content);
    m_error->setObjectName(QStringLiteral("boardEditTilesError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(appFont(20, 400));
    m_error->setContentsMargins(24, 24, 24, 24);
    m_pages->addWidget(m_error);
    m_grid = new EditTileGrid(m_content);
    m_grid->setObjectName(QStringLiteral("boardEditGrid"));
    m_pages->addWidget(m_grid);
    m_pages->setCurrentWidget(m_loading);

    m_row->addWidget(m_slot);
    m_row->addWidget(m_content, 1);

    m_slotAnimation = new QVariantAnimation(this);
    m_slotAnimation->setDuration(kBatchSlotMs);
    m_slotAnimation->setEasingCurve(easingCurve(Easing::easeInOut));
    connect(m_slotAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applySlotExtent(value.toDouble()); });
    applySlotExtent(0);
}

BoardEditGridArea::~BoardEditGridArea()
{
    // Stops the steps first, so none of them calls applySlotExtent while the children are being
    // deleted.
    m_slotAnimation->stop();
}

void BoardEditGridArea::showLoading()
{
    m_pages->setCurrentWidget(m_loading);
}

void BoardEditGridArea::showError(const QString &text, Argb colour)
{
    m_error->setText(text);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, toQColor(colour));
    m_error->setPalette(palette);
    m_pages->setCurrentWidget(m_error);
}

void BoardEditGridArea::showGrid(EditTileGridInputs inputs, Qt::LayoutDirection direction)
{
    if (m_grid->layoutDirection() != direction)
        m_grid->setLayoutDirection(direction);
    m_grid->setInputs(std::move(inputs));
    m_pages->setCurrentWidget(m_grid);
}

QWidget *BoardEditGridArea::shownContent() const
{
    return m_pages->currentWidget();
}

void BoardEditGridArea::setSlotBelow(bool below)
{
    if (below == m_slotBelow)
        return;
    m_slotBelow = below;
    // Both widgets leave the row because their order differs between the two arrangements;
    // removing them from the layout does not delete them.
    m_row->removeWidget(m_slot);
    m_row->removeWidget(m_content);
    // Below: the grid, then the slot, in a column. Beside: the slot at the start edge of a row
    // (the row mirrors itself right to left).
    m_row->setDirection(below ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (below) {
        m_row->addWidget(m_content, 1);
        m_row->addWidget(m_slot);
    } else {
        m_row->addWidget(m_slot);
        m_row->addWidget(m_content, 1);
    }
    // The fixed size still sits on the old axis; this moves it to the new one.
    applySlotExtent(m_slotExtent);
}

void BoardEditGridArea::setSlotOpen(bool open, double extent)
{
    const double target = open ? std::max(0.0, extent) : 0.0;
    // Not touched on closing, so the content keeps its full size while the slot shrinks over it.
    if (open)
        m_slotFullExtent = target;
    const bool running = m_slotAnimation->state() == QAbstractAnimation::Running;
    // Nothing to do when the slot rests at the target or is already heading there. Otherwise
    // repeated calls with the same state would restart the animation.
    if ((!running && m_slotExtent == target) || (running && m_slotAnimation->endValue().toDouble() == target))
        return;
    m_slotAnimation->stop();
    // Starts from where the slot is now: closing it at 200 of 360 runs from 200 to 0 without a
    // jump.
    m_slotAnimation->setStartValue(m_slotExtent);
    m_slotAnimation->setEndValue(target);
    m_slotAnimation->start();
}

void BoardEditGridArea::applySlotExtent(double extent)
{
    m_slotExtent = extent;
    const int size = int(std::lround(extent));
    // A fixed size sets both the minimum and the maximum, so the other axis is released first, or
    // a limit from the earlier arrangement would remain.
    if (m_slotBelow) {
        m_slot->setMinimumWidth(0);
        m_slot->setMaximumWidth(QWIDGETSIZE_MAX);
        m_slot->setFixedHeight(size);
    } else {
        m_slot->setMinimumHeight(0);
        m_slot->setMaximumHeight(QWIDGETSIZE_MAX);
        m_slot->setFixedWidth(size);
    }
    m_slot->setVisible(size > 0);
    // Called directly as well, since a hidden slot or an unchanged size brings no resize event at
    // this point.
    placeSlotContent();
}

void BoardEditGridArea::setSlotContent(QWidget *content)
{
    // Without this test, passing the current content again would delete the widget about to be
    // installed.
    if (content == m_slotContent)
        return;
    // The slot owns its content: the old widget is deleted here, and passing null just empties the
    // slot.
    delete m_slotContent;
    m_slotContent = content;
    if (content) {
        content->setParent(m_slot);
        // setParent hides a widget, so it has to be shown again.
        content->show();
        placeSlotContent();
    }
}

void BoardEditGridArea::placeSlotContent()
{
    if (!m_slotContent)
        return;
    // The larger of the open extent and the current one, so the content still fills the slot while
    // it closes from a larger extent to a smaller one. The minimum of 1 avoids an empty size.
    const int full = std::max(int(std::lround(std::max(m_slotFullExtent, m_slotExtent))), 1);
    if (m_slotBelow) {
        m_slotContent->setGeometry(0, 0, m_slot->width(), full);
        return;
    }
    // The start edge: the left, or the right when the area lays out right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? m_slot->width() - full : 0;
    // Right to left, the content's right edge stays on the slot's right edge: a 360 px panel in a
    // slot open to 120 sits at x = -240.
    m_slotContent->setGeometry(x, 0, full, m_slot->height());
}

bool BoardEditGridArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slot && event->type() == QEvent::Resize)
        placeSlotContent();
    // The event is passed on, not consumed, so the slot still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
