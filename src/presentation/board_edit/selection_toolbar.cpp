/*
 * Lays out two groups of controls at opposite ends of one line, or one below the other when the
 * width is too small. setInputs() stores the state, recolours the children, refreshes the texts
 * and then decides on wrapping. Resizing runs the wrapping decision again, and a language or
 * direction change runs the texts again. The direction of the outer layout is the sole record of
 * whether the groups are wrapped, and the size hints read it. Clicks leave as signals; nothing
 * here changes the selection itself.
 */
#include "presentation/board_edit/selection_toolbar.h"

#include "core/theme/app_theme.h"
#include "presentation/board_edit/edit_toolbar_buttons.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace kivoru {

namespace {

constexpr double kSelectionCancelIcon = 36;
// Between the two groups on one line at least, and between the lines once they wrap.
constexpr int kSelectionGroupGap = 32;
constexpr int kSelectionLineGap = 12;
constexpr int kSelectionFirstGroupGap = 16;
constexpr int kSelectionCountGap = 8;
constexpr int kSelectionSecondGroupGap = 12;
constexpr int kSelectionTintAlpha = 30;

} // namespace

SelectionCancelButton::SelectionCancelButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("selectionCancel"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(56, 56);
}

void SelectionCancelButton::setColor(Argb color)
{
    m_color = color;
    update();
}

void SelectionCancelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // Centres the cross whatever size the layout gives: in a 56 by 56 box the centre is (28, 28),
    // so the cross starts at (10, 10).
    const QPointF topLeft = area.center() - QPointF(kSelectionCancelIcon / 2, kSelectionCancelIcon / 2);
    painter.fillPath(toolbarSymbolIn(ToolbarSymbol::closeCross, topLeft, kSelectionCancelIcon), toQColor(m_color));
}

SelectionToolbar::SelectionToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionToolbar"));
    m_first = new QWidget(this);
    auto *first = new QHBoxLayout(m_first);
    first->setContentsMargins(0, 0, 0, 0);
    // No common spacing, because the gaps in this group differ: 8 px before the count, 16 px after
    // it.
    first->setSpacing(0);
    m_cancel = new SelectionCancelButton(m_first);
    m_count = new QLabel(m_first);
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_count->setFont(appFont(AppTextScale{}.titleLarge));
    m_selectAll = new EditorToolbarButton(ToolbarSymbol::selectAll, m_first);
    m_selectAll->setObjectName(QStringLiteral("selectionSelectAll"));
    first->addWidget(m_cancel);
    first->addSpacing(kSelectionCountGap);
    first->addWidget(m_count);
    first->addSpacing(kSelectionFirstGroupGap);
    first->addWidget(m_selectAll);

    m_second = new QWidget(this);
    auto *second = new QHBoxLayout(m_second);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(kSelectionSecondGroupGap);
    m_batchEdit = new EditorToolbarButton(ToolbarSymbol::palette, m_second);
    m_batchEdit->setObjectName(QStringLiteral("selectionBatchEdit"));
    m_delete = new EditorToolbarButton(ToolbarSymbol::bin, m_second);
    m_delete->setObjectName(QStringLiteral("selectionDelete"));
    second->addWidget(m_batchEdit);
    second->addWidget(m_delete);

    // arrange() turns this layout between horizontal and vertical; each group is a widget of its
    // own, so its controls stay in a row either way.
    m_line = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(kSelectionGroupGap);
    m_line->addWidget(m_first, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_line->addStretch(1);
    m_line->addWidget(m_second, 0, Qt::AlignLeft | Qt::AlignVCenter);

    connect(m_cancel, &QAbstractButton::clicked, this, &SelectionToolbar::cancelRequested);
    connect(m_selectAll, &QAbstractButton::clicked, this, &SelectionToolbar::selectAllToggleRequested);
    connect(m_batchEdit, &QAbstractButton::clicked, this, &SelectionToolbar::batchEditRequested);
    connect(m_delete, &QAbstractButton::clicked, this, &SelectionToolbar::deleteRequested);
    setInputs(m_in);
}

