/*
 * Offers catalogue words for the text being typed and reports a picked suggestion, a submitted
 * text and the end of the edit through signals. A changed text that is long enough starts a search
 * under a new generation number, and only the answer with the current number is shown. The
 * suggestion list is a child of the window, not of the field, so the field places it, follows its
 * own ancestors to keep it there, and removes it itself. One event filter serves the edit, those
 * ancestors and, during an edit, the whole application.
 */
#include "presentation/widgets/word_autocomplete_field.h"

#include "data/services/debug_log_service.h"
#include "domain/colors/category_colors.h"
#include "domain/script_detector.h"
#include "platform/owned_task.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/progress_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kListGap = 4;
constexpr int kListMaxHeight = 220;
constexpr int kListPadding = 4;
// With less height than this below the field, the list opens above it, provided there is more than
// this above.
constexpr int kRoomForList = 140;
constexpr int kRowSide = 12;
constexpr int kRowVertical = 8;
constexpr int kDot = 10;
constexpr int kSuggestionDotGap = 8;
constexpr int kSpinner = 20;
constexpr int kWordPixelSize = 16;

QFont suggestionFont()
{
    return appFont(kWordPixelSize, 400);
}

// Used both for the delegate's size hint and for the list's preferred height, so the two agree on
// how many rows fit.
int suggestionRowHeight()
{
    return QFontMetrics(suggestionFont()).height() + 2 * kRowVertical;
}

// Catalogue entries without a category name show no dot; an unknown name shows the noun's.
std::optional<WordCategory> categoryOfSuggestion(const ImageSuggestion &suggestion)
{
    if (!suggestion.wordCategory)
        return std::nullopt;
    return parseWordCategory(*suggestion.wordCategory, WordCategory::noun);
}

// One row: the category dot and the word, both in the direction of the word's script.
class SuggestionRowDelegate : public QStyledItemDelegate {
public:
    // The list is borrowed. It owns the row view, which owns this delegate, so the pointer stays
    // valid as long as the delegate lives.
    SuggestionRowDelegate(const WordSuggestionList *list, QObject *parent) : QStyledItemDelegate(parent), m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, suggestionRowHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &suggestions = m_list->suggestions();
        // The row number is an index into the list's own vector, as the items do not hold what is
        // painted; a row without an entry is skipped.
        if (index.row() < 0 || index.row() >= int(suggestions.size()))
            return;
        const ImageSuggestion &suggestion = suggestions[std::size_t(index.row())];
        const AppPalette &palette = colors(m_list);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            QColor tint = toQColor(palette.primary);
            // A highlighted row under the mouse takes the stronger tint, not the sum of both.
            tint.setAlpha(option.state & QStyle::State_Selected ? 36 : 18);
            painter->fillRect(option.rect, tint);
        }
        // The direction is taken from each word, so rows in Hebrew and in English can stand in one
        // list, each starting at its own side.
        const Qt::LayoutDirection direction = scriptDirectionOf(suggestion.word);
        const bool rtl = direction == Qt::RightToLeft;
        QRect content = option.rect.adjusted(kRowSide, kRowVertical, -kRowSide, -kRowVertical);
        if (const std::optional<WordCategory> category = categoryOfSuggestion(suggestion)) {
            // QRect::right() is the last pixel inside, hence the 1 added: content from 12 with
            // width 200 has right() 211, and the 10-pixel dot stands at 202, flush with the edge
            // at 212.
            const int x = rtl ? content.right() + 1 - kDot : content.left();
            const QRectF dot(x, content.center().y() + 0.5 - kDot / 2.0, kDot, kDot);
            painter->setPen(Qt::NoPen);
            painter->setBrush(toQColor(CategoryColors::forCategory(*category).background));
            painter->drawEllipse(dot);
            // The word gives up the dot's width and the gap, 18 pixels, on the side where the dot
            // stands.
            if (rtl)
                content.setRight(content.right() - kDot - kSuggestionDotGap);
            else
                content.setLeft(content.left() + kDot + kSuggestionDotGap);
        }
        const QFont font = suggestionFont();
        painter->setFont(font);
        painter->setPen(toQColor(palette.textPrimary));
        // Absolute: a right-to-left text option would otherwise mirror the alignment again.
        QTextOption text(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        text.setTextDirection(direction);
        text.setWrapMode(QTextOption::NoWrap);
        const QString shown = QFontMetrics(font).elidedText(suggestion.word, Qt::ElideRight, content.width());
        painter->drawText(QRectF(content), shown, text);
        painter->restore();
    }

