/*
 * Lets the user pick the board a tile leads to, or make a new one, in a modal dialog. Search edits
 * and provider changes all end in refreshList, which reads the data afresh, filters it into titled
 * sections or one flat workspace list, and hands the rows to a self-painted list widget. That
 * widget does its own layout, drawing and hit testing and reports clicks to the dialog. The dialog
 * holds the choice and two switches and emits them together as one selection. Picking a board also
 * emits finished, which closes the barrier that show is waiting on.
 */
#include "presentation/tile_edit/board_picker_dialog.h"

#include "core/theme/argb.h"
#include "core/unhandled_error.h"
#include "core/uuid.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/script_detector.h"
#include "platform/owned_task.h"
#include "presentation/board_create/board_create_state.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/home/remote_controller_label_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_controls.h"
#include "presentation/widgets/line_edit_direction.h"
#include "presentation/widgets/progress_ring.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/toggle_switch.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

// The same inset is passed to the barrier in show and subtracted in the list's size hint and the
// dialog's maximum height, so these places depend on one another.
constexpr int kPickerInset = 20;
constexpr int kSwatchSize = 40;
constexpr int kRowPadding = 12;

// Drops null entries, folders and the board being edited, so a tile is not offered its own board
// as a target. Both list builders go through this check, which is why later code can read a listed
// board without testing for null.
bool listedBoard(const BoardEntityPtr &board, const QString &editedBoardId)
{
    return board && !board->isFolder && board->id != editedBoardId;
}

} // namespace

QString boardPickerQuery(const QString &searchText)
{
    // The dialog and the sectioned list both measure this trimmed text against the two-character
    // minimum, so they agree on when a search is on.
    return searchText.trimmed().toLower();
}

// Builds the sections in a fixed order: the user's boards, received boards by sender, then pack,
// special and template boards. The same filter runs on all of them, and a section it leaves empty
// is dropped together with its title.
std::vector<BoardPickerSection> _buildSectionedList(const AppLocalizations &texts, const BoardPickerLists &lists,
                                                    const QString &editedBoardId, const QString &searchText)
{
    const QString query = boardPickerQuery(searchText);
    // Fewer than two characters after trimming filter nothing: " a " becomes "a", and the full
    // list stays.
    const bool searching = query.size() >= 2;
    const auto filtered = [&](const PickerBoards &boards) {
        PickerBoards listed;
        for (const BoardEntityPtr &board : boards) {
            if (!listedBoard(board, editedBoardId))
                continue;
            // A board stays if its name contains the query or its id is among the search results,
            // so a board can be listed although its name does not match. Both sides of the name
            // test are lower case.
            if (searching && !board->name.toLower().contains(query) && !lists.searchMatches.contains(board->id))
                continue;
            listed.push_back(board);
        }
        return listed;
    };
    std::vector<BoardPickerSection> sections;
    const auto add = [&](QString title, const PickerBoards &boards) {
        PickerBoards listed = filtered(boards);
        if (!listed.empty())
            sections.push_back({std::move(title), std::move(listed)});
    };
    add(texts.homeMyBoards(), lists.userBoards);

    // The sort key next to a pointer into lists.received. The pointer holds because lists is a
    // const reference that outlives this call.
    struct Controller {
        QString key;
        const ControllerBoards *boards;
    };
    std::vector<Controller> controllers;
    for (const ControllerBoards &entry : lists.received) {
        const auto email = lists.controllerEmails.find(entry.controllerUserId);
        // An entry with an empty email counts as unknown, the same as no entry.
        const bool known = email != lists.controllerEmails.end() && !email->second.isEmpty();
        // The key is the lower-cased email, or the user id when no email is known. The label is
        // not part of it, so a section titled by its label still stands where its email sorts.
        controllers.push_back({known ? email->second.toLower() : entry.controllerUserId, &entry});
    }
    // Code unit by code unit, as QString's own order compares.
    std::stable_sort(controllers.begin(), controllers.end(),
                     [](const Controller &a, const Controller &b) { return a.key < b.key; });
    for (const Controller &controller : controllers) {
        const QString &id = controller.boards->controllerUserId;
        QString title;
        const auto label = lists.controllerLabels.find(id);
        const auto email = lists.controllerEmails.find(id);
        // The title is the label if there is one, else the part of the email before the at sign,
        // else a general heading. An email without that sign is used whole, because left() with -1
        // returns the entire string.
        if (label != lists.controllerLabels.end() && !label->second.isEmpty())
            title = label->second;
        else if (email != lists.controllerEmails.end() && !email->second.isEmpty())
            title = texts.homeReceivedBoardsFrom(email->second.left(email->second.indexOf(u'@')));
        else
            title = texts.homeReceivedBoards();
        add(title, controller.boards->boards);
    }
    add(texts.homePackBoards(), lists.packBoards);
    add(texts.homeSpecialBoards(), lists.specialBoards);
    add(texts.homeTemplateBoards(), lists.templateBoards);
    return sections;
}

