#include "presentation/board_edit/board_edit_screen_model.h"

#include "core/unhandled_error.h"
#include "data/providers/magnifier_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"
#include "domain/board_protection.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/router/route_state.h"

#include <QMetaMethod>

#include <utility>

namespace kivoru {

namespace {

// The workspace sync's outcome: true only when it ended without failed boards. Any failure is
// written to the diagnostic log and counts as a failed save.
QCoro::Task<bool> workspaceSyncSucceeded(std::shared_ptr<BoardSyncService> sync, QString workspace)
{
    if (!sync)
        co_return false;
    try {
        const SyncReport report = co_await sync->syncWorkspace(workspace);
        if (report.failed > 0) {
            DebugLogService::shared().log(QStringLiteral("[BoardEdit] Workspace sync left boards unsynced: ") +
                                              report.toString(),
                                          std::nullopt, QStringLiteral("warn"));
            co_return false;
        }
        co_return true;
    } catch (...) {
        // Whatever the sync threw, the person is offered to retry or leave.
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Workspace sync failed"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return false;
    }
}

// Whether a drop's tiles and their history entry were stored; a failure is logged (without the
// tiles' words).
QCoro::Task<bool> storedTileMove(std::shared_ptr<UndoRedoService> history, QString boardId,
                                 std::vector<TileEntity> before, std::vector<TileEntity> after)
{
    if (!history)
        co_return false;
    try {
        co_await history->storeMoveTiles(std::move(boardId), std::move(before), std::move(after));
        co_return true;
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Tile move not stored"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return false;
    }
}

// Runs one undo or redo; false, with the failure in the diagnostic log, when it threw. A step
// the history declined counts as run.
QCoro::Task<bool> historyStepRan(std::shared_ptr<UndoRedoService> history, QString boardId, bool redo)
{
    if (!history)
        co_return true;
    try {
        if (redo)
            co_await history->redo(std::move(boardId));
        else
            co_await history->undo(std::move(boardId));
        co_return true;
    } catch (...) {
        DebugLogService::shared().log(redo ? QStringLiteral("[BoardEdit] Redo failed")
                                           : QStringLiteral("[BoardEdit] Undo failed"),
                                      std::current_exception(), QStringLiteral("warn"));
        co_return false;
    }
}

QCoro::Task<> storedFirstCellLayout(std::shared_ptr<TileRepository> repository, std::vector<TileEntity> tiles)
{
    if (!repository)
        co_return;
    try {
        co_await repository->updateTiles(std::move(tiles));
    } catch (...) {
        // The grid shows the layout anyway and asks again the next time the board opens.
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] First-cell layout not stored"),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

} // namespace

BoardEditScreenModel::BoardEditScreenModel(ProviderContainer &container, BoardEditScreenArguments arguments,
                                           QObject *parent)
    : QObject(parent), m_container(container), m_arguments(std::move(arguments))
{
    m_idMapReady = KivoruIdMap::instance().isLoaded();
    listenToProviders();
    if (!m_idMapReady)
        waitForIdMap();
}

BoardEditScreenModel::~BoardEditScreenModel()
{
    dispose();
}

void BoardEditScreenModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_subscriptions.clear();
    if (m_pendingAnswer)
        m_pendingAnswer->answered.complete();
}

void BoardEditScreenModel::listenToProviders()
{
    m_subscriptions.push_back(m_container.listen(
        boardProvider(m_arguments.boardId), [this](const auto &, const auto &) { emit boardChanged(); }, true));
    m_subscriptions.push_back(m_container.listen(boardTilesProvider(m_arguments.boardId),
                                                 [this](const auto &, const auto &) { emit tilesChanged(); }));
    m_subscriptions.push_back(m_container.listen(undoRedoStateProvider(m_arguments.boardId),
                                                 [this](const auto &, const auto &) { emit undoRedoStateChanged(); }));
    const auto look = [this](const auto &, const auto &) { emit lookChanged(); };
    m_subscriptions.push_back(m_container.listen(userSettingsProvider, look));
    m_subscriptions.push_back(m_container.listen(highContrastModeProvider, look));
    m_subscriptions.push_back(m_container.listen(adultModeProvider, look));
    m_subscriptions.push_back(m_container.listen(tileStyleProvider, look));
    m_subscriptions.push_back(m_container.listen(magnifierProvider, look));
    m_subscriptions.push_back(m_container.listen(dynamicRowProvider, look));
    m_subscriptions.push_back(m_container.listen(imagePreferencesProvider, look));
    m_subscriptions.push_back(m_container.listen(kivoruFallbackToArasaacProvider, look));
    m_subscriptions.push_back(m_container.listen(effectiveImagePackIdProvider, look));
    m_subscriptions.push_back(m_container.listen(kivoruPictogramIdsProvider, look));
    m_subscriptions.push_back(m_container.listen(conceptCatalogProvider, look));
}

void BoardEditScreenModel::waitForIdMap()
{
    continueWith(KivoruIdMap::instance().ensureLoaded(), this, [this] {
        if (m_disposed)
            return;
        m_idMapReady = KivoruIdMap::instance().isLoaded();
        if (m_idMapReady)
            emit lookChanged();
    });
}

// --- The board and its tiles ---------------------------------------------------------------------

BoardEditScreenModel::PageKind BoardEditScreenModel::pageKind() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    if (record.isLoading())
        return PageKind::loading;
    if (record.hasError())
        return PageKind::failed;
    return record.valueOr(nullptr) ? PageKind::editor : PageKind::notFound;
}