private:
    const WordSuggestionList *m_list;
};

} // namespace

WordSuggestionList::WordSuggestionList(QWidget *window) : QWidget(window), m_rows(new QListWidget(this))
{
    setObjectName(QStringLiteral("word-suggestion-list"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kListPadding, 0, kListPadding);
    layout->addWidget(m_rows);
    m_rows->setFrameShape(QFrame::NoFrame);
    // The view must not take the focus on a click: the edit would lose it and with it the press
    // watch, and the arrow keys would no longer arrive there.
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rows->setMouseTracking(true);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view may measure one row for all of them, which holds because the delegate gives every
    // row the same height.
    m_rows->setUniformItemSizes(true);
    m_rows->setItemDelegate(new SuggestionRowDelegate(this, m_rows));
    m_rows->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    // Reports a row number, which the field looks up in its own suggestions; both vectors must
    // hold the same entries in the same order.
    connect(m_rows, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { emit picked(m_rows->row(item)); });
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
}

void WordSuggestionList::setSuggestions(const std::vector<ImageSuggestion> &suggestions)
{
    m_suggestions = suggestions;
    // The rows are kept from one answer to the next (a keystroke usually changes a few): only
    // the missing are made and the surplus dropped.
    const int count = int(m_suggestions.size());
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    while (m_rows->count() > count)
        delete m_rows->takeItem(m_rows->count() - 1);
    // An item constructed with the view as parent appends itself and belongs to the view.
    while (m_rows->count() < count)
        new QListWidgetItem(m_rows);
    for (int i = 0; i < count; ++i) {
        // The words are painted by the delegate; the item holds them for accessibility.
        m_rows->item(i)->setData(Qt::AccessibleTextRole, m_suggestions[std::size_t(i)].word);
    }
    // The old highlight would point at another word now; without one, Return submits the typed
    // text and does not pick a row.
    m_rows->setCurrentRow(-1);
    // A new suggestion can have the same word but another category, which changes no item data, so
    // the repaint is asked for explicitly.
    m_rows->viewport()->update();
    m_rows->scrollToTop();
}

// Gives -1 while no row is highlighted.
int WordSuggestionList::highlighted() const
{
    return m_rows->currentRow();
}

void WordSuggestionList::moveHighlight(int step)
{
    const int count = int(m_suggestions.size());
    if (count == 0)
        return;
    const int current = m_rows->currentRow();
    // The first step enters at the near end and later ones stop at the ends without wrapping. With
    // 5 rows, Down starts at 0 and Up at 4; Down on row 4 stays there.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(current + step, 0, count - 1);
    m_rows->setCurrentRow(next);
    m_rows->scrollToItem(m_rows->item(next));
}

int WordSuggestionList::preferredHeight() const
{
    // Three rows of 35 pixels give 3 * 35 + 8 = 113; seven would give 253 and are held at 220,
    // where the rows scroll.
    return std::min(kListMaxHeight, int(m_suggestions.size()) * suggestionRowHeight() + 2 * kListPadding);
}

void WordSuggestionList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = colors(this);
    painter.setPen(QPen(toQColor(palette.border), 1));
    painter.setBrush(toQColor(palette.surfaceRaised));
    // The half-pixel inset puts the 1-pixel border on whole pixels and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

WordAutocompleteField::WordAutocompleteField(std::shared_ptr<AacImageProvider> catalogue, Options options,
                                             QWidget *parent)
    : QWidget(parent), m_catalogue(std::move(catalogue)), m_options(std::move(options)), m_edit(new QLineEdit(this)),
      m_spinner(nullptr)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setObjectName(QStringLiteral("word-autocomplete-edit"));
    m_edit->setFont(appFont(18, 400));
    m_edit->setMinimumHeight(48);
    m_edit->setPlaceholderText(m_options.hintText);
    m_edit->installEventFilter(this);
    // Focus given to this widget goes to the edit, where the keys and the focus events are
    // watched.
    setFocusProxy(m_edit);

    // A child of the edit, so it lies over the text area and placeSpinner() works in the edit's
    // own coordinates.
    m_spinner = new ProgressRing(kSpinner, 2, toQColor(colors(this).primary), m_edit);
    m_spinner->hide();

    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        followDirection();
        // Typing into the field: a press elsewhere ends the edit, also in a window the system
        // never activated (no focus event then reaches the field).
        if (m_edit == m_edit->window()->focusWidget())
            setPressWatch(true);
        // Off while selectSuggestion() writes the chosen word, which must not start a search of
        // its own.
        if (m_listening)
            onWordChanged();
    });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        // Return on a highlighted row picks that row and emits neither committed nor submitted.
        if (m_list && m_list->highlighted() >= 0) {
            selectSuggestion(m_list->highlighted());
            return;
        }
        // The list is gone and committed is emitted before submitted goes out with the text as
        // typed, untrimmed.
        commit();
        emit submitted(m_edit->text());
    });
    // No text change has happened yet, so the first direction and margins are set here.
    followDirection();
}

