/*
 * Builds the menu of a board card as a sheet at the bottom of the window and carries out the
 * chosen entry. The kind of board and a set of facts about it decide the entries; each becomes an
 * action on the sheet, which mirrors its actions as rows. A chosen row finishes the sheet first
 * and then triggers its action, which starts a coroutine owned by the card actions. Those
 * coroutines ask, store, delete, copy or send through services read from the provider container.
 * Cards and windows can vanish while a coroutine waits, so widgets are held by guarded pointers
 * and checked again before use.
 */
#include "presentation/home/board_card_menus.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/default_board_service.h"
#include "domain/board_protection.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "platform/provider_container.h"
#include "presentation/home/collection_board_actions.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/router/router.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/snack_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace kivoru {

namespace {

// Sets the JSON export apart from the other rows; boardMenuEntries offers that entry only in
// developer mode.
const QColor kDeveloperPurple(0x8E, 0x24, 0xAA);

// The text is a pointer to a member function rather than a string, so the same look serves each
// language: buildMenu calls it on the localizations in force when the menu is built.
struct EntryLook {
    QString (AppLocalizations::*text)() const;
    const char *icon;
};

// Collection entries have no look of their own and fall through to the return at the end.
// buildMenu hands that entry to the collection before it looks anything up, so the return with the
// empty icon name is not used there.
EntryLook lookOf(BoardMenuEntry entry)
{
    using T = AppLocalizations;
    switch (entry) {
    case BoardMenuEntry::openBoard:
        return {&T::homeMenuOpenBoard, "play_arrow"};
    case BoardMenuEntry::rename:
        return {&T::homeRename, "edit"};
    case BoardMenuEntry::setOpeningBoard:
        return {&T::homeMenuSetOpeningBoard, "rocket_launch"};
    case BoardMenuEntry::removeOpeningBoard:
        return {&T::homeMenuRemoveOpeningBoard, "close"};
    case BoardMenuEntry::duplicate:
        return {&T::homeMenuDuplicate, "content_copy"};
    case BoardMenuEntry::sendToPatients:
        return {&T::homeSendToPatients, "send"};
    case BoardMenuEntry::exportJson:
        return {&T::homeMenuExportJson, "description"};
    case BoardMenuEntry::deleteBoard:
        return {&T::commonDelete, "delete"};
    case BoardMenuEntry::duplicateToMyBoards:
        return {&T::homeMenuDuplicateToMyBoards, "content_copy"};
    case BoardMenuEntry::boardSettings:
        return {&T::homeMenuBoardSettings, "settings"};
    case BoardMenuEntry::collectionEntries:
        break;
    }
    return {&T::homeMenuOpenBoard, ""};
}

// Requests a push without waiting for it; a push that cannot start is only logged.
void requestPush(const std::shared_ptr<BoardSyncService> &sync, const QString &boardId)
{
    // The callers pass on whatever the provider gave them; without a sync service the change
    // simply stays local.
    if (!sync)
        return;
    // Only an exception that leaves the call itself is caught. The local change is already stored
    // by then, so a failed push must not turn the caller's action into a failure.
    try {
        sync->pushBoard(boardId);
    } catch (const std::exception &) {
        // The push is tried again with the next sync.
        DebugLogService::shared().log(QStringLiteral("Push of board %1 could not start").arg(boardId),
                                      std::current_exception());
    }
}

// The board for its menu; none when it has gone or cannot be read.
QCoro::Task<BoardEntityPtr> readBoardForMenu(std::shared_ptr<BoardRepository> repository, QString boardId)
{
    // The repository and the id are taken by value, so both live in the coroutine's frame for as
    // long as the read takes.
    try {
        QCoro::Task<BoardEntityPtr> reading = repository->getBoardById(boardId);
        BoardEntityPtr board = co_await reading;
        co_return board;
    } catch (const std::exception &error) {
        // After logging, control falls through to the empty result, so a failed read and a missing
        // board look the same to the caller, which then shows no menu.
        DebugLogService::shared().log(QStringLiteral("Board %1 could not be read for its menu").arg(boardId), error);
    }
    co_return BoardEntityPtr();
}

// Stores the trimmed name when it is not empty and differs; true when it stored one.
QCoro::Task<bool> storeBoardName(ProviderContainer &container, BoardEntityPtr board, QString typed)
{
    // The comparison uses the trimmed text: typing " Lunch " for a board named "Lunch" gives
    // "Lunch", which equals the present name, so nothing is written and no change is reported.
    const QString name = typed.trimmed();
    if (!board || name.isEmpty() || name == board->name)
        co_return false;
    auto repository = container.read(boardRepositoryProvider);
    auto analytics = container.read(analyticsServiceProvider);
    const QString id = board->id;
    // The entity is shared with cards and menus, so the change goes into a copy; the board passed
    // in keeps its old name.
    BoardEntity renamed = board->copyWith({.name = name});
    co_await repository->updateBoard(std::move(renamed));
    // Reached only after the update succeeded: an exception from the repository leaves the
    // coroutine at the await and goes to whoever awaits it.
    if (analytics)
        analytics->boardSettingsChanged(id, QStringLiteral("name"));
    co_return true;
}

// Deletes the board, asks for its push and lets go of it as the opening board.
QCoro::Task<> deleteBoardIn(ProviderContainer &container, BoardEntityPtr board)
{
    // All services are fetched before the first wait, so the rest of the coroutine works on its
    // own locals and does not touch the container again.
    auto repository = container.read(boardRepositoryProvider);
    auto analytics = container.read(analyticsServiceProvider);
    auto sync = container.read(boardSyncServiceProvider);
    auto defaults = container.read(defaultBoardServiceProvider);
    const QString id = board->id;
    if (analytics)
        analytics->boardDeleted(id, board->name);
    // If the deletion throws, the steps below are skipped: no push is requested and the board
    // stays the opening board.
    co_await repository->deleteBoard(id);
    requestPush(sync, id);
    if (defaults)
        defaults->clearIfDefault({id});
}

// What the card says when one of its actions failed; never more than the fixed message.
void showActionFailed(QWidget *context, AppLanguage language)
{
    // Callers pass a guarded pointer to the window, which is null once that window is destroyed;
    // the message is then dropped.
    if (context)
        SnackBar::show(context, l10nFor(language).errorTryAgain());
}

} // namespace