QString BoardEditScreenModel::boardErrorText() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    return record.hasError() ? errorText(record.error()) : QString();
}

BoardEntityPtr BoardEditScreenModel::board() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    return record.hasValue() ? record.valueOr(nullptr) : nullptr;
}

BoardEditScreenModel::TilesKind BoardEditScreenModel::tilesKind() const
{
    const AsyncValue<BoardTiles> list = m_container.read(boardTilesProvider(m_arguments.boardId));
    if (list.hasError())
        return TilesKind::failed;
    return list.hasValue() ? TilesKind::ready : TilesKind::loading;
}

QString BoardEditScreenModel::tilesErrorText() const
{
    const AsyncValue<BoardTiles> list = m_container.read(boardTilesProvider(m_arguments.boardId));
    return list.hasError() ? errorText(list.error()) : QString();
}

BoardTiles BoardEditScreenModel::tiles() const
{
    const AsyncValue<BoardTiles> list = m_container.read(boardTilesProvider(m_arguments.boardId));
    return list.hasValue() ? list.valueOr({}) : BoardTiles{};
}

// --- Look and settings ---------------------------------------------------------------------------

std::optional<BoardEditLook> BoardEditScreenModel::look() const
{
    const BoardEntityPtr record = board();
    if (!record)
        return std::nullopt;
    return boardEditLook(*record, highContrast());
}

bool BoardEditScreenModel::highContrast() const
{
    return m_container.read(highContrastModeProvider);
}

bool BoardEditScreenModel::adultMode() const
{
    return m_container.read(adultModeProvider);
}

TileStyle BoardEditScreenModel::tileStyle() const
{
    return m_container.read(tileStyleProvider);
}

UserSettingsPtr BoardEditScreenModel::settings() const
{
    const AsyncValue<UserSettingsPtr> value = m_container.read(userSettingsProvider);
    return value.hasValue() ? value.valueOr(nullptr) : nullptr;
}

double BoardEditScreenModel::tileSpacingScale() const
{
    const UserSettingsPtr current = settings();
    return current ? current->tileSpacingScale : 1.0;
}

double BoardEditScreenModel::pictogramScale() const
{
    const UserSettingsPtr current = settings();
    return current ? current->pictogramScale : 1.0;
}

bool BoardEditScreenModel::magnifierOn() const
{
    return m_container.read(magnifierProvider);
}