// Neither the application's filter nor the list goes through this widget's children: the list
// belongs to the window and would stay on screen after the field.
WordAutocompleteField::~WordAutocompleteField()
{
    setPressWatch(false);
    removeList();
}

QString WordAutocompleteField::text() const
{
    return m_edit->text();
}

void WordAutocompleteField::setText(const QString &text)
{
    // This passes through textChanged like typing does, so a text set from outside can start a
    // search as well.
    m_edit->setText(text);
}

void WordAutocompleteField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_options.autofocus && !m_edit->hasFocus())
        m_edit->setFocus(Qt::OtherFocusReason);
    // Looked up at each showing, since the field may have been moved into another scroll area in
    // between.
    if (m_options.dismissOnScroll)
        followScrollView();
}

// Decides between searching and clearing. Spaces at the ends do not count: with a minimum length
// of 2, " a " starts no search.
void WordAutocompleteField::onWordChanged()
{
    const QString query = m_edit->text().trimmed();
    // Raised even when the text is too short to search, so that an answer still under way is
    // dropped and cannot open a list for it.
    ++m_generation;
    if (query.size() >= m_options.minQueryLength) {
        setSearching(true);
        search(query, m_generation);
        return;
    }
    m_suggestions.clear();
    removeList();
    setSearching(false);
}

void WordAutocompleteField::search(const QString &query, quint64 generation)
{
    // The coroutine takes the catalogue and the text as parameters by value, which live in its
    // frame. Captures would live in the lambda object, which is gone when this function returns
    // while the search is still waiting.
    std::shared_ptr<AacImageProvider> catalogue = m_catalogue;
    // A failed search shows no list; it is not expected, so one line in the log records it
    // (without the typed text, which is the person's own).
    auto guarded = [](std::shared_ptr<AacImageProvider> source,
                      QString text) -> QCoro::Task<std::optional<std::vector<ImageSuggestion>>> {
        try {
            QCoro::Task<std::vector<ImageSuggestion>> lookup = source->searchImages(text);
            std::vector<ImageSuggestion> found = co_await lookup;
            // An empty vector means nothing was found, while nullopt below means the search
            // failed.
            co_return found;
        } catch (const std::exception &) {
            DebugLogService::shared().log(QStringLiteral("[Catalogue] The word search failed"), std::nullopt,
                                          std::nullopt, QStringLiteral("warn"));
            co_return std::nullopt;
        }
    };
    continueWith(guarded(std::move(catalogue), query), this,
                 [this, generation](std::optional<std::vector<ImageSuggestion>> found) {
                     // Tested before the spinner is touched, because an outdated answer must not
                     // end the display of the newer search.
                     if (generation != m_generation)
                         return; // an answer to an older text
                     setSearching(false);
                     if (!found) {
                         m_suggestions.clear();
                         removeList();
                         return;
                     }
                     // The first results are kept: with a limit of 8, 12 become 8. A negative
                     // limit is raised to 0, as it would turn into a huge size in the cast.
                     if (int(found->size()) > m_options.maxSuggestions)
                         found->resize(std::size_t(std::max(0, m_options.maxSuggestions)));
                     m_suggestions = std::move(*found);
                     showAutocomplete();
                 });
}

void WordAutocompleteField::setSearching(bool searching)
{
    m_searching = searching;
    m_spinner->setVisible(searching);
    // The position is worked out on showing; while a search runs, a resize or a change of
    // direction calls placeSpinner() again.
    if (searching)
        placeSpinner();
}