// Lists one workspace's boards without sections. A search keeps the order the boards came in;
// without one, ordinary boards come before templates and the current choice is moved to the top.
PickerBoards workspaceBoardList(const PickerBoards &boards, const QString &editedBoardId, const QString &searchText,
                                const std::optional<QString> &selectedBoardId)
{
    const bool searching = searchText.size() >= 2;
    const QString query = boardPickerQuery(searchText);
    PickerBoards listed;
    for (const BoardEntityPtr &board : boards)
        if (listedBoard(board, editedBoardId) && (!searching || board->name.toLower().contains(query)))
            listed.push_back(board);
    if (searching)
        return listed;
    // The stable form keeps the given order inside both groups. It has to run before the selected
    // board is moved, or a selected template would be pushed back down behind the ordinary boards.
    std::stable_partition(listed.begin(), listed.end(), [](const BoardEntityPtr &board) { return !board->isTemplate; });
    if (selectedBoardId) {
        const auto selected = std::find_if(listed.begin(), listed.end(),
                                           [&](const BoardEntityPtr &board) { return board->id == *selectedBoardId; });
        // Moves the one board to the front and shifts those before it down by one: A, B, C, D with
        // C selected becomes C, A, B, D. If the selected board is not in the list, the order stays
        // as it is.
        if (selected != listed.end())
            std::rotate(listed.begin(), selected, selected + 1);
    }
    return listed;
}

// Makes a new board that resembles the edited one, so that moving between them keeps the same
// grid, background, reading line and tile shape. A null edited board is allowed and gives a grid
// of 5 columns by 4 rows with the other fallbacks below.
BoardEntity newTargetBoard(const BoardEntityPtr &edited, const QString &name, const QString &id, const DateTime &now)
{
    BoardEntity board{.id = id, .name = name};
    board.gridColumns = edited ? edited->gridColumns : 5;
    board.gridRows = edited ? edited->gridRows : 4;
    board.backgroundColor = edited ? edited->backgroundColor : QString();
    board.keepBackgroundOnNavigation = false;
    board.showReadingLine = edited ? edited->showReadingLine : true;
    board.readingLinePosition = edited ? edited->readingLinePosition : ReadingLinePosition::top;
    board.readingLineDisplayMode = edited ? edited->readingLineDisplayMode : ReadingLineDisplayMode::pictureAndWord;
    board.defaultTileShape = edited ? edited->defaultTileShape : TileShape::rounded;
    // The scales and the display mode start from fixed values even when the edited board has its
    // own.
    board.defaultTextScale = 1.0;
    board.defaultImageScale = 1.0;
    board.tileDisplayMode = TileDisplayMode::pictureAndWord;
    board.visibleColumns = 0;
    board.corePackColumns = edited ? edited->corePackColumns : 1;
    board.dynamicRowEnabled = false;
    board.creationMethod = QStringLiteral("scratch");
    board.isTemplate = false;
    board.isLocked = false;
    board.isFolder = false;
    board.sortOrder = 0;
    board.syncMode = BoardSyncMode::synced;
    // Both times come from the one value passed in, so a new board starts with equal creation and
    // update times.
    board.createdAt = now;
    board.updatedAt = now;
    return board;
}

// --- The painted list --------------------------------------------------------------------------

BoardPickerList::BoardPickerList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("board-picker-list"));
    // The height is fixed by setItems from the rows, so the scroll area may change the list's
    // width but does not squeeze its rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The one source of row heights: setItems sums them into row positions and itemRect uses them for
// drawing. A height that changed between the two calls would make rows overlap or leave gaps.
int BoardPickerList::itemHeight(const BoardPickerItem &item) const
{
    switch (item.kind) {
    case BoardPickerItem::Kind::sectionTitle:
        return kTitleHeight;
    case BoardPickerItem::Kind::board:
        return kBoardRowHeight;
    case BoardPickerItem::Kind::noBoards:
    case BoardPickerItem::Kind::message:
        return 56;
    case BoardPickerItem::Kind::divider:
        return 17;
    case BoardPickerItem::Kind::createBoard:
        break;
    }
    // Reached by createBoard, and by any kind the switch does not name.
    return kCreateRowHeight;
}

