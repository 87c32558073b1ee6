/*
 * Runs the home's multi-select: a controller that works on the selected board ids and a bar of
 * buttons that shows its state. The mode and the ids live in providers, not in the controller,
 * which reads them at each call. A click in the bar calls the controller, the controller writes to
 * a provider, its listener emits changed, and the bar's refresh() reads everything again. Deleting
 * and sending run in steps that wait for a person's answer; the selection is given up only when
 * the whole step succeeded.
 */
#include "presentation/home/home_selection.h"

#include "core/l10n/app_localizations.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/debug_log_service.h"
#include "data/services/default_board_service.h"
#include "domain/board_protection.h"
#include "domain/repositories/board_repository.h"
#include "domain/services/board_sync_service.h"
#include "platform/owned_task.h"
#include "presentation/home/home_dialogs.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/home_tool_icons.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/snack_bar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace kivoru {

namespace {

// Deletes the boards one after the other and asks a push for each; one that cannot be deleted
// does not keep the others. The ids of the boards still there.
QCoro::Task<std::vector<QString>> deleteHomeBoards(std::shared_ptr<BoardRepository> repository,
                                                   std::shared_ptr<BoardSyncService> sync,
                                                   std::shared_ptr<DefaultBoardService> defaults,
                                                   std::vector<QString> ids)
{
    // Each id ends up in exactly one of the two lists, so together they make up the input. Both
    // keep its order.
    std::vector<QString> deleted;
    std::vector<QString> failed;
    for (const QString &id : ids) {
        try {
            // The boards are deleted strictly in turn. The try lies inside the loop, so with ids
            // a, b, c and a failure at b, c is still deleted and the result holds b alone.
            co_await repository->deleteBoard(id);
        } catch (const std::exception &) {
            // BoardStateError or a database error: logged with the id only.
            DebugLogService::shared().log(QStringLiteral("Deleting board %1 failed").arg(id), std::current_exception());
            failed.push_back(id);
            // Skips the lines below, so a board that is still there is neither listed as deleted
            // nor pushed.
            continue;
        }
        deleted.push_back(id);
        if (sync)
            sync->pushBoard(id);
    }
    // Called once with the whole list after the loop, and not at all when nothing was deleted.
    // Boards that failed are left out, so a default board that still exists is not cleared here.
    if (defaults && !deleted.empty())
        defaults->clearIfDefault(deleted);
    co_return failed;
}

} // namespace

HomeSelectionController::HomeSelectionController(ProviderContainer &container, QWidget *context, HomeBoardHooks hooks,
                                                 QObject *parent)
    : QObject(parent), m_container(container), m_context(context), m_hooks(std::move(hooks))
{
    // One handler for all five providers: changed carries no detail, and the bar asks for
    // everything again. A getter that starts to depend on another provider needs a listener here
    // as well, or the bar will not follow it.
    const auto notify = [this](const auto &, const auto &) { Q_EMIT changed(); };
    m_subscriptions.push_back(container.listen(homeSelectionModeProvider, notify));
    m_subscriptions.push_back(container.listen(homeSelectedBoardIdsProvider, notify));
    m_subscriptions.push_back(container.listen(homeLockProvider, notify));
    m_subscriptions.push_back(container.listen(userBoardsProvider, notify));
    m_subscriptions.push_back(container.listen(patientsProvider, notify));
}

bool HomeSelectionController::isSelectable(const BoardEntity &board, bool inTemplateSection, bool homeLocked,
                                           bool selectionMode)
{
    // Takes the lock and the mode as arguments and reads no provider, so the result depends on the
    // arguments alone. The member overload below fills in both from the container.
    return selectionMode && !homeLocked && !inTemplateSection && !board.remoteRole && !board.isLocked &&
           !isBuiltinPackBoard(board);
}

bool HomeSelectionController::isSelectable(const BoardEntity &board, bool inTemplateSection) const
{
    return isSelectable(board, inTemplateSection, m_container.read(homeLockProvider), selectionMode());
}

AppLanguage HomeSelectionController::language() const
{
    return m_container.read(appLanguageProvider);
}