void WordAutocompleteField::placeSpinner()
{
    const int y = (m_edit->height() - kSpinner) / 2;
    const int inset = 12;
    const bool rtl = m_edit->layoutDirection() == Qt::RightToLeft;
    // The spinner stands at the end of the text line: in an edit 300 wide, x is 300 - 12 - 20 =
    // 268, or 12 right to left.
    const int x = rtl ? inset : m_edit->width() - inset - kSpinner;
    m_spinner->move(x, y);
    m_spinner->raise();
}

void WordAutocompleteField::followDirection()
{
    // A text that settles no direction gives nullopt, and the edit then goes back to the direction
    // it inherits.
    const std::optional<Qt::LayoutDirection> direction = inputDirectionOf(m_edit->text());
    if (direction)
        m_edit->setLayoutDirection(*direction);
    else
        m_edit->unsetLayoutDirection();
    // Keep the spinner clear of the text at the field's end.
    const bool rtl = m_edit->layoutDirection() == Qt::RightToLeft;
    const int room = kSpinner + 8;
    // The 28 pixels are reserved at all times, not just during a search, so the text does not
    // shift when the spinner appears.
    m_edit->setTextMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
    if (m_searching)
        placeSpinner();
}

void WordAutocompleteField::showAutocomplete()
{
    QWidget *top = window();
    // The list needs a window around the field to lie in, so a field that is itself the window
    // gets none, nor does one that was hidden before the answer came. An empty answer closes an
    // open list.
    if (m_suggestions.empty() || !top || top == this || !isVisible()) {
        removeList();
        return;
    }
    // An open list takes the new rows in place: building one costs more than the search.
    if (m_list && m_list->parentWidget() == top) {
        m_list->setSuggestions(m_suggestions);
        placeList();
        m_list->raise();
        return;
    }
    removeList();
    auto *list = new WordSuggestionList(top);
    list->setSuggestions(m_suggestions);
    connect(list, &WordSuggestionList::picked, this, [this](int row) { selectSuggestion(row); });
    // Set before placeList(), which does nothing without m_list.
    m_list = list;
    placeList();
    list->show();
    list->raise();
    followAncestors(true);
}

void WordAutocompleteField::placeList()
{
    if (!m_list)
        return;
    QWidget *top = m_list->parentWidget();
    const QPoint origin = mapTo(top, QPoint(0, 0));
    const int fieldTop = origin.y();
    const int fieldBottom = origin.y() + height();
    const int spaceBelow = top->height() - fieldBottom;
    // In a window 600 high, a field from 480 to 528 has 72 pixels below and 480 above, so the list
    // goes above; at 113 high its y is 480 - 4 - 113 = 363. When neither side has the room, it
    // goes below.
    m_listAbove = spaceBelow < kRoomForList && fieldTop > kRoomForList;
    const int listHeight = m_list->preferredHeight();
    const int y = m_listAbove ? fieldTop - kListGap - listHeight : fieldBottom + kListGap;
    m_list->setGeometry(origin.x(), y, width(), listHeight);
    m_list->setLayoutDirection(layoutDirection());
}

void WordAutocompleteField::removeList()
{
    followAncestors(false);
    if (m_list) {
        WordSuggestionList *list = m_list;
        // The member is cleared first, so whatever runs during hide() already sees the field
        // without a list.
        m_list = nullptr;
        list->hide();
        // Picking a row gets here from inside the list's own signal, so the list may be deleted
        // only after that call has returned.
        list->deleteLater();
    }
}

void WordAutocompleteField::selectSuggestion(int row)
{
    if (row < 0 || row >= int(m_suggestions.size()))
        return;
    // A copy, because clearing the suggestions below would destroy the entry before it is
    // reported.
    const ImageSuggestion picked = m_suggestions[std::size_t(row)];
    // Stays off until the signal has been handled, so a slot that changes the text starts no
    // search either. The direction still follows the new word.
    m_listening = false;
    m_edit->setText(picked.word);
    m_suggestions.clear();
    removeList();
    const std::optional<WordCategory> category = categoryOfSuggestion(picked);
    emit suggestionSelected(picked, category);
    m_listening = true;
}

void WordAutocompleteField::commit()
{
    removeList();
    emit committed();
}