// Replaces all rows and lays them out anew. m_tops holds the sum of the heights before each row: a
// notice of 56, a divider of 17 and the create row get the tops 0, 56 and 73. The tops therefore
// rise strictly, which itemAt needs for its search.
void BoardPickerList::setItems(std::vector<BoardPickerItem> items, std::optional<QString> selectedBoardId)
{
    m_items = std::move(items);
    m_selected = std::move(selectedBoardId);
    m_tops.clear();
    m_height = 0;
    for (const BoardPickerItem &item : m_items) {
        m_tops.push_back(m_height);
        m_height += itemHeight(item);
    }
    // A press held while the rows are replaced is dropped, since its index might now belong to
    // another row and the release would pick the wrong board.
    m_pressed = -1;
    setFixedHeight(m_height);
    update();
}

QRect BoardPickerList::itemRect(int index) const
{
    // An index outside the list gives a null rectangle, which intersects nothing.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return {};
    return {0, m_tops[static_cast<std::size_t>(index)], width(), itemHeight(m_items[static_cast<std::size_t>(index)])};
}

QStringList BoardPickerList::boardNames() const
{
    // The kind is tested before the board is read, because rows of the other kinds carry a null
    // board.
    QStringList names;
    for (const BoardPickerItem &item : m_items)
        if (item.kind == BoardPickerItem::Kind::board)
            names.append(item.board->name);
    return names;
}

QStringList BoardPickerList::sectionTitles() const
{
    QStringList titles;
    for (const BoardPickerItem &item : m_items)
        if (item.kind == BoardPickerItem::Kind::sectionTitle)
            titles.append(item.text);
    return titles;
}

QSize BoardPickerList::sizeHint() const
{
    // The dialog's greatest width less the inset on both sides, with the full height of all rows;
    // the scroll area shows a part of it.
    return {BoardPickerDialog::kMaxWidth - 2 * kPickerInset, m_height};
}

QSize BoardPickerList::minimumSizeHint() const
{
    return {200, m_height};
}

// Finds the row at a height by binary search: the first top greater than y belongs to the row
// after the wanted one. With the tops 0, 56 and 73, y = 60 finds the third top and gives index 1,
// and so does y = 56, since a row owns its first pixel. Above the first row, below the last or in
// an empty list the result is -1.
int BoardPickerList::itemAt(int y) const
{
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    if (after == m_tops.begin() || y >= m_height)
        return -1;
    return static_cast<int>(after - m_tops.begin()) - 1;
}

void BoardPickerList::mousePressEvent(QMouseEvent *event)
{
    // Rows of any kind take the press and its tint; which of them react is decided on release.
    m_pressed = itemAt(event->position().toPoint().y());
    update();
}

void BoardPickerList::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before any test, so the tint also goes away when the release is not a tap.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    // A tap needs the press and the release on the same row, so sliding to another row cancels it.
    // The negative case is tested first because two misses would both be -1 and look equal.
    if (pressed < 0 || itemAt(event->position().toPoint().y()) != pressed)
        return;
    // Titles, notices and the divider match neither branch and send no signal.
    const BoardPickerItem &item = m_items[static_cast<std::size_t>(pressed)];
    if (item.kind == BoardPickerItem::Kind::board)
        emit boardClicked(item.board);
    else if (item.kind == BoardPickerItem::Kind::createBoard)
        emit createClicked();
}

