/*
 * Shows one row of content in a frameless scroll area that moves sideways with the wheel. Both
 * scroll bars are hidden, but the horizontal one still holds the position and range that the
 * overflow test and the wheel handler read.
 */
#include "presentation/board_edit/edit_toolbar_strip.h"

#include "presentation/widgets/sideways_wheel.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace kivoru {

namespace {

constexpr double kEditStripPixelsPerNotch = 60;

} // namespace

EditToolbarStrip::EditToolbarStrip(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("editToolbarStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The toolbar's surface shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget turns the content's own fill on.
    content->setAutoFillBackground(false);
}

QSize EditToolbarStrip::sizeHint() const
{
    return {widget()->sizeHint().width(), widget()->sizeHint().height()};
}

QSize EditToolbarStrip::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the strip narrower than its content, which then scrolls.
    return {0, widget()->sizeHint().height()};
}

bool EditToolbarStrip::overflows() const
{
    return horizontalScrollBar()->maximum() > 0;
}

void EditToolbarStrip::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    // The cast cuts the fraction off, so a step under one pixel moves nothing; setValue keeps the
    // result within the bar's range.
    scrollSidewaysWithWheel(event, bar->maximum() > 0, kEditStripPixelsPerNotch,
                            [bar](double by) { bar->setValue(bar->value() + static_cast<int>(by)); });
}

} // namespace kivoru