// The list follows the field when anything between the field and the window moves.
void WordAutocompleteField::followAncestors(bool follow)
{
    // The old filters always go first, so a field that has moved does not keep listening to its
    // former ancestors. Widgets deleted meanwhile have become null.
    for (const QPointer<QWidget> &widget : m_followed)
        if (widget)
            widget->removeEventFilter(this);
    m_followed.clear();
    if (!follow)
        return;
    QWidget *top = window();
    // Starts with the field itself and ends with the window, both included. Without the stop, the
    // walk would go on from a dialog into the window that owns it.
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_followed.emplace_back(widget);
        if (widget == top)
            break;
    }
}

void WordAutocompleteField::followScrollView()
{
    QAbstractScrollArea *nearest = nullptr;
    for (QWidget *widget = parentWidget(); widget && !nearest; widget = widget->parentWidget())
        nearest = qobject_cast<QAbstractScrollArea *>(widget);
    if (nearest == m_scrollView)
        return;
    if (m_scrollView) {
        // Drops just the connections to this field; others on the same scroll bar stay.
        m_scrollView->verticalScrollBar()->disconnect(this);
        m_scrollView->horizontalScrollBar()->disconnect(this);
    }
    m_scrollView = nearest;
    if (!nearest)
        return;
    // Scrolling closes the list and does not move it along with the field.
    connect(nearest->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { removeList(); });
    connect(nearest->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { removeList(); });
}

void WordAutocompleteField::setPressWatch(bool on)
{
    // Repeated calls are common, as each text change asks for the watch; the flag lets just the
    // real changes reach the application's filter.
    if (on == m_pressWatch)
        return;
    m_pressWatch = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Climbs the object parents. The list is tested separately because its parent is the window, so a
// climb from one of its rows never meets the field.
bool WordAutocompleteField::belongsToTapGroup(QObject *object) const
{
    for (QObject *at = object; at; at = at->parent())
        if (at == this || (m_list && at == m_list.data()))
            return true;
    return false;
}

// Serves all the filters at once. Tests on the watched object tell the edit from the ancestors and
// from other objects seen through the application.
bool WordAutocompleteField::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        // Installed on the application only while the field has the focus. The press is seen
        // first by the window, before a widget that takes the focus on a click has taken it
        // from the field (which ends the watch), then by the widget and its parents.
        if (m_pressWatch && (watched->isWidgetType() || watched->isWindowType())) {
            // One press reaches the window and then the widgets: count it once.
            auto *press = static_cast<QPointerEvent *>(event);
            const QPointF where = press->pointCount() > 0 ? press->point(0).globalPosition() : QPointF();
            // The time stamp and the global position together tell one press from the next as it
            // is delivered to several objects.
            const PressIdentity identity{press->timestamp(), where};
            if (identity == m_lastPress)
                break;
            m_lastPress = identity;
            QObject *target = watched;
            // A window object has no widget parents to climb, so the widget under the point is
            // looked up; none there counts as a press outside.
            if (watched->isWindowType())
                target = QApplication::widgetAt(where.toPoint());
            if (!target || !belongsToTapGroup(target)) {
                // The press is not consumed: a button pressed outside the field ends the edit and
                // still gets its click.
                commit();
                // Without the focus (see above) no focus loss would end the watch.
                if (!m_edit->hasFocus())
                    setPressWatch(false);
            }
        }
        break;
    case QEvent::FocusIn:
        if (watched == m_edit)
            setPressWatch(true);
        break;
    case QEvent::FocusOut:
        if (watched == m_edit)
            setPressWatch(false);
        break;
    case QEvent::KeyPress:
        // With a list open these keys belong to it and go no further, so Escape closes the list
        // but not a dialog around the field. Without one they reach the edit as usual.
        if (watched == m_edit && m_list) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                m_list->moveHighlight(key == Qt::Key_Down ? 1 : -1);
                return true;
            }
            if (key == Qt::Key_Escape) {
                removeList();
                return true;
            }
        }
        break;
    case QEvent::Resize:
        if (watched == m_edit && m_searching)
            placeSpinner();
        // The list depends on the field and its ancestors, not on the edit inside. While the
        // application is watched the list's own resize arrives here too; placeList() then sets the
        // geometry it already has, so this does not repeat.
        if (m_list && watched != m_edit)
            placeList();
        break;
    case QEvent::Move:
        if (m_list && watched != m_edit)
            placeList();
        break;
    case QEvent::LayoutDirectionChange:
        // The spinner's side depends on the direction, so it changes ends while a search runs.
        if (watched == m_edit && m_searching)
            placeSpinner();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