namespace {

// Text in its own reading direction, laid at the start edge of the list's direction. A
// right-to-left painter mirrors plain left and right, so the alignment is absolute.
void drawRowText(QPainter &painter, const QRectF &box, const QString &text, bool rtl)
{
    QTextOption option(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    // Board names may be in another script than the interface, so the text decides its own
    // direction while the alignment follows the list. Empty text takes the list's direction.
    option.setTextDirection(scriptDirectionOf(text) == Qt::RightToLeft || (text.isEmpty() && rtl) ? Qt::RightToLeft
                                                                                                  : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    // With wrapping off, a long name would run on past the box towards the mark, so it is
    // shortened to the width first. The measure uses the painter's font, which therefore has to be
    // set before this call.
    const QString shown = QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, static_cast<int>(box.width()));
    painter.drawText(box, shown, option);
}

} // namespace

// Draws one board row as a swatch at the start edge, a mark at the end edge and two lines of words
// between them. Painter coordinates do not flip with the layout direction, so each of the three
// positions is worked out separately for right-to-left.
void BoardPickerList::paintBoard(QPainter &painter, const QRect &row, const BoardEntity &board) const
{
    const AppPalette &palette = colors(this);
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool selected = m_selected && *m_selected == board.id;
    // Two pixels are left free above and below, which puts four between the cards of neighbouring
    // rows.
    const QRectF box = QRectF(row).adjusted(0, 2, 0, -2);
    if (selected) {
        painter.setPen(QPen(toQColor(palette.primary), 1.5));
        painter.setBrush(toQColor(withAlpha(palette.primary, 26)));
        // The pen is 1.5 wide and centred on the edge, so it reaches 0.75 outward; the inset of 1
        // keeps the outline within the box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 12, 12);
    }
    const double swatchX = rtl ? box.right() - kRowPadding - kSwatchSize : box.left() + kRowPadding;
    const QRectF swatch(swatchX, box.center().y() - kSwatchSize / 2.0, kSwatchSize, kSwatchSize);
    // A board without a colour gets the divider colour, so its swatch still stands out as a filled
    // square.
    const Argb background =
        board.backgroundColor.isEmpty() ? palette.divider : colorFromHex(board.backgroundColor, palette.divider);
    painter.setPen(QPen(toQColor(palette.border), 1));
    painter.setBrush(toQColor(background));
    painter.drawRoundedRect(swatch, 8, 8);
    // Nine pixels off each side of the 40 pixel swatch leave 22, the size the icon is asked for.
    homeToolIcon(QStringLiteral("dashboard"), toQColor(palette.textSecondary), 22)
        .paint(&painter, swatch.adjusted(9, 9, -9, -9).toRect());

    const double trailing = 24;
    const QRectF mark(rtl ? box.left() + kRowPadding : box.right() - kRowPadding - trailing,
                      box.center().y() - trailing / 2, trailing, trailing);
    // The selected board has a check mark; the others have a chevron that points to the end edge,
    // so it turns round in right-to-left.
    const QString markIcon = selected ? QStringLiteral("check_circle")
                                      : (rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"));
    homeToolIcon(markIcon, toQColor(selected ? palette.primary : palette.textMuted), 24).paint(&painter, mark.toRect());

    // The words start after 12 + 40 + 12 = 64 pixels and stop 12 + 24 + 8 = 44 before the other
    // edge, so a row 400 wide leaves them 292. In right-to-left the two margins change sides.
    const double textStart = kRowPadding + kSwatchSize + 12;
    const double textEnd = kRowPadding + trailing + 8;
    const QRectF words =
        rtl ? QRectF(box.left() + textEnd, box.top(), box.width() - textStart - textEnd, box.height())
            : QRectF(box.left() + textStart, box.top(), box.width() - textStart - textEnd, box.height());
    painter.setPen(toQColor(selected ? palette.primary : palette.textPrimary));
    painter.setFont(appFont(16, selected ? 600 : 500));
    // The name takes the 24 pixels from 10 to 34 and the kind of board the 20 below it, so the two
    // lines meet without overlapping.
    drawRowText(painter, QRectF(words.left(), words.top() + 10, words.width(), 24), board.name, rtl);
    painter.setPen(toQColor(palette.textSecondary));
    painter.setFont(appFont(13, 400));
    const QString kind = board.isTemplate ? texts.tileEditTemplateBoardKind() : texts.tileEditBoardKind();
    drawRowText(painter, QRectF(words.left(), words.top() + 34, words.width(), 20), kind, rtl);
}

// Walks all rows but draws just those that touch the area to be repainted, so scrolling a long
// list does not draw the hidden rows again.
void BoardPickerList::paintEvent(QPaintEvent *event)
{
    const AppPalette &palette = colors(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const QRect row = itemRect(static_cast<int>(i));
        if (!row.intersects(dirty))
            continue;
        const BoardPickerItem &item = m_items[i];
        // Filled before the row's own content, so that the tint lies beneath the text and icons.
        if (static_cast<int>(i) == m_pressed)
            painter.fillRect(row, toQColor(withAlpha(palette.primary, 20)));
        switch (item.kind) {
        case BoardPickerItem::Kind::sectionTitle:
            painter.setPen(toQColor(palette.textSecondary));
            painter.setFont(appFont(14, 700));
            drawRowText(painter, QRectF(row).adjusted(4, 12, -4, 0), item.text, rtl);
            break;
        case BoardPickerItem::Kind::board:
            paintBoard(painter, row, *item.board);
            break;
        case BoardPickerItem::Kind::noBoards:
        case BoardPickerItem::Kind::message: {
            painter.setPen(
                toQColor(item.kind == BoardPickerItem::Kind::message ? palette.error : palette.textSecondary));
            painter.setFont(appFont(15, 400));
            QTextOption centred(Qt::AlignCenter);
            // Even centred text needs its base direction, which decides where punctuation and
            // words of another script end up.
            centred.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            painter.drawText(QRectF(row), item.text, centred);
            break;
        }
        case BoardPickerItem::Kind::divider:
            // A line one pixel high in the middle of the 17 pixel row, with 8 pixels free on
            // either side.
            painter.fillRect(QRect(row.left(), row.center().y(), row.width(), 1), toQColor(palette.divider));
            break;
        case BoardPickerItem::Kind::createBoard: {
            const QRectF icon(rtl ? row.right() - kRowPadding - 28 : row.left() + kRowPadding, row.center().y() - 14,
                              28, 28);
            homeToolIcon(QStringLiteral("add_circle"), toQColor(palette.primary), 28).paint(&painter, icon.toRect());
            painter.setPen(toQColor(palette.primary));
            painter.setFont(appFont(16, 600));
            // The 40 is the 28 pixel icon and a gap of 12. It is taken off the side the icon is
            // on.
            const QRectF words = QRectF(row).adjusted(rtl ? kRowPadding : kRowPadding + 40, 0,
                                                      rtl ? -(kRowPadding + 40) : -kRowPadding, 0);
            drawRowText(painter, words, item.text, rtl);
            break;
        }
        }
    }
}

// --- The dialog --------------------------------------------------------------------------------

BoardPickerDialog::BoardPickerDialog(ProviderContainer &container, BoardPickerInputs inputs, QWidget *parent)
    : QWidget(parent), m_container(container), m_inputs(std::move(inputs)), m_selectedId(m_inputs.selectedBoardId),
      m_speakOnNavigate(m_inputs.showNavigationOptions && m_inputs.speakOnNavigate),
      m_returnAfterTap(m_inputs.showNavigationOptions && m_inputs.returnAfterTap)
{
    setObjectName(QStringLiteral("board-picker"));
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const AppPalette &palette = colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    buildHeader(column);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("board-picker-search"));
    m_search->setPlaceholderText(texts.homeSearchBoardsHint());
    m_search->setClearButtonEnabled(true);
    m_search->addAction(homeToolIcon(QStringLiteral("search"), toQColor(palette.textSecondary), 20),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    keepTextAlignedToItsDirection(m_search);
    // The watch is set up first, so that the results refreshList reads are already being listened
    // to and a later answer brings another refresh.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        listenToSearch();
        refreshList();
    });
    column->addWidget(m_search);