void SelectionToolbar::setInputs(const SelectionToolbarInputs &inputs)
{
    m_in = inputs;
    const AppPalette &palette = m_in.palette;
    m_cancel->setColor(m_in.foreground);
    QPalette labelPalette = m_count->palette();
    labelPalette.setColor(QPalette::WindowText, toQColor(m_in.foreground));
    m_count->setPalette(labelPalette);
    m_selectAll->setSymbol(m_in.allSelected ? ToolbarSymbol::deselect : ToolbarSymbol::selectAll);
    m_selectAll->setLook(palette, m_in.phone);
    m_batchEdit->setLook(palette, m_in.phone);
    m_delete->setLook(palette, m_in.phone, palette.error, withAlpha(palette.error, kSelectionTintAlpha));
    // Without a selected tile both have no action; they look the same.
    m_batchEdit->setEnabled(m_in.count >= 1);
    m_delete->setEnabled(m_in.count >= 1);
    // Texts come before arrange(), which measures the groups: a longer count or the other
    // select-all label can change whether one line is enough.
    retranslate();
    arrange(width());
}

void SelectionToolbar::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    m_cancel->setToolTip(texts.commonCancel());
    m_cancel->setAccessibleName(texts.commonCancel());
    const QString count = texts.editToolbarSelectedCount(m_in.count);
    if (m_count->accessibleName() != count) {
        // Read out like a live region: assistive technology hears the new name (set first, so
        // that the new text does not announce itself a second time).
        m_count->setAccessibleName(count);
    }
    // An unwrapped label lays out in the application's direction: marks keep the count on its
    // side of the words in a right-to-left scope.
    const QString rtlMark(QChar(0x200F));
    m_count->setText(layoutDirection() == Qt::RightToLeft ? rtlMark + count + rtlMark : count);
    m_selectAll->setText(m_in.allSelected ? texts.editToolbarDeselectAll() : texts.homeSelectAll());
    m_batchEdit->setText(texts.editToolbarBatchEdit());
    m_delete->setText(texts.commonDelete());
    // The new texts change the widths; this makes the layouts drop their cached size hints.
    for (QWidget *button :
         {static_cast<QWidget *>(m_selectAll), static_cast<QWidget *>(m_batchEdit), static_cast<QWidget *>(m_delete)})
        button->updateGeometry();
}

bool SelectionToolbar::wrapped() const
{
    return m_line->direction() == QBoxLayout::TopToBottom;
}

// Wraps when both groups and the gap no longer fit: with groups of 300 and 200 px the limit is 300
// + 32 + 200 = 532, so 531 wraps and 532 does not. The limit does not depend on the current state,
// so the result cannot flip back and forth at one width. A width of 0 keeps one line.
void SelectionToolbar::arrange(int width)
{
    const int oneLine = m_first->sizeHint().width() + kSelectionGroupGap + m_second->sizeHint().width();
    const bool wrap = width > 0 && width < oneLine;
    // Without this return each resize would ask the parent for a new layout, even with nothing
    // changed.
    if (wrap == wrapped())
        return;
    m_line->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_line->setSpacing(wrap ? kSelectionLineGap : kSelectionGroupGap);
    updateGeometry();
}

QSize SelectionToolbar::sizeHint() const
{
    const QSize first = m_first->sizeHint();
    const QSize second = m_second->sizeHint();
    if (wrapped())
        return {std::max(first.width(), second.width()), first.height() + kSelectionLineGap + second.height()};
    return {first.width() + kSelectionGroupGap + second.width(), std::max(first.height(), second.height())};
}

// The minimum width is that of the wider group, even while both stand on one line. With the
// one-line width as minimum, a parent layout would not make the toolbar narrow enough to wrap.
QSize SelectionToolbar::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {std::max(m_first->sizeHint().width(), m_second->sizeHint().width()), hint.height()};
}

void SelectionToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void SelectionToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The direction matters to the texts too, as the count carries its marks in right-to-left
    // only.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}

} // namespace kivoru