// The column holds the handle, a gap and one scroll area with the rows. Only the scroll area is
// replaced later; the first rebuild puts in an empty one, because no action has been added yet.
BoardMenuSheet::BoardMenuSheet(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("board-menu-sheet"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The grab handle at the sheet's top.
    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("sheet-handle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(toQColor(colors(this).border).name()));
    m_column->addWidget(handle, 0, Qt::AlignHCenter);
    m_column->addSpacing(8);
    rebuild();
}

void BoardMenuSheet::setTallestRows(int height)
{
    // A rebuild throws away every row widget, so an unchanged height must not cause one.
    if (m_tallestRows == height)
        return;
    m_tallestRows = height;
    rebuild();
}

// Qt sends this event when an action is added to the sheet, removed from it or changed. Each one
// rebuilds all rows, so the rows follow the actions without any call from outside, and a row
// pointer fetched earlier is stale afterwards.
void BoardMenuSheet::actionEvent(QActionEvent *event)
{
    QWidget::actionEvent(event);
    rebuild();
}

// Returns null for a separator or an action that is not on the sheet, since neither has an entry
// in the row list. The row is valid until the next rebuild.
QAbstractButton *BoardMenuSheet::rowOf(const QAction *action) const
{
    if (!m_rows)
        return nullptr;
    for (const auto &[row, shown] : m_rowActions)
        if (shown == action)
            return row;
    return nullptr;
}

void BoardMenuSheet::choose(QAction *action)
{
    // A sheet that lies in no barrier, for example one that buildMenu returned and nobody opened,
    // has nothing to finish and just triggers the action.
    if (DialogBarrier *sheet = DialogBarrier::of(this))
        sheet->finish();
    action->trigger();
}

void BoardMenuSheet::rebuild()
{
    // A rebuild can run while a click on one of the old rows is still being handled, so the old
    // scroll area is deleted later and not on the spot. Hiding it and taking it out of the layout
    // keeps it from showing beside the new one until then.
    if (m_rows) {
        m_column->removeWidget(m_rows);
        m_rows->hide();
        m_rows->deleteLater();
    }
    // The list holds plain pointers to rows that are about to go, so it is emptied before the new
    // rows fill it.
    m_rowActions.clear();
    // The rows scroll when the sheet reaches its greatest height.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the sheet's own surface.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    // The rows appear in the order in which the actions were added. Separators become lines and
    // get no entry in the row list.
    for (QAction *action : actions()) {
        if (action->isSeparator()) {
            auto *line = new QFrame(body);
            line->setFrameShape(QFrame::HLine);
            line->setObjectName(QStringLiteral("sheet-divider"));
            rows->addWidget(line);
            continue;
        }
        auto *row = new QToolButton(body);
        row->setObjectName(action->objectName());
        row->setText(action->text());
        row->setIcon(action->icon());
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setAutoRaise(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setIconSize(QSize(24, 24));
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setMinimumHeight(52);
        QFont rowFont = row->font();
        rowFont.setPixelSize(17);
        row->setFont(rowFont);
        // An action without the property yields an invalid colour, and the style then names no
        // text colour. With the developer colour the rule begins "QToolButton { color: #8e24aa;
        // border: none;".
        const QColor ink = action->property("ink").value<QColor>();
        row->setStyleSheet(QStringLiteral("QToolButton { %1border: none; border-radius: 12px; padding: 0 16px; }"
                                          "QToolButton:hover { background: %2; }")
                               .arg(ink.isValid() ? QStringLiteral("color: %1; ").arg(ink.name()) : QString(),
                                    toQColor(colors(this).divider).name()));
        // The row can outlive its action, as old rows wait for their deferred deletion; the
        // guarded pointer turns a click on such a row into nothing.
        connect(row, &QToolButton::clicked, this, [this, entry = QPointer<QAction>(action)] {
            if (entry)
                choose(entry);
        });
        m_rowActions.emplace_back(row, action);
        rows->addWidget(row);
    }
    body->setLayout(rows);
    // The scroll area takes ownership of the body, so deleting the scroll area in the next rebuild
    // also deletes the rows and their connections.
    scroll->setWidget(body);
    // setWidget fills the body with the window colour; the sheet's surface shows through.
    body->setAutoFillBackground(false);
    // As tall as its rows, up to the sheet's greatest height.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), m_tallestRows));
    m_rows = scroll;
    // The stretch gives spare height to the rows, while the handle keeps its fixed size.
    m_column->addWidget(scroll, 1);
}

bool hasSendablePatient(const std::vector<Patient> &patients)
{
    // One patient that is not built in is enough; an empty list, or one with built-in patients
    // only, gives false.
    for (const Patient &patient : patients) {
        if (!patient.isBuiltin)
            return true;
    }
    return false;
}

// The order of the tests is the order of precedence. A received board that is also locked gets the
// received menu, and a locked board in the pack section gets the special one.
BoardMenuKind boardMenuKindOf(const BoardEntity &board, bool inPackSection)
{
    if (board.remoteRole == u"received")
        return BoardMenuKind::received;
    if (board.isLocked)
        return BoardMenuKind::special;
    if (inPackSection || isBuiltinPackBoard(board))
        return BoardMenuKind::pack;
    return BoardMenuKind::own;
}

// The order of the result is the order on the sheet. An own board that is the opening board and no
// template, with patients to send to but neither collection actions nor developer mode, gets open,
// rename, remove opening board, duplicate, send and delete. The facts matter for own boards only;
// the other kinds have fixed lists.
std::vector<BoardMenuEntry> boardMenuEntries(BoardMenuKind kind, const BoardMenuFacts &facts)
{
    using E = BoardMenuEntry;
    switch (kind) {
    case BoardMenuKind::own: {
        std::vector<E> entries{E::openBoard, E::rename,
                               facts.isOpeningBoard ? E::removeOpeningBoard : E::setOpeningBoard};
        if (facts.hasCollectionActions)
            entries.push_back(E::collectionEntries);
        if (!facts.isTemplate)
            entries.push_back(E::duplicate);
        if (!facts.isTemplate && facts.canSendToPatients)
            entries.push_back(E::sendToPatients);
        if (facts.developerMode)
            entries.push_back(E::exportJson);
        entries.push_back(E::deleteBoard);
        return entries;
    }
    case BoardMenuKind::pack:
    case BoardMenuKind::received:
        return {E::openBoard, E::duplicateToMyBoards, E::boardSettings};
    case BoardMenuKind::special:
        return {E::openBoard, E::boardSettings};
    }
    // Reached only by a value that none of the cases names; such a menu has no entries.
    return {};
}

BoardCardActions::BoardCardActions(ProviderContainer &container, HomeBoardHooks hooks, QObject *parent)
    : QObject(parent), m_container(container), m_hooks(std::move(hooks))
{
    // A menu opened on an unlocked home does not outlive the lock.
    m_lockWatch = container.listen(homeLockProvider, [this](const auto &, bool locked) {
        if (locked && m_openSheet)
            m_openSheet->finish();
    });
}

// The search starts at the widget itself and climbs its parents, looking at direct children only,
// so the nearest holder wins. The actions object must therefore be a child of the card or of one
// of its ancestors; otherwise the result is null.
BoardCardActions *BoardCardActions::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *actions = w->findChild<BoardCardActions *>(QString(), Qt::FindDirectChildrenOnly))
            return actions;
    return nullptr;
}

AppLanguage BoardCardActions::language() const
{
    // Read anew on each call, so a menu built after a change of language uses the new one.
    return m_container.read(appLanguageProvider);
}

QString BoardCardActions::copyName(const QString &name) const
{
    return l10nFor(language()).homeCopyName(name);
}

BoardMenuFacts BoardCardActions::factsFor(const BoardEntity &board, bool hasCollectionActions) const
{
    // While the patients are loading or could not be read, the list counts as empty and the send
    // entry is left out.
    const std::vector<Patient> patients = m_container.read(patientsProvider).valueOr({});
    return {.isTemplate = board.isTemplate,
            .isOpeningBoard = m_container.read(defaultBoardIdProvider) == board.id,
            .canSendToPatients = m_hooks.canSend() && hasSendablePatient(patients),
            .hasCollectionActions = hasCollectionActions,
            .developerMode = m_container.read(devModeProvider)};
}

// Returns a hidden sheet that is a child of the context; a null board gives a sheet without
// entries. Opening it is up to the caller.
BoardMenuSheet *BoardCardActions::buildMenu(QWidget *context, const BoardEntityPtr &board, bool inPackSection,
                                            const CollectionBoardActions *collectionActions)
{
    auto *menu = new BoardMenuSheet(context);
    // An explicit hide also keeps the sheet from appearing when its parent is shown, which would
    // happen to a child that was never hidden.
    menu->hide();
    if (!board)
        return menu;
    const BoardMenuKind kind = boardMenuKindOf(*board, inPackSection);
    // Collection actions count for own boards only. The same pointer sets the fact given to
    // boardMenuEntries, so the collection entry occurs only while this pointer is not null, and
    // the loop can use it without a test.
    const CollectionBoardActions *collection = kind == BoardMenuKind::own ? collectionActions : nullptr;
    const AppLocalizations &texts = l10nFor(language());
    const QColor ink = toQColor(colors(context).textPrimary);
    const QColor error = toQColor(colors(context).error);
    // The sheet may stay open while the home rebuilds its cards, so the entries hold the card by a
    // guarded pointer.
    QPointer<QWidget> target(context);
    for (const BoardMenuEntry entry : boardMenuEntries(kind, factsFor(*board, collection != nullptr))) {
        if (entry == BoardMenuEntry::collectionEntries) {
            collection->menuTiles(menu, language());
            continue;
        }
        const EntryLook look = lookOf(entry);
        QColor colour = ink;
        if (entry == BoardMenuEntry::deleteBoard)
            colour = error;
        else if (entry == BoardMenuEntry::exportJson)
            colour = kDeveloperPurple;
        // The action belongs to the sheet and goes with it.
        auto *action =
            new QAction(homeToolIcon(QString::fromLatin1(look.icon), colour, 24), (texts.*look.text)(), menu);
        action->setObjectName(QString::number(static_cast<int>(entry)));
        action->setData(static_cast<int>(entry));
        // The sheet's rebuild reads this property to colour the row; entries in the normal text
        // colour go without it.
        if (colour != ink)
            action->setProperty("ink", colour);
        // The sheet closes before it triggers an entry, so every entry acts on a closed menu.
        connect(action, &QAction::triggered, this, [this, entry, target, board, kind] {
            // Without its card the entry does nothing. The kind passed along is the one the menu
            // was built for, and the task is owned by this object and not by the sheet, which is
            // closing.
            if (target)
                startOwned(run(entry, target, board, kind), this);
        });
        // Added last, because adding makes the sheet rebuild its rows at once. An object name or
        // ink property set afterwards would not reach the row, as neither counts as a change of
        // the action.
        menu->addAction(action);
    }
    return menu;
}

// The position is not used, since the sheet always opens at the bottom.
void BoardCardActions::showMenu(QWidget *context, const BoardEntityPtr &board, QPoint, bool inPackSection,
                                const CollectionBoardActions *collection)
{
    if (!context)
        return;
    // Only one sheet is tracked, so an earlier one is finished before the pointer is replaced;
    // otherwise locking the home would no longer reach it.
    if (m_openSheet)
        m_openSheet->finish();
    BoardMenuSheet *menu = buildMenu(context, board, inPackSection, collection);
    // In a window 800 high the limit is 680, which leaves 640 for the rows; longer lists scroll.
    // In a window 40 high, 34 minus 40 would be negative, so the rows get 0.
    const int tallest = static_cast<int>(context->window()->height() * 0.85);
    menu->setTallestRows(std::max(0, tallest - 40));
    DialogBarrier::Options options;
    options.atBottom = true;
    options.maxWidth = 640;
    options.inset = 12;
    options.radius = 20;
    m_openSheet = DialogBarrier::open(context, menu, options);
    // buildMenu hid the sheet explicitly, so it stays hidden inside the open barrier until it is
    // shown here.
    menu->show();
}

void BoardCardActions::showMenuFor(QWidget *context, const QString &boardId, QPoint globalPos)
{
    QPointer<QWidget> card(context);
    // The board is read afresh by its id, and the card may vanish during the read. If either is
    // missing afterwards, no menu opens and nothing is said.
    continueWith(readBoardForMenu(m_container.read(boardRepositoryProvider), boardId), this,
                 [this, card, globalPos](BoardEntityPtr board) {
                     if (card && board)
                         showMenu(card, board, globalPos);
                 });
}

// The board is kept alive by the coroutine, but the context is a plain pointer that is known to be
// good only at the start. Each step that needs a widget after a wait has to guard it before its
// first wait.
QCoro::Task<> BoardCardActions::run(BoardMenuEntry entry, QWidget *context, BoardEntityPtr board,
                                    std::optional<BoardMenuKind> kindOfCard)
{
    if (!board)
        co_return;
    const QString id = board->id;
    // A kind worked out here knows nothing of the card's section. A board that counted as a pack
    // board only through its section could come out as own, and opening it would lead to the
    // editor.
    const BoardMenuKind kind = kindOfCard.value_or(boardMenuKindOf(*board));
    switch (entry) {
    case BoardMenuEntry::openBoard:
        // Own boards open in the editor, all other kinds in the plain board view.
        openBoard(context, id, kind == BoardMenuKind::own);
        break;
    case BoardMenuEntry::rename: {
        QCoro::Task<> renaming = rename(context, board);
        co_await renaming;
        break;
    }
    case BoardMenuEntry::setOpeningBoard:
    case BoardMenuEntry::removeOpeningBoard: {
        QCoro::Task<> setting = setOpeningBoard(context, id, entry == BoardMenuEntry::setOpeningBoard);
        co_await setting;
        break;
    }
    case BoardMenuEntry::duplicate:
    case BoardMenuEntry::duplicateToMyBoards: {
        // Both duplicate entries make the same copy; for a received board a message confirms it as
        // well.
        QCoro::Task<std::optional<QString>> copying = duplicate(context, id, kind == BoardMenuKind::received);
        co_await copying;
        break;
    }
    case BoardMenuEntry::sendToPatients: {
        QCoro::Task<> sending = sendToPatients(context, id);
        co_await sending;
        break;
    }
    case BoardMenuEntry::exportJson: {
        QCoro::Task<> exporting = exportJson(context, board);
        co_await exporting;
        break;
    }
    case BoardMenuEntry::deleteBoard: {
        QCoro::Task<> deleting = confirmDelete(context, board);
        co_await deleting;
        break;
    }
    case BoardMenuEntry::boardSettings:
        openBoardSettings(id);
        break;
    // Nothing to do: the collection adds its own actions to the sheet, and buildMenu does not
    // connect them to this method.
    case BoardMenuEntry::collectionEntries:
        break;
    }
}

void BoardCardActions::openBoard(QWidget *context, const QString &boardId, bool editor)
{
    // Without a context or a router above it, the tap has no effect.
    Router *router = context ? Router::of(context) : nullptr;
    if (!router)
        return;
    router->go(editor ? boardEditRoute(boardId) : boardRoute(boardId));
}

QCoro::Task<> BoardCardActions::rename(QWidget *context, BoardEntityPtr board)
{
    // After the dialog only the container is used, which outlives the menus and their screen.
    ProviderContainer &container = m_container;
    // A card may be rebuilt meanwhile; a failure is told over its window.
    QPointer<QWidget> card(context ? context->window() : nullptr);
    // Fixed before the dialog, so a failure is told in the language the dialog was shown in and
    // without going back to this object.
    const AppLanguage shownIn = language();
    QCoro::Task<std::optional<QString>> asking = askBoardName(context, board->name, shownIn);
    const std::optional<QString> typed = co_await asking;
    // No value means the dialog ended without a name. Blank or unchanged names do pass here and
    // are dropped by storeBoardName.
    if (!typed)
        co_return;
    bool failed = false;
    try {
        QCoro::Task<bool> saving = storeBoardName(container, board, *typed);
        // The result is ignored: a name that needed no storing is not a failure, so nothing is
        // said.
        co_await saving;
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("Rename of board %1 failed").arg(board->id), error);
        failed = true;
    }
    if (failed)
        showActionFailed(card, shownIn);
}