    // Without these options both flags start false whatever the inputs say, and no switch exists
    // to change them, so every selection sent carries false for both.
    if (m_inputs.showNavigationOptions) {
        column->addWidget(
            optionRow(QStringLiteral("volume_up"), texts.tileEditSpeakOnNavigate(), m_speakOnNavigate, &m_speak));
        column->addWidget(
            optionRow(QStringLiteral("keyboard_return"), texts.tileEditReturnAfterTap(), m_returnAfterTap, &m_return));
        // Connected after optionRow has set the starting state, so opening the dialog does not
        // report a change.
        connect(m_speak, &QAbstractButton::toggled, this, [this](bool on) {
            m_speakOnNavigate = on;
            _emitChange();
        });
        connect(m_return, &QAbstractButton::toggled, this, [this](bool on) {
            m_returnAfterTap = on;
            _emitChange();
        });
    }

    // The ring and the error line start hidden. refreshList shows them for a workspace, whose
    // boards all come from one provider.
    m_progress = new ProgressRing(32, 3, toQColor(palette.primary), this);
    m_progress->hide();
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("board-picker-error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(toQColor(palette.error).name()));
    m_error->hide();
    column->addWidget(m_error);

    // Created without a parent; setWidget below makes the scroll area its owner.
    m_list = new BoardPickerList;
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    // The list stands on the dialog's own surface.
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns this property on for the widget it is given, so it has to be switched off
    // after that call.
    m_list->setAutoFillBackground(false);
    m_scroll->setMinimumHeight(240);
    column->addWidget(m_scroll, 1);
    // The barrier adds the inset around the content, so it is subtracted here for top and bottom.
    setMaximumHeight(kMaxHeight - 2 * kPickerInset);
    connect(m_list, &BoardPickerList::boardClicked, this,
            [this](const BoardEntityPtr &board) { _selectBoard(board->id, board->name); });
    connect(m_list, &BoardPickerList::createClicked, this, [this] { startOwned(_createNewBoard(), this); });

    // The values passed to the listener are ignored: any change makes refreshList read all its
    // providers again, so the order in which they answer does not matter.
    const auto changed = [this](const auto &, const auto &) { refreshList(); };
    // A workspace needs the one provider of its managed boards. Otherwise each source that feeds a
    // section is watched, together with the emails and labels that make up the titles and the
    // order of received boards.
    if (m_inputs.workspace) {
        m_watches.push_back(container.listen(managedBoardsProvider(*m_inputs.workspace), changed));
    } else {
        m_watches.push_back(container.listen(userBoardsProvider, changed));
        m_watches.push_back(container.listen(receivedBoardsByControllerProvider, changed));
        m_watches.push_back(container.listen(receivedControllerEmailsProvider, changed));
        m_watches.push_back(container.listen(remoteControllerLabelProvider, changed));
        m_watches.push_back(container.listen(kivoruPackBoardsProvider, changed));
        m_watches.push_back(container.listen(specialBoardsProvider, changed));
        m_watches.push_back(container.listen(templateBoardsProvider, changed));
    }
    // Fills the list at once from what the providers already hold; what arrives later comes in
    // through the watches.
    refreshList();
}

BoardPickerDialog::~BoardPickerDialog() = default;

void BoardPickerDialog::buildHeader(QLayout *column)
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *title = wrappedLabel(texts.tileEditChooseTargetBoardTitle(), themeOf(this).dialogTitle, header);
    title->setObjectName(QStringLiteral("title"));
    row->addWidget(title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("board-picker-close"));
    close->setAutoRaise(true);
    close->setIcon(homeToolIcon(QStringLiteral("close"), toQColor(colors(this).textSecondary), 24));
    close->setAccessibleName(texts.commonCancel());
    // Closing finishes the barrier without emitting anything, so changes already reported by the
    // switches stand and the board choice is left as it was. Outside a barrier the button does
    // nothing.
    connect(close, &QToolButton::clicked, this, [this] {
        if (DialogBarrier *barrier = DialogBarrier::of(this))
            barrier->finish();
    });
    row->addWidget(close);
    column->addWidget(header);
}

