/*
 * Provides a chooser with tickable rows, a select-all button and a confirm button, whose texts,
 * icons and rows come from a subclass. The subclass calls showLoading, showFailed or showListed,
 * and each rebuilds the whole body for the new state. m_listed, m_rows and the subclass's own
 * items share one index, while m_selected holds ids in ticking order and stays within m_listed.
 * Rows never decide their tick: they ask through toggleRequested, and refreshSelection sets the
 * boxes from m_selected. openSelectionSheet shows a sheet and waits for its answer.
 */
#include "presentation/home/selection_sheet.h"

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/progress_ring.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// The lines of `text` laid out `width` wide in `font`, at most `maxLines`; the last one shown
// ends in an ellipsis when the text goes on beyond it.
QStringList selectionTitleLines(const QString &text, const QFont &font, double width, int maxLines,
                                Qt::LayoutDirection direction)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    // Breaks between words where it can and inside a word where it must, so a long address without
    // spaces still fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2, the first pass stores a whole line and the second finds 1 + 1 == 2 and
        // elides everything that is left. A rest that fits comes back from elidedText unchanged,
        // so short texts get no ellipsis.
        if (lines.size() + 1 == maxLines) {
            // The last line that may show takes the rest of the text, elided.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The space at which a line broke belongs to that line; left in, it would shift text that
        // is aligned to that side.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The row list: as tall as its rows, so that the sheet shrinks to a short list and scrolls a
// long one within the height it is given.
class SelectionRowsScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        // Asks for the full height of the rows plus the frame on both sides; the default hint of a
        // scroll area would not follow a long list.
        const QSize inner = content->sizeHint();
        return {inner.width() + 2 * frameWidth(), inner.height() + 2 * frameWidth()};
    }
    // Lets the layout press the list down to 56, from where the rows scroll.
    QSize minimumSizeHint() const override { return {0, 56}; }
};

} // namespace

// The title of a row, drawn line by line so that it can stop after a few lines with an ellipsis.
class SelectionSheetRow::TitleView : public QWidget {
public:
    TitleView(int maxLines, std::optional<Qt::LayoutDirection> direction, QWidget *parent)
        : QWidget(parent), m_maxLines(std::max(1, maxLines)), m_direction(direction)
    {
        // Takes the free width of the row, which pushes a trailing widget to the far edge.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        AppStyle::setTextStyle(this, {16, 500, colors(this).textPrimary});
    }

    void setText(const QString &text)
    {
        m_text = text;
        updateGeometry();
        update();
    }
    Qt::LayoutDirection direction() const
    {
        // A direction set by the caller wins; otherwise the text's own script decides, independent
        // of the interface language.
        if (m_direction)
            return *m_direction;
        return m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }
    QStringList lines() const { return selectionTitleLines(m_text, font(), width(), m_maxLines, direction()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // At least one line, so an empty title keeps the height of a row. Rounded up: two lines of
        // 18.4 give 36.8 and so 37, which cuts nothing off.
        const qsizetype count =
            std::max<qsizetype>(1, selectionTitleLines(m_text, font(), width, m_maxLines, direction()).size());
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(count)));
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // One line, at most 320 wide, so a long title does not widen the sheet; it wraps through
        // heightForWidth instead.
        return {int(std::ceil(std::min(metrics.horizontalAdvance(m_text), 320.0))),
                int(std::ceil(metrics.lineSpacing()))};
    }
    QSize minimumSizeHint() const override { return {40, int(std::ceil(QFontMetricsF(font()).lineSpacing()))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const Qt::LayoutDirection dir = direction();
        // Absolute: a right-to-left text would otherwise swap the sides once more.
        QTextOption option((dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                           Qt::AlignVCenter);
        option.setTextDirection(dir);
        option.setWrapMode(QTextOption::NoWrap);
        const QStringList shown = lines();
        const double lineHeight = QFontMetricsF(font()).lineSpacing();
        // Centres the block of lines: two lines of 20 in a height of 60 start at 10.
        const double top = (height() - lineHeight * double(shown.size())) / 2;
        for (qsizetype i = 0; i < shown.size(); ++i)
            painter.drawText(QRectF(0, top + lineHeight * double(i), width(), lineHeight), shown[i], option);
    }

private:
    int m_maxLines;
    std::optional<Qt::LayoutDirection> m_direction;
    QString m_text;
};

SelectionSheetRow::SelectionSheetRow(Content content, QWidget *parent) : QWidget(parent), m_title(content.title)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(content.title);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(12);
    m_box = new QCheckBox(this);
    // The box shows the state; the row decides it, so that a press on the box and one on the row
    // do the same.
    m_box->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_box, 0, Qt::AlignVCenter);
    if (content.leading) {
        // The row becomes the parent and so the owner of the widgets passed in its content.
        content.leading->setParent(this);
        layout->addWidget(content.leading, 0, Qt::AlignVCenter);
    }
    m_titleView = new TitleView(content.maxLines, content.titleDirection, this);
    m_titleView->setText(content.title);
    layout->addWidget(m_titleView, 1);
    if (content.trailing) {
        content.trailing->setParent(this);
        layout->addWidget(content.trailing, 0, Qt::AlignVCenter);
    }
    // clicked comes from the user's mouse or keyboard and not from setChecked, so putting the tick
    // back here does not call this again.
    connect(m_box, &QCheckBox::clicked, this, [this](bool ticked) {
        // Put back until the sheet's selection says otherwise.
        m_box->setChecked(!ticked);
        emit toggleRequested();
    });
}