bool HomeSelectionController::selectionMode() const
{
    return m_container.read(homeSelectionModeProvider);
}

bool HomeSelectionController::barVisible() const
{
    // On a locked home the bar is hidden even if the mode is still on; the selection itself is not
    // touched.
    return selectionMode() && !m_container.read(homeLockProvider);
}

std::vector<QString> HomeSelectionController::selectedIds() const
{
    return m_container.read(homeSelectedBoardIdsProvider);
}

bool HomeSelectionController::isSelected(const QString &boardId) const
{
    const std::vector<QString> ids = selectedIds();
    return std::find(ids.begin(), ids.end(), boardId) != ids.end();
}

std::vector<QString> HomeSelectionController::selectableIds() const
{
    std::vector<QString> ids;
    // No value yet means nothing to select, so "select all" is not offered while the list is
    // loading. The optional is copied, so the loop below works on a list of its own.
    const std::optional<BoardList> boards = m_container.read(userBoardsProvider).value();
    if (!boards)
        return ids;
    for (const BoardEntityPtr &board : *boards) {
        // Folders are left out, so selectAll() marks boards and not the folders that hold them.
        if (board && !board->isFolder)
            ids.push_back(board->id);
    }
    return ids;
}

QString HomeSelectionController::label() const
{
    const int count = static_cast<int>(selectedIds().size());
    const AppLocalizations &texts = l10nFor(language());
    // Zero gets a prompt to select; from one board on, the text names the count.
    return count == 0 ? texts.homeSelectBoards() : texts.homeSelectedCount(count);
}

bool HomeSelectionController::offersSelectAll() const
{
    const std::vector<QString> selectable = selectableIds();
    if (selectable.empty())
        return false;
    const std::vector<QString> selected = selectedIds();
    // True as soon as one selectable id is missing from the selection. With a, b and c selectable
    // and a and b selected the button shows; once c is added it goes away. Ids that are selected
    // but not selectable play no part.
    return std::any_of(selectable.begin(), selectable.end(), [&selected](const QString &id) {
        return std::find(selected.begin(), selected.end(), id) == selected.end();
    });
}

bool HomeSelectionController::offersClearSelection() const
{
    return !selectedIds().empty();
}

bool HomeSelectionController::offersSend() const
{
    // The hook is asked first and the patients are read only if it agrees. A patient list without
    // a value counts as empty.
    return m_hooks.canSend() && hasSendablePatient(m_container.read(patientsProvider).valueOr({}));
}

bool HomeSelectionController::sendEnabled() const
{
    // Stricter than offersSend() by one condition: with patients but no selection, the button is
    // visible and greyed out.
    return offersSend() && !selectedIds().empty();
}

bool HomeSelectionController::deleteEnabled() const
{
    return !selectedIds().empty();
}

void HomeSelectionController::setSelection(std::vector<QString> ids)
{
    // The changes to the selection in this class go through here. The whole list is replaced, so
    // callers build the complete new one first.
    m_container.read(homeSelectedBoardIdsProvider.notifier())->setState(std::move(ids));
}

void HomeSelectionController::enterSelectionMode()
{
    m_container.read(homeSelectionModeProvider.notifier())->setState(true);
}

void HomeSelectionController::toggleSelectionMode()
{
    if (selectionMode())
        exitSelectionMode();
    else
        enterSelectionMode();
}

void HomeSelectionController::toggle(const QString &boardId)
{
    std::vector<QString> ids = selectedIds();
    // An id already there is taken out and any other is added at the end, so the list keeps the
    // order of selection and gets no duplicate from here.
    const auto found = std::find(ids.begin(), ids.end(), boardId);
    if (found != ids.end())
        ids.erase(found);
    else
        ids.push_back(boardId);
    setSelection(std::move(ids));
}

void HomeSelectionController::selectAll()
{
    // Replaces the selection instead of adding to it: an id that is not in selectableIds() is
    // dropped.
    setSelection(selectableIds());
}

void HomeSelectionController::clearSelection()
{
    setSelection({});
}