// Builds a row of icon, label and switch. The switch is handed back through toggle so that the
// constructor can connect it, and it belongs to the row, which owns its other parts as well.
QWidget *BoardPickerDialog::optionRow(const QString &icon, const QString &label, bool on, ToggleSwitch **toggle)
{
    const AppPalette &palette = colors(this);
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(10);
    auto *picture = new QLabel(row);
    picture->setPixmap(homeToolIcon(icon, toQColor(palette.textSecondary), 22).pixmap(22, 22));
    line->addWidget(picture);
    QLabel *text = wrappedLabel(label, {15, 500, palette.textPrimary}, row);
    line->addWidget(text, 1);
    *toggle = new ToggleSwitch(row);
    (*toggle)->setCheckable(true);
    (*toggle)->setChecked(on);
    (*toggle)->setAccessibleName(label);
    line->addWidget(*toggle);
    return row;
}

// Keeps at most one watch on search results, for the text now in the field. Workspace lists are
// filtered by name alone and short queries are not searched, so both drop the watch.
void BoardPickerDialog::listenToSearch()
{
    const QString key = m_search->text();
    if (m_inputs.workspace || boardPickerQuery(key).size() < 2) {
        m_searchWatch = ProviderSubscription();
        // Clearing the key matters when the same text comes back: going from "ab" to "a" and again
        // to "ab" has to start a new watch, which a remembered "ab" would prevent.
        m_searchKey.clear();
        return;
    }
    if (key == m_searchKey)
        return;
    // The key is the text as typed, not the trimmed query. refreshList reads the provider with the
    // same untrimmed text, so both use the same provider; a different key there would read results
    // that no watch follows.
    m_searchKey = key;
    m_searchWatch = m_container.listen(boardSearchResultsByQueryProvider(key),
                                       [this](const auto &, const auto &) { refreshList(); });
}