DynamicRowState BoardEditScreenModel::band() const
{
    return m_container.read(dynamicRowProvider);
}

RenderablePictureInputs BoardEditScreenModel::renderInputs() const
{
    return renderablePictureInputs(m_container, m_idMapReady);
}

// --- Locations -------------------------------------------------------------------------------------

QString BoardEditScreenModel::workspaceRoute() const
{
    if (!m_arguments.workspace)
        return {};
    QString path = QStringLiteral("/manage-patients/") + encodePathSegment(*m_arguments.workspace);
    const BoardEntityPtr record = board();
    if (!record || !record->remoteCounterpartEmail || record->remoteCounterpartEmail->isEmpty())
        return path;
    return locationWithQuery(path, {{QStringLiteral("email"), *record->remoteCounterpartEmail}});
}

QString BoardEditScreenModel::previewRoute() const
{
    if (!m_arguments.workspace)
        return {};
    return locationWithQuery(boardRoute(m_arguments.boardId), {{QStringLiteral("workspace"), *m_arguments.workspace}});
}

// --- Leaving ---------------------------------------------------------------------------------------

void BoardEditScreenModel::leave()
{
    if (isWorkspace())
        saveWorkspace();
    else
        exitNormal();
}

void BoardEditScreenModel::exitNormal()
{
    if (m_disposed)
        return;
    // The sync service pushes the board a little later; its outcome is not shown here.
    if (const std::shared_ptr<BoardSyncService> sync = m_container.read(boardSyncServiceProvider))
        startOwned(sync->pushBoard(m_arguments.boardId), this);
    requestLocation(boardRoute(m_arguments.boardId));
}

void BoardEditScreenModel::saveWorkspace()
{
    if (m_disposed || !m_arguments.workspace || m_savingWorkspace)
        return;
    m_savingWorkspace = true;
    emit savingChanged(true);
    m_saveTarget = workspaceRoute();
    continueWith(workspaceSyncSucceeded(m_container.read(boardSyncServiceProvider), *m_arguments.workspace), this,
                 [this](bool succeeded) { onWorkspaceSynced(succeeded); });
}

void BoardEditScreenModel::onWorkspaceSynced(bool succeeded)
{
    if (m_disposed)
        return;
    if (succeeded) {
        // Saving stays on while the page is left.
        requestLocation(m_saveTarget);
        return;
    }
    m_savingWorkspace = false;
    emit savingChanged(false);
    if (!isSignalConnected(QMetaMethod::fromSignal(&BoardEditScreenModel::saveFailedDialogRequested)))
        return; // no view to ask: as if the dialog was dismissed
    auto pending = std::make_shared<PendingAnswer>();
    m_pendingAnswer = pending;
    continueWith(answerOf(pending), this, [this](SaveFailedAnswer answer) { onSaveFailedAnswer(answer); });
    emit saveFailedDialogRequested();
}

QCoro::Task<BoardEditScreenModel::SaveFailedAnswer>
BoardEditScreenModel::answerOf(std::shared_ptr<PendingAnswer> pending)
{
    Completion answered = pending->answered;
    co_await answered;
    const SaveFailedAnswer answer = pending->answer;
    co_return answer;
}

void BoardEditScreenModel::answerSaveFailed(SaveFailedAnswer answer)
{
    const std::shared_ptr<PendingAnswer> pending = std::exchange(m_pendingAnswer, nullptr);
    if (!pending || pending->answered.isDone())
        return;
    pending->answer = answer;
    pending->answered.complete();
}

void BoardEditScreenModel::onSaveFailedAnswer(SaveFailedAnswer answer)
{
    if (m_disposed)
        return;
    switch (answer) {
    case SaveFailedAnswer::leave:
        requestLocation(m_saveTarget);
        break;
    case SaveFailedAnswer::retry:
        saveWorkspace();
        break;
    case SaveFailedAnswer::dismissed:
        break;
    }
}

void BoardEditScreenModel::openPreview()
{
    if (isWorkspace())
        requestLocation(previewRoute());
}