void HomeSelectionController::exitSelectionMode()
{
    // Turning the mode off hides the bar but keeps the ids, so the selection is emptied in a
    // second step.
    m_container.read(homeSelectionModeProvider.notifier())->setState(false);
    setSelection({});
}

void HomeSelectionController::deleteSelected()
{
    // A copy from before the question. What gets deleted is what the dialog counted, even if the
    // selection changes while it is open.
    const std::vector<QString> ids = selectedIds();
    if (ids.empty() || !m_context)
        return;
    const AppLocalizations *texts = &l10nFor(language());
    const auto count = static_cast<std::int64_t>(ids.size());
    QuestionDialog dialog{.title = texts->homeDeleteBoardsTitle(),
                          .text = texts->homeDeleteBoardsConfirm(count),
                          .cancel = texts->commonCancel(),
                          .confirm = texts->commonDelete(),
                          .confirmColor = toQColor(colors(m_context).error)};
    // Returns at once; the steps that follow are nested continuations, first the answer, then the
    // end of the deletion.
    continueWith(
        askQuestion(m_context, std::move(dialog)), this, [this, ids, texts, count](std::optional<bool> answer) {
            // The answer has three states. Both "no" and no answer at all stop here, and the
            // selection stays as it was.
            if (answer != true)
                return;
            // The services are handed over as shared pointers and the ids as a copy, so the
            // coroutine needs nothing of this controller while it deletes.
            QCoro::Task<std::vector<QString>> deleting =
                deleteHomeBoards(m_container.read(boardRepositoryProvider), m_container.read(boardSyncServiceProvider),
                                 m_container.read(defaultBoardServiceProvider), ids);
            continueWith(std::move(deleting), this, [this, texts, count](std::vector<QString> failed) {
                // With nothing failed, count is also the number deleted. The mode is left even
                // when the widget is gone; only the message needs m_context, which is checked
                // again because time has passed since the first check.
                if (failed.empty()) {
                    exitSelectionMode();
                    if (m_context)
                        SnackBar::show(m_context, texts->homeBoardsDeleted(count));
                    return;
                }
                // The boards still there stay selected, so the person can try again.
                setSelection(failed);
                if (m_context)
                    SnackBar::show(m_context, texts->homeBoardsDeleteFailed(static_cast<std::int64_t>(failed.size())));
            });
        });
}

void HomeSelectionController::sendSelected()
{
    // Copied before the patients are chosen, so a later change of the selection does not alter
    // what is sent.
    std::vector<QString> ids = selectedIds();
    // canSend() is asked again here and not left to the button's state, as this method can also be
    // called from elsewhere.
    if (ids.empty() || !m_context || !m_hooks.canSend())
        return;
    // The lambda is mutable because it moves ids on into propagate(); without it the captured list
    // would be const and would be copied instead.
    continueWith(
        m_hooks.choosePatients(m_context), this, [this, ids = std::move(ids)](std::vector<Patient> patients) mutable {
            // An empty choice ends the action with the selection kept, so the person can start
            // again.
            if (patients.empty() || !m_context)
                return;
            continueWith(m_hooks.propagate(m_context, std::move(ids), std::move(patients)), this, [this](bool sent) {
                // When nothing was sent, mode and selection stay as they are.
                if (sent)
                    exitSelectionMode();
            });
        });
}

// ---- Bar ----