// Rebuilds all rows from the current search text, the providers and the selection. It keeps no
// state between runs, so it may be called at any time once the constructor has made the widgets.
void BoardPickerDialog::refreshList()
{
    const AppLocalizations &texts = l10nOr(this, AppLanguage::he);
    const QString searchText = m_search->text();
    std::vector<BoardPickerItem> items;
    // Both are hidden on each run, so a ring or an error from an earlier state does not stay
    // beside newly loaded boards.
    m_progress->hide();
    m_error->hide();
    if (m_inputs.workspace) {
        const AsyncValue<BoardRepository::Boards> managed =
            m_container.read(managedBoardsProvider(*m_inputs.workspace));
        // While loading or after a failure no boards are added, but the divider and the create row
        // below still are, so a new board can be made in these states too.
        if (managed.isLoading()) {
            m_progress->show();
        } else if (managed.hasError()) {
            m_error->setText(texts.commonErrorDetail(errorText(managed.error())));
            m_error->show();
        } else {
            const PickerBoards listed =
                workspaceBoardList(managed.valueOr({}), m_inputs.boardId, searchText, m_selectedId);
            // The notice belongs to a search. A workspace without boards shows just the create
            // row.
            if (listed.empty() && searchText.size() >= 2)
                items.push_back({BoardPickerItem::Kind::noBoards, texts.homeNoBoardsFound(), nullptr});
            for (const BoardEntityPtr &board : listed)
                items.push_back({BoardPickerItem::Kind::board, QString(), board});
        }
    } else {
        // A provider that is still loading or has failed counts as an empty list here, so its
        // section is missing until a value arrives and the watch refreshes the list.
        BoardPickerLists lists{
            .userBoards = m_container.read(userBoardsProvider).valueOr({}),
            .received = m_container.read(receivedBoardsByControllerProvider).valueOr({}),
            .controllerEmails = m_container.read(receivedControllerEmailsProvider),
            .controllerLabels = m_container.read(remoteControllerLabelProvider),
            .packBoards = m_container.read(kivoruPackBoardsProvider).valueOr({}),
            .specialBoards = m_container.read(specialBoardsProvider).valueOr({}),
            .templateBoards = m_container.read(templateBoardsProvider).valueOr({}),
            .searchMatches = {},
        };
        const bool searching = boardPickerQuery(searchText).size() >= 2;
        // Until the search provider has a value this set stays empty and the list shows matches by
        // name; the watch from listenToSearch then refreshes it with the rest.
        if (searching)
            for (const BoardEntityPtr &board :
                 m_container.read(boardSearchResultsByQueryProvider(searchText)).valueOr({}))
                lists.searchMatches.insert(board->id);
        const std::vector<BoardPickerSection> sections =
            _buildSectionedList(texts, lists, m_inputs.boardId, searchText);
        // No sections means that the filter removed everything, since empty sections are left out
        // when the list is built.
        if (sections.empty() && searching)
            items.push_back({BoardPickerItem::Kind::noBoards, texts.homeNoBoardsFound(), nullptr});
        for (const BoardPickerSection &section : sections) {
            items.push_back({BoardPickerItem::Kind::sectionTitle, section.title, nullptr});
            for (const BoardEntityPtr &board : section.boards)
                items.push_back({BoardPickerItem::Kind::board, QString(), board});
        }
    }
    // Added in both modes and in all states, so the way to create a board is the last row of the
    // list.
    items.push_back({BoardPickerItem::Kind::divider, QString(), nullptr});
    items.push_back({BoardPickerItem::Kind::createBoard, texts.homeCreateNewBoard(), nullptr});
    m_list->setItems(std::move(items), m_selectedId);
}

// Sends the board and both switches together, so a listener gets the whole state whichever part
// changed.
void BoardPickerDialog::_emitChange()
{
    emit changed(BoardPickerSelection{m_selectedId, m_selectedName, m_returnAfterTap, m_speakOnNavigate});
}

// Serves both a tap on a row and a newly made board. The change is emitted before finished, so the
// host has the choice before the dialog is closed.
void BoardPickerDialog::_selectBoard(const QString &id, const QString &name)
{
    m_selectedId = id;
    m_selectedName = name;
    _emitChange();
    emit finished();
}

namespace {

// The new board's name: the title, a field that takes the focus and follows the script of its
// text, "Cancel" and "Create" (Enter creates). The trimmed text, or none when cancelled.
QCoro::Task<std::optional<QString>> _CreateBoardNameDialog(QWidget *context)
{
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    const AppTheme theme = themeOf(context);
    // The handlers below are made before the barrier exists. They share this holder, which is
    // filled once the barrier is open, and the QPointer in it turns null if the barrier is
    // destroyed.
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *content = new QWidget(context);
    content->setObjectName(QStringLiteral("create-board-name"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *heading = wrappedLabel(texts.homeCreateNewBoard(), theme.dialogTitle, content);
    heading->setObjectName(QStringLiteral("title"));
    column->addWidget(heading);
    column->addSpacing(16);
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("name"));
    field->setPlaceholderText(texts.homeBoardNameHint());
    // The field turns round while typing, so that the caret and the alignment suit the script of
    // the name.
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field](const QString &text) { field->setLayoutDirection(scriptDirectionOf(text)); });
    column->addWidget(field);
    column->addSpacing(24);
    QPushButton *create = addDialogActions(column, content, barrier, texts.commonCancel(), QStringLiteral("create"),
                                           texts.tileEditCreateBoard());
    // The button and Enter share this one path. Empty text also finishes the dialog; the caller
    // treats it like a cancel.
    const auto createText = [barrier, field] { finishDialog(barrier, field->text().trimmed()); };
    QObject::connect(create, &QPushButton::clicked, content, createText);
    QObject::connect(field, &QLineEdit::returnPressed, content, createText);
    *barrier = DialogBarrier::open(
        context, content,
        {.maxWidth = 460, .inset = 24, .radius = theme.dialog.cornerRadius, .dismissible = true, .atBottom = false});
    field->setFocus();
    const QVariant value = co_await dialogResult(barrier);
    // An invalid value means the dialog ended without a name. An empty name is still a valid value
    // and is returned as such.
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toString();
}

} // namespace