// The storing half of rename, without dialog, log or message; an exception reaches the caller
// through the task.
QCoro::Task<bool> BoardCardActions::saveName(BoardEntityPtr board, QString typed)
{
    return storeBoardName(m_container, std::move(board), std::move(typed));
}

// The id is taken by value because the coroutine may outlast the caller's string.
QCoro::Task<> BoardCardActions::setOpeningBoard(QWidget *context, QString boardId, bool set)
{
    QPointer<QWidget> card(context);
    auto service = m_container.read(defaultBoardServiceProvider);
    const AppLocalizations &texts = l10nFor(language());
    if (set)
        co_await service->setDefault(boardId, QStringLiteral("home_menu"));
    else
        co_await service->clearDefault(QStringLiteral("home_menu"));
    // The toast needs the card; if it has gone meanwhile, the setting is still stored and only the
    // message is left out.
    if (card)
        AppToast::show(card, set ? texts.homeOpeningBoardSet() : texts.homeOpeningBoardRemoved(), ToastType::success);
}

// Gives the id of the copy, or none when no copy was made. Whatever is needed after a wait is
// fetched into locals first, so the later steps do not use this object.
QCoro::Task<std::optional<QString>> BoardCardActions::duplicate(QWidget *context, QString boardId, bool received)
{
    QPointer<QWidget> card(context);
    auto repository = m_container.read(boardRepositoryProvider);
    auto analytics = m_container.read(analyticsServiceProvider);
    auto sync = m_container.read(boardSyncServiceProvider);
    const AppLocalizations &texts = l10nFor(language());
    if (analytics)
        analytics->boardDuplicated(boardId);
    std::optional<QString> copyId;
    // Tells a board that no longer exists from a copy that failed, since the two end in different
    // messages.
    bool gone = false;
    try {
        QCoro::Task<BoardEntityPtr> reading = repository->getBoardById(boardId);
        const BoardEntityPtr source = co_await reading;
        if (!source) {
            gone = true;
        } else {
            // The copy is named after the board as just read, not after the card, which may still
            // show an older name.
            const QString name = texts.homeCopyName(source->name);
            QCoro::Task<BoardEntityPtr> copying = repository->duplicateBoard(boardId, name);
            const BoardEntityPtr copy = co_await copying;
            // A null copy leaves the id empty and is handled below like an exception.
            if (copy)
                copyId = copy->id;
        }
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("Duplicate of board %1 failed").arg(boardId), error);
    }
    if (!copyId) {
        // The board was deleted meanwhile (here or by a sync) or the copy failed.
        if (!gone) {
            // Suppose the first read finds the board, a sync then deletes it and the copy throws:
            // this second read returns null and the message says the board has gone. If the board
            // is still there, the message asks to try again.
            try {
                QCoro::Task<BoardEntityPtr> again = repository->getBoardById(boardId);
                gone = !(co_await again);
            } catch (const std::exception &error) {
                // Counted as a failed copy, not a board that has gone.
                DebugLogService::shared().log(QStringLiteral("Board %1 could not be read again").arg(boardId), error);
            }
        }
        if (card)
            SnackBar::show(card, gone ? texts.homeBoardGone() : texts.errorTryAgain());
        co_return std::nullopt;
    }
    // The copy is what the sync does not know yet, so its id is pushed and not that of the source.
    requestPush(sync, *copyId);
    if (received && card)
        SnackBar::show(card, texts.homeDuplicatedToMyBoards(), std::chrono::milliseconds(2000));
    co_return copyId;
}