HomeSelectionBar::HomeSelectionBar(HomeSelectionController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    // The style sheet below finds the bar by this name. Rename one without the other and the
    // background and border are lost.
    setObjectName(QStringLiteral("homeSelectionBar"));
    // A subclass of QWidget does not paint a style sheet's background by itself; this attribute
    // makes Qt draw it.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppPalette &p = colors(this);
    // The selector names the bar alone, so the border and background are not passed on to the
    // buttons inside it.
    setStyleSheet(QStringLiteral("#homeSelectionBar { background-color: %1; border-top: 1px solid %2; }")
                      .arg(toQColor(p.surface).name(), toQColor(p.divider).name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    AppStyle::setButtonVariant(m_cancel, ButtonVariant::text);
    row->addWidget(m_cancel);
    row->addSpacing(12);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    row->addWidget(m_label);
    row->addSpacing(8);
    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    AppStyle::setButtonVariant(m_selectAll, ButtonVariant::text);
    m_selectAll->setIcon(homeToolIcon(QStringLiteral("select_all"), toQColor(p.primary), 20));
    row->addWidget(m_selectAll);
    row->addSpacing(4);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clearSelection"));
    AppStyle::setButtonVariant(m_clear, ButtonVariant::text);
    m_clear->setIcon(homeToolIcon(QStringLiteral("deselect"), toQColor(p.primary), 20));
    row->addWidget(m_clear);
    // Takes up the free width, which keeps cancel, label and the selection buttons at the left and
    // send and delete at the right.
    row->addStretch(1);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("send"));
    AppStyle::setButtonVariant(m_send, ButtonVariant::outlined);
    m_send->setIcon(homeToolIcon(QStringLiteral("send"), toQColor(p.primary), 20));
    row->addWidget(m_send);
    row->addSpacing(12);
    // Icon and colours are not set here: they depend on whether deleting is possible, so refresh()
    // sets them.
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteBtn"));
    m_delete->setIconSize(QSize(24, 24));
    m_delete->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_delete);

    // The bar is the context object of these connections, so they end with it. The controller is
    // held by reference and must outlive the bar.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_controller.exitSelectionMode(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_controller.selectAll(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_controller.clearSelection(); });
    connect(m_send, &QPushButton::clicked, this, [this] { m_controller.sendSelected(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { m_controller.deleteSelected(); });
    connect(&m_controller, &HomeSelectionController::changed, this, &HomeSelectionBar::refresh);
    // Comes last because it touches each of the widgets made above. The signal reports later
    // changes only, so without this call the bar would start with no texts and the wrong
    // visibility.
    refresh();
}

void HomeSelectionBar::refresh()
{
    // The rest is updated even while the bar is hidden, so it is already right when it appears.
    setVisible(m_controller.barVisible());
    const AppLocalizations &texts = l10nFor(m_controller.language());
    m_label->setText(m_controller.label());
    m_cancel->setText(texts.commonCancel());
    m_selectAll->setText(texts.homeSelectAll());
    m_selectAll->setVisible(m_controller.offersSelectAll());
    m_clear->setText(texts.homeClearSelection());
    m_clear->setVisible(m_controller.offersClearSelection());
    m_send->setText(texts.homeSendToPatients());
    // Visibility and enabling are separate: without a sendable patient the button is gone, with
    // one but no selection it is shown disabled.
    m_send->setVisible(m_controller.offersSend());
    m_send->setEnabled(m_controller.sendEnabled());
    const bool canDelete = m_controller.deleteEnabled();
    m_delete->setEnabled(canDelete);
    m_delete->setToolTip(texts.commonDelete());
    const AppPalette &p = colors(this);
    // Fill and ink start in full strength and are only faded when there is nothing to delete.
    QColor fill = toQColor(p.error);
    QColor ink = toQColor(p.onPrimary);
    if (!canDelete) {
        // Alpha runs from 0 to 255, so the fill drops to about 24 percent and the icon to about
        // 55; the icon stays readable on the paler disc.
        fill.setAlpha(60);
        ink.setAlpha(140);
    }
    // The ink is part of the drawn icon, so the icon has to be made anew whenever the state
    // changes.
    m_delete->setIcon(homeToolIcon(QStringLiteral("delete"), ink, 24));
    // A radius of 20 on a 40 by 40 button gives a circle; change the size and the radius together.
    // The four numbers fill %1 to %4 in the order red, green, blue, alpha, and the alpha carries
    // the faded state into the style sheet.
    m_delete->setStyleSheet(QStringLiteral("QToolButton { background-color: rgba(%1, %2, %3, %4); border: none; "
                                           "border-radius: 20px; min-width: 40px; min-height: 40px; }")
                                .arg(fill.red())
                                .arg(fill.green())
                                .arg(fill.blue())
                                .arg(fill.alpha()));
}

} // namespace kivoru