void BoardEditScreenModel::toggleMagnifier()
{
    m_container.read(magnifierProvider.notifier())->toggle();
}

void BoardEditScreenModel::requestLocation(const QString &location)
{
    if (!m_disposed)
        emit locationRequested(location);
}

// --- Selection wiring --------------------------------------------------------------------------------

void BoardEditScreenModel::onMultiSelectChanged(bool on)
{
    if (on == m_multiSelect)
        return;
    if (on)
        m_multiSelect = true;
    else
        endMultiSelect();
    emit selectionChanged();
}

void BoardEditScreenModel::onSelectionCountChanged(int count)
{
    if (count == m_selectionCount)
        return;
    m_selectionCount = count;
    emit selectionChanged();
}

void BoardEditScreenModel::exitMultiSelect()
{
    // The grid leaves its own multi-selection when its inputs say multi-select is off.
    endMultiSelect();
    emit selectionChanged();
}

void BoardEditScreenModel::endMultiSelect()
{
    m_multiSelect = false;
    m_selectionCount = 0;
    m_batchPanelOpen = false;
    m_batchChangedFields.clear();
}

void BoardEditScreenModel::setBatchPanel(bool open, QSet<QString> changedFields)
{
    m_batchPanelOpen = open;
    m_batchChangedFields = std::move(changedFields);
    emit selectionChanged();
}

// --- Dragging ------------------------------------------------------------------------------------

void BoardEditScreenModel::moveTiles(std::vector<TileEntity> before, std::vector<TileEntity> after)
{
    if (m_disposed)
        return;
    continueWith(storedTileMove(m_container.read(undoRedoServiceProvider), m_arguments.boardId, std::move(before),
                                std::move(after)),
                 this, [this](bool stored) {
                     if (!stored && !m_disposed)
                         emit changeNotSaved();
                 });
}

void BoardEditScreenModel::storeFirstCellLayout(std::vector<TileEntity> tiles)
{
    const BoardEntityPtr record = board();
    if (m_disposed || !record || isContentEditProtected(*record) || tiles.empty())
        return;
    startOwned(storedFirstCellLayout(m_container.read(tileRepositoryProvider), std::move(tiles)), this);
}

void BoardEditScreenModel::undoBySwipe()
{
    if (m_disposed)
        return;
    if (const std::shared_ptr<UndoRedoService> history = m_container.read(undoRedoServiceProvider))
        continueWith(history->undo(m_arguments.boardId), this, [](bool) {});
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->undoTriggered(m_arguments.boardId), this);
}

void BoardEditScreenModel::redoBySwipe()
{
    if (m_disposed)
        return;
    if (const std::shared_ptr<UndoRedoService> history = m_container.read(undoRedoServiceProvider))
        continueWith(history->redo(m_arguments.boardId), this, [](bool) {});
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->redoTriggered(m_arguments.boardId), this);
}

// --- The edit history -----------------------------------------------------------------------------

UndoRedoState BoardEditScreenModel::undoRedoState() const
{
    const AsyncValue<UndoRedoState> state = m_container.read(undoRedoStateProvider(m_arguments.boardId));
    return state.hasValue() ? state.valueOr(UndoRedoState{}) : UndoRedoState{};
}

void BoardEditScreenModel::undo()
{
    runHistoryStep(false);
}

void BoardEditScreenModel::redo()
{
    runHistoryStep(true);
}

void BoardEditScreenModel::runHistoryStep(bool redo)
{
    if (m_disposed)
        return;
    continueWith(historyStepRan(m_container.read(undoRedoServiceProvider), m_arguments.boardId, redo), this,
                 [this, redo](bool ran) {
                     // The event follows the step whatever it did.
                     if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
                         startOwned(redo ? analytics->redoTriggered(m_arguments.boardId)
                                         : analytics->undoTriggered(m_arguments.boardId),
                                    this);
                     if (!ran && !m_disposed)
                         emit undoRedoFailed();
                 });
}

} // namespace kivoru