QCoro::Task<> BoardCardActions::sendToPatients(QWidget *context, QString boardId)
{
    if (!m_hooks.canSend())
        co_return;
    QPointer<QWidget> card(context);
    // A copy of the hooks stays in the coroutine's frame, so they remain usable after the choice
    // even if this object has gone.
    HomeBoardHooks hooks = m_hooks;
    QCoro::Task<std::vector<Patient>> choosing = hooks.choosePatients(context);
    std::vector<Patient> patients = co_await choosing;
    // An empty choice ends the sending without a message. The card is needed as well, because the
    // next step gets it as its context.
    if (patients.empty() || !card)
        co_return;
    std::vector<QString> ids{boardId};
    QCoro::Task<bool> sending = hooks.propagate(card, std::move(ids), std::move(patients));
    co_await sending;
}

QCoro::Task<> BoardCardActions::exportJson(QWidget *context, BoardEntityPtr board)
{
    // A card may be rebuilt meanwhile; a failure is told over its window.
    QPointer<QWidget> card(context ? context->window() : nullptr);
    const AppLanguage shownIn = language();
    auto tiles = m_container.read(tileRepositoryProvider);
    BoardShare share(shownIn, m_hooks.saveDialog);
    bool failed = false;
    try {
        QCoro::Task<ShareOutcome> exporting = share.exportBoard(context, board, *tiles);
        // The outcome is not looked at; only an exception counts as a failure and brings up the
        // message.
        co_await exporting;
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("Export of board %1 failed").arg(board->id), error);
        failed = true;
    }
    if (failed)
        showActionFailed(card, shownIn);
}