void SelectionSheetRow::setTitle(const QString &title)
{
    m_title = title;
    setAccessibleName(title);
    m_titleView->setText(title);
}

QStringList SelectionSheetRow::shownTitleLines() const
{
    return m_titleView->lines();
}

void SelectionSheetRow::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes back to the row.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SelectionSheetRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a release inside the row counts, so a press can be abandoned by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

SelectionSheet::SelectionSheet(QWidget *parent) : QWidget(parent)
{
    // Only the outer layout is made here. The body needs the subclass's virtual methods, which
    // cannot be reached from this constructor, so it first appears with one of the show calls.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void SelectionSheet::toggle(const QString &id)
{
    // An id outside the list is ignored, which keeps the selection a part of the list.
    if (!m_listed.contains(id))
        return;
    // removeOne tells whether the id was ticked; if not, it is added at the end, in ticking order.
    if (!m_selected.removeOne(id))
        m_selected << id;
    refreshSelection();
}

void SelectionSheet::toggleAll()
{
    // Comparing sizes is enough because ticked ids are always listed ones. With 2 of 3 ticked this
    // ticks all three; with 3 of 3 it clears them.
    if (m_selected.size() == m_listed.size())
        m_selected.clear();
    else
        m_selected = m_listed;
    refreshSelection();
}

void SelectionSheet::showLoading()
{
    // m_listed stays as it is, so rebuild drops no ticks while a list is being fetched again.
    m_state = State::loading;
    rebuild();
}

void SelectionSheet::showFailed()
{
    m_state = State::failed;
    // With nothing listed, rebuild drops every tick, so a failed list leaves no selection behind.
    m_listed.clear();
    rebuild();
}

void SelectionSheet::showListed(const QStringList &ids)
{
    m_listed = ids;
    m_state = ids.isEmpty() ? State::empty : State::choosing;
    rebuild();
}

void SelectionSheet::rebuild()
{
    // Ticks of items no longer listed go; the others keep their order.
    const qsizetype before = m_selected.size();
    m_selected.removeIf([this](const QString &id) { return !m_listed.contains(id); });
    // Gone at once, so that nothing finds the old rows and buttons (a rebuild never runs from
    // one of their own signals).
    delete m_body;
    // The widgets went with the old body. These pointers must be emptied with it, because
    // retranslate and refreshSelection tell by them what the current state shows.
    m_rows.clear();
    m_message = nullptr;
    m_title = nullptr;
    m_selectAll = nullptr;
    m_confirm = nullptr;
    m_body = new QWidget(this);
    m_layout->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    switch (m_state) {
    case State::loading:
        column->addWidget(new ProgressRing(44, 3, toQColor(colors(this).primary), m_body), 0, Qt::AlignCenter);
        break;
    case State::failed:
    case State::empty:
        buildMessage(column);
        break;
    case State::choosing:
        buildChooser(column);
        break;
    }
    if (m_selected.size() != before)
        emit selectionChanged();
}

void SelectionSheet::buildMessage(QVBoxLayout *column)
{
    const AppPalette &palette = colors(this);
    // Equal stretches above and below keep the icon and the message in the middle of the sheet.
    column->addStretch(1);
    auto *icon = new QLabel(m_body);
    icon->setObjectName(QStringLiteral("selection-sheet-message-icon"));
    icon->setPixmap(messageIcon(toQColor(palette.textMuted)).pixmap(64, 64));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_message = new QLabel(m_body);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    AppStyle::setTextStyle(m_message, {16, 400, palette.textMuted});
    column->addWidget(m_message);
    column->addStretch(1);
    // Sets the message, which depends on the state and the language.
    retranslate();
}

void SelectionSheet::buildChooser(QVBoxLayout *column)
{
    const AppPalette &palette = colors(this);
    auto *handle = new QWidget(m_body);
    handle->setObjectName(QStringLiteral("selection-sheet-handle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(toQColor(palette.border).name()));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *heading = new QHBoxLayout;
    m_title = new QLabel(m_body);
    m_title->setWordWrap(true);
    AppStyle::setTextStyle(m_title, {20, 600, palette.textPrimary});
    heading->addWidget(m_title, 1);
    m_selectAll = new QPushButton(m_body);
    m_selectAll->setObjectName(QStringLiteral("selection-sheet-select-all"));
    AppStyle::setButtonVariant(m_selectAll, ButtonVariant::text);
    heading->addWidget(m_selectAll);
    column->addLayout(heading);

    auto *scroll = new SelectionRowsScroll(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the visible area, which makes long titles wrap; the horizontal
    // bar can therefore stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < int(m_listed.size()); ++i) {
        SelectionSheetRow *row = makeRow(i, list);
        rows->addWidget(row);
        m_rows.push_back(row);
        // The id is captured by value, so the row keeps its own id whatever happens to m_listed.
        connect(row, &SelectionSheetRow::toggleRequested, this, [this, id = m_listed[i]] { toggle(id); });
    }
    // Takes up spare height below a short list, so the rows keep their own height at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_confirm = new QPushButton(m_body);
    m_confirm->setObjectName(QStringLiteral("selection-sheet-confirm"));
    AppStyle::setButtonVariant(m_confirm, ButtonVariant::filled);
    m_confirm->setIcon(confirmIcon(toQColor(palette.onPrimary)));
    m_confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_confirm);

    connect(m_selectAll, &QPushButton::clicked, this, &SelectionSheet::toggleAll);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The button is disabled without ticks; this keeps the promise to handOut in any case.
        if (m_selected.isEmpty())
            return;
        // The subclass hands out its items before confirmed is sent, since that signal finishes
        // the barrier in openSelectionSheet.
        handOut();
        emit confirmed();
    });
    // Fills in the texts and ticks that were left open above, so building and a language change
    // share one path.
    retranslate();
}

void SelectionSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Made before it is placed, or placed in another language: its texts follow its scope. Only
    // the texts change here: a language change reaches every child in turn, which must stay.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void SelectionSheet::retranslate()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    // A widget the current state does not show is null and is passed over, so this can run in
    // every state, also before the first body exists.
    if (m_message)
        m_message->setText(m_state == State::failed ? failedText(texts) : emptyText(texts));
    if (m_title)
        m_title->setText(titleText(texts));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        retranslateRow(int(i), m_rows[i], texts);
    refreshSelection();
}

void SelectionSheet::refreshSelection()
{
    // Row i belongs to m_listed[i]. setChecked does not raise clicked, so updating the boxes sends
    // no new toggle request.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->checkBox()->setChecked(m_selected.contains(m_listed[qsizetype(i)]));
    // Both buttons are made together in buildChooser, so this one test covers m_selectAll too.
    if (m_confirm) {
        const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
        const int count = int(m_selected.size());
        // A closing right-to-left mark keeps the count after the word in Hebrew and Arabic, where
        // the button's painter would otherwise lay the text out left to right.
        const QString rtlMark = texts.localeName() == u"en" ? QString() : QStringLiteral("\u200F");
        m_confirm->setText(confirmText(texts, count) + rtlMark);
        m_confirm->setEnabled(count > 0);
        m_selectAll->setText(count == int(m_listed.size()) ? texts.homeDeselectAll() : texts.homeSelectAll());
    }
    // Also sent after a rebuild or a language change, so a receiver should read the selection
    // afresh and not assume that a tick was flipped.
    emit selectionChanged();
}

QCoro::Task<bool> openSelectionSheet(QWidget *context, SelectionSheet *sheet)
{
    if (!context) {
        // The sheet is handed over by the caller, so without a place to show it, it is deleted
        // here and the answer is no.
        delete sheet;
        co_return false;
    }
    QPointer<DialogBarrier> barrier = DialogBarrier::openSheet(context, sheet);
    // The barrier is the context of the connection, so it ends with the barrier.
    QObject::connect(sheet, &SelectionSheet::confirmed, barrier, [barrier] {
        if (barrier)
            barrier->finish(true);
    });
    const QVariant answer = co_await barrier->result();
    // Confirming finishes with true, which is a valid value; an answer without a value counts as
    // not confirmed.
    co_return answer.isValid();
}

} // namespace kivoru