// Asks for a name, stores a new board modelled on the edited one and selects it. The dialog may be
// destroyed during any wait, so after the name prompt and after the storing a guarded pointer is
// tested before a member is used.
QCoro::Task<> BoardPickerDialog::_createNewBoard()
{
    // A second tap on the create row does nothing while the name is being asked for or the board
    // is being stored.
    if (m_creating)
        co_return;
    m_creating = true;
    QPointer<BoardPickerDialog> self(this);
    QCoro::Task<std::optional<QString>> asking = _CreateBoardNameDialog(this);
    const std::optional<QString> name = co_await asking;
    if (!self)
        co_return;
    // Released before the checks, so that a cancelled or empty name leaves the create row usable.
    // It is set again below without a wait in between, so no second run can slip in.
    self->m_creating = false;
    if (!name || name->isEmpty())
        co_return;
    // What the writing needs is copied out here, and the shared pointer keeps the repository
    // alive, so the board can still be stored if the dialog closes meanwhile.
    const std::shared_ptr<BoardRepository> repository = self->m_container.read(boardRepositoryProvider);
    const QString editedId = self->m_inputs.boardId;
    const std::optional<QString> workspace = self->m_inputs.workspace;
    std::optional<QString> email;
    // The email is needed just to mark a board that belongs to a workspace; without one it stays
    // absent.
    if (workspace) {
        const AsyncValue<std::vector<Patient>> patients = self->m_container.read(patientsProvider);
        email = createWorkspaceEmail(
            BoardCreateScreenArguments{.isTemplate = false, .workspace = workspace, .email = {}}, patients.value());
    }
    self->m_creating = true;
    // Made before the board is stored, so the same id can be selected afterwards without reading
    // the board back.
    const QString id = newUuidV4();
    bool stored = false;
    try {
        QCoro::Task<BoardEntityPtr> reading = repository->getBoardById(editedId);
        // The result may be null, for which newTargetBoard has its own values. A read that throws
        // ends in the handler below, and nothing is created.
        const BoardEntityPtr edited = co_await reading;
        // In a patient's workspace the new board is one of that patient's boards, pushed with
        // the workspace, so that the patient gets the board the tile leads to.
        const BoardEntity board = applyWorkspaceMarkers(
            newTargetBoard(edited, *name, id, DateTime::now()),
            BoardCreateScreenArguments{.isTemplate = false, .workspace = workspace, .email = {}}, email);
        QCoro::Task<> creating = repository->createBoard(board);
        co_await creating;
        stored = true;
    } catch (const std::exception &error) {
        // The name is the user's own words: only the failure is logged.
        DebugLogService::shared().log(QStringLiteral("[BoardPicker] The new board could not be made"), error);
    }
    // If the dialog was closed meanwhile, a board already stored remains; it is just not selected
    // for the tile.
    if (!self)
        co_return;
    self->m_creating = false;
    // After a failure the dialog stays open with the old selection, so the user can try again or
    // take another board.
    if (!stored) {
        SnackBar::showError(self, l10nOr(self, AppLanguage::he).changeNotSaved());
        co_return;
    }
    self->_selectBoard(id, *name);
}

// Opens the picker and completes when it closes, in whatever way. Choices reach the host through
// onChanged while the dialog is open, possibly several times, because each switch reports too.
QCoro::Task<> BoardPickerDialog::show(QWidget *context, ProviderContainer &container, BoardPickerInputs inputs,
                                      std::function<void(const BoardPickerSelection &)> onChanged)
{
    auto barrier = std::make_shared<QPointer<DialogBarrier>>();
    auto *dialog = new BoardPickerDialog(container, std::move(inputs), context);
    // The dialog is also the context of the connection, so the copied callback is released along
    // with it. An empty callback is allowed.
    QObject::connect(dialog, &BoardPickerDialog::changed, dialog, [onChanged](const BoardPickerSelection &selection) {
        if (onChanged)
            onChanged(selection);
    });
    // The holder is still empty when this is connected; it is read when the signal fires, after
    // open has filled it.
    QObject::connect(dialog, &BoardPickerDialog::finished, dialog, [barrier] { finishDialog(barrier, true); });
    *barrier = DialogBarrier::open(context, dialog,
                                   {.maxWidth = kMaxWidth,
                                    .inset = kPickerInset,
                                    .radius = themeOf(context).dialog.cornerRadius,
                                    .dismissible = true,
                                    .atBottom = false});
    // The result is not looked at, since the selection has already been reported through the
    // signal.
    co_await dialogResult(barrier);
}

} // namespace kivoru
