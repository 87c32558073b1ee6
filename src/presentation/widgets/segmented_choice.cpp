/*
 * Lays out and paints a row of checkable buttons as one control. The parent paints the outline,
 * the selected fill and the dividers, and the buttons, as its children, then draw their text and
 * marks on top. A click emits `chosen` and leaves m_selected alone; the check and the fill move
 * when setSelected is called. place() sets the button geometry that the painting reads back, so
 * both follow the same boundaries.
 */
#include "presentation/widgets/segmented_choice.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kSegmentPadding = 12;
constexpr int kSegmentCheckSize = 18;
constexpr int kSegmentCheckGap = 6;
constexpr double kSegmentOutlineWidth = 1;

// One segment: its text (with a check mark while selected) over the bar the control paints.
class SegmentButton : public QAbstractButton {
public:
    // Auto-exclusion is off because SegmentedChoice sets the checks itself, and no segment may be
    // checked at all.
    SegmentButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Counts room for the mark even when none is drawn, so selecting a segment doesn't change the
    // control's width. A text advance of 50 gives 50 + 2 + 24 + 18 + 6 = 100.
    int naturalWidth() const
    {
        return fontMetrics().horizontalAdvance(text()) + 2 + 2 * kSegmentPadding + kSegmentCheckSize + kSegmentCheckGap;
    }

    // Shown in the check's place while the segment is not selected.
    QIcon mark;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme theme = themeOf(this);
        const QColor ink = toQColor(theme.colorScheme.onSurface);
        const QFontMetrics metrics = painter.fontMetrics();
        const int textWidth = metrics.horizontalAdvance(text()) + 2;
        const bool marked = isChecked() || !mark.isNull();
        const int markWidth = marked ? kSegmentCheckSize + kSegmentCheckGap : 0;
        // Text and mark are centred as one block, cut to the padding when the segment is narrow.
        // At width 120 with a text advance of 50, a marked segment has a block of 52 + 24 = 76
        // starting at 22. Left to right, the mark is at 22 and the text at 46; right to left, the
        // text is at 22 and the mark at 80.
        const int contentWidth = std::min(width() - 2 * kSegmentPadding, textWidth + markWidth);
        const int start = (width() - contentWidth) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRect textBox(start + (rtl ? 0 : markWidth), 0, std::max(0, contentWidth - markWidth), height());
        if (marked) {
            const int markX = rtl ? start + contentWidth - kSegmentCheckSize : start;
            const QRectF markBox(markX, (height() - kSegmentCheckSize) / 2.0, kSegmentCheckSize, kSegmentCheckSize);
            if (isChecked())
                paintAppIcon(painter, AppIcon::check, markBox, ink);
            else
                mark.paint(&painter, markBox.toRect());
        }
        painter.setPen(ink);
        painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(text(), Qt::ElideRight, textBox.width()));
        if (hasFocus()) {
            painter.setPen(QPen(toQColor(theme.colorScheme.primary), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
    }
};

} // namespace

SegmentedChoice::SegmentedChoice(const QStringList &labels, int selected, QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new SegmentButton(labels[i], this);
        segment->setChecked(i == selected);
        // A checkable button flips its own check before clicked() is emitted, so the handler first
        // puts it back. With 0 selected, a click on 2 leaves 2 unchecked and emits chosen(2).
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            // The check follows the owner's setSelected, not the click.
            m_segments[std::size_t(i)]->setChecked(i == m_selected);
            if (i != m_selected)
                emit chosen(i);
        });
        m_segments.push_back(segment);
    }
}

// Doesn't emit `chosen`, so the owner can call it in response to that signal without a loop. An
// index outside the range, such as -1, unchecks every segment and leaves the bar without a fill.
void SegmentedChoice::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < count(); ++i)
        m_segments[std::size_t(i)]->setChecked(i == index);
    update();
}

void SegmentedChoice::setSegmentIcon(int index, const QIcon &icon)
{
    // The cast holds because the constructor fills m_segments with SegmentButton objects alone.
    // at() throws std::out_of_range for a bad index.
    static_cast<SegmentButton *>(m_segments.at(std::size_t(index)))->mark = icon;
    m_segments.at(std::size_t(index))->update();
}

QSize SegmentedChoice::sizeHint() const
{
    int total = 0;
    for (QAbstractButton *segment : m_segments) {
        // Measured in the font it will be drawn in.
        segment->ensurePolished();
        total += static_cast<SegmentButton *>(segment)->naturalWidth();
    }
    return {total, kHeight};
}

void SegmentedChoice::place()
{
    // Each segment gets its own width and an equal share of what is left over (or given up),
    // from the layout's start.
    if (m_segments.empty())
        return;
    std::vector<int> natural;
    int total = 0;
    for (QAbstractButton *segment : m_segments) {
        natural.push_back(static_cast<SegmentButton *>(segment)->naturalWidth());
        total += natural.back();
    }
    // Negative when the control is narrower than its segments want; the shares then take width
    // away.
    const int spare = width() - total;
    int left = 0;
    for (int i = 0; i < count(); ++i) {
        // The difference of two running totals, so that rounding loses no pixels: a spare of 10
        // over 3 segments gives 3, 3 and 4.
        const int share = spare * (i + 1) / count() - spare * i / count();
        // The last segment ends at the control's edge, which takes up what the minimum of 1 added
        // to earlier ones.
        const int right = i + 1 == count() ? width() : left + std::max(1, natural[std::size_t(i)] + share);
        const QRect box(left, 0, right - left, height());
        // The boxes are computed left to right and mirrored here. In a 300 wide right-to-left
        // control, a box at 0 of width 100 lands at 200.
        m_segments[std::size_t(i)]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
        left = right;
    }
}

void SegmentedChoice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SegmentedChoice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of direction leaves the size as it is, so no resize event would move the segments.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    // Both can alter the text widths behind sizeHint(), so the surrounding layout is told to ask
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme theme = themeOf(this);
    // Inset by half the pen width, so the whole stroke falls inside the widget. At a height of 40
    // the bar is 39 high and its radius 19.5.
    const QRectF bar = QRectF(rect()).adjusted(kSegmentOutlineWidth / 2, kSegmentOutlineWidth / 2,
                                               -kSegmentOutlineWidth / 2, -kSegmentOutlineWidth / 2);
    const double radius = bar.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(bar, radius, radius);
    painter.save();
    // Cuts the fill of the first and last segment to the rounded ends. The clip is lifted before
    // the outline is drawn, as it would cut off the outer half of the stroke.
    painter.setClipPath(outline);
    if (m_selected >= 0 && m_selected < count()) {
        QColor fill = toQColor(theme.colorScheme.primary);
        fill.setAlphaF(0.22);
        painter.fillRect(m_segments[std::size_t(m_selected)]->geometry(), fill);
    }
    painter.restore();
    QColor line = toQColor(theme.colorScheme.onSurface);
    line.setAlphaF(0.5);
    painter.setPen(QPen(line, kSegmentOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    for (int i = 1; i < count(); ++i) {
        const QRect box = m_segments[std::size_t(i)]->geometry();
        // The boundary shared with the previous segment, which lies on the right in a
        // right-to-left layout. QRect::right() is the last pixel inside, hence the + 1: a box at
        // 100 of width 50 has right() 149 and its boundary at 150.
        const double x = layoutDirection() == Qt::RightToLeft ? box.right() + 1 : box.left();
        painter.drawLine(QPointF(x, bar.top()), QPointF(x, bar.bottom()));
    }
}

} // namespace kivoru
