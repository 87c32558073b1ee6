/*
 * Breaks the items that are not empty into lines no wider than the available width and stacks the
 * lines downwards. doLayout does the breaking for both the height query and the actual placing, so
 * the height reported for a width matches what setGeometry produces. Items are placed at their
 * size hints; nothing is stretched. The layout owns its items until takeAt hands them out.
 */
#include "presentation/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace kivoru {

WrapLayout::WrapLayout(QWidget *parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt shrinks the list by one each time and returns null once it is empty, which ends the
    // loop. Deleting a widget's item leaves the widget alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}
int WrapLayout::count() const
{
    return static_cast<int>(m_items.size());
}
QLayoutItem *WrapLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which Qt relies on when it walks a layout's
    // items.
    return m_items.value(index);
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}
bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

QSize WrapLayout::sizeHint() const
{
    // One line holding everything.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
        ++visible;
    }
    // Gaps stand only between items: three items 40 wide with spacing 8 need 120 + 16 = 136. The
    // max keeps the sum from going negative when nothing is visible.
    width += std::max(0, visible - 1) * m_spacing;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrapLayout::minimumSize() const
{
    // The layout can shrink until each item has a line of its own, so the largest single item sets
    // the minimum, not the sum.
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setLinesAtStart(bool atStart)
{
    m_linesAtStart = atStart;
    invalidate();
}

void WrapLayout::setLinesAtEnd(bool atEnd)
{
    m_linesAtEnd = atEnd;
    invalidate();
}

void WrapLayout::placeLine(const QList<QLayoutItem *> &items, const QRect &band, int lineWidth, bool rtl) const
{
    // With 100 to fill and a line of 60, the offset is 0, 40 or 20. If both flags are set, the
    // start wins.
    int offset = m_linesAtStart ? 0 : m_linesAtEnd ? band.width() - lineWidth : (band.width() - lineWidth) / 2;
    for (QLayoutItem *item : items) {
        const QSize s = item->sizeHint();
        // QRect::right() is one less than the true edge, hence the + 1. For a band from 0 to 100,
        // offset 20 and an item 30 wide, x is 50, leaving 20 free on the right.
        const int x = rtl ? band.right() + 1 - offset - s.width() : band.x() + offset;
        item->setGeometry(QRect(QPoint(x, band.y() + (band.height() - s.height()) / 2), s));
        offset += s.width() + m_spacing;
    }
}

int WrapLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;

    struct Line {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines;
    Line line;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        const int extra = line.items.isEmpty() ? s.width() : m_spacing + s.width();
        // A line's first item is accepted even if it is too wide, so no empty line arises. With
        // width 100, spacing 10 and items 40, 40, 30, the third would reach 130 and starts a new
        // line.
        if (!line.items.isEmpty() && line.width + extra > area.width()) {
            lines.append(line);
            line = Line{};
        }
        // Worked out anew because a break may just have emptied the line, and its first item takes
        // no spacing.
        line.width += line.items.isEmpty() ? s.width() : m_spacing + s.width();
        line.height = std::max(line.height, s.height());
        line.items.append(item);
    }
    if (!line.items.isEmpty())
        lines.append(line);

    int y = area.y();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        if (apply)
            placeLine(l.items, {area.x(), y, area.width(), l.height}, l.width, rtl);
        // Run spacing goes between lines only: heights 20 and 30 with spacing 5 give 55.
        y += l.height + (i + 1 < lines.size() ? m_runSpacing : 0);
    }
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}

} // namespace kivoru