QCoro::Task<> BoardCardActions::confirmDelete(QWidget *context, BoardEntityPtr board)
{
    // After the question only the container is used, which outlives the menus and their screen.
    ProviderContainer &container = m_container;
    const AppLocalizations &texts = l10nFor(language());
    QuestionDialog dialog{.title = texts.homeDeleteBoardTitle(),
                          .text = texts.homeDeleteBoardQuestion(board->name),
                          .cancel = texts.commonCancel(),
                          .confirm = texts.commonDelete(),
                          .confirmColor = kDeleteConfirmColor};
    // A card may be rebuilt meanwhile; a failure is told over its window.
    QPointer<QWidget> card(context ? context->window() : nullptr);
    const AppLanguage shownIn = language();
    QCoro::Task<std::optional<bool>> asking = askQuestion(context, std::move(dialog));
    const std::optional<bool> answer = co_await asking;
    // Covers two cases at once: a question closed without an answer gives no value, a refusal
    // gives false, and neither equals true.
    if (answer != true)
        co_return;
    bool failed = false;
    try {
        QCoro::Task<> deleting = deleteBoardIn(container, board);
        co_await deleting;
    } catch (const std::exception &error) {
        DebugLogService::shared().log(QStringLiteral("Delete of board %1 failed").arg(board->id), error);
        failed = true;
    }
    if (failed)
        showActionFailed(card, shownIn);
}

// Deletes without asking, logging or telling a failure; those belong to confirmDelete. The board
// must not be null, as its id is read at once.
QCoro::Task<> BoardCardActions::deleteBoard(BoardEntityPtr board)
{
    return deleteBoardIn(m_container, std::move(board));
}

void BoardCardActions::openBoardSettings(const QString &boardId)
{
    // Only stores the id as the provider's state; showing the settings is left to whatever follows
    // that provider.
    m_container.read(homeBoardSettingsProvider.notifier())->setState(boardId);
}

} // namespace kivoru
