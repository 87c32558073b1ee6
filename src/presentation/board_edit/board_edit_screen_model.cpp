/*
 * Runs the board editor's logic without touching widgets: it listens to the providers of one
 * board, turns their changes into signals, and answers a view's questions by reading the providers
 * again at that moment. Actions that need a wait go through the coroutines in the anonymous
 * namespaces, which take services and values as parameters and turn exceptions into a plain
 * result. A continuation on the model then emits a signal such as changeNotSaved. The flags for
 * saving, batch saving and row generation keep a second run from starting, and m_disposed silences
 * continuations that finish after dispose().
 */
#include "presentation/board_edit/board_edit_screen_model.h"

#include "core/l10n/auth_messages.h"
#include "core/unhandled_error.h"
#include "core/uuid.h"
#include "data/providers/board_sync_providers.h"
#include "data/providers/catalog_providers.h"
#include "data/providers/magnifier_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/kivoru_id_map.h"
#include "domain/board_language.h"
#include "domain/board_organizer_service.h"
#include "domain/board_protection.h"
#include "domain/repositories/tile_repository.h"
#include "domain/services/board_generator_service.h"
#include "domain/services/board_sync_service.h"
#include "domain/services/undo_redo_service.h"
#include "platform/owned_task.h"
#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/router/route_state.h"
#include "presentation/theme/localization_scope.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace kivoru {

namespace {

// The workspace sync's outcome: true only when it ended without failed boards. Any failure is
// written to the diagnostic log and counts as a failed save.
QCoro::Task<bool> workspaceSyncSucceeded(std::shared_ptr<BoardSyncService> sync, QString workspace)
{
    // Without a sync service nothing can reach the workspace, so this takes the same path as a
    // failed sync and leads to the retry dialog.
    if (!sync)
        co_return false;
    try {
        const SyncReport report = co_await sync->syncWorkspace(workspace);
        // A sync can end without throwing and still leave boards behind: a report with failed = 1
        // counts as a failed save however many other boards went through.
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
    // False here makes the callers emit changeNotSaved, so a missing history service is not
    // mistaken for a stored change.
    if (!history)
        co_return false;
    try {
        // The tiles before and after travel in one call, so the step back is built from the same
        // lists as the write itself.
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
    // No history means there is no step to run, which is not a failure: the caller then shows no
    // undo or redo error.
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

// Writes the computed cells straight through the tile repository, not through the undo service
// that user moves use. It returns no result, so a failure shows up in the log alone.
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

// What one generation of the dynamic row asks for and works with, taken before its first wait.
struct EditorRowRequest {
    // The services are held by shared pointers so that they outlive the waits of the generation
    // even if the model goes away meanwhile.
    std::shared_ptr<BoardGeneratorService> generator;
    std::shared_ptr<AacImageProvider> pictures;
    std::shared_ptr<WordOverrides> overrides;
    std::shared_ptr<DynamicRowNotifier> row;
    std::shared_ptr<AnalyticsService> analytics;
    QString boardId;
    QString boardName;
    // Both the number of words asked for and the upper limit of tiles made from the answer; it
    // comes from the board's column count.
    int wordCount = 0;
    int gridRows = 0;
    // Words of the board's ordinary tiles, without those of the current dynamic row.
    QStringList existingWords;
    QString languageCode;
    std::optional<QString> userName;
    std::optional<UserGender> userGender;
    std::optional<QString> userDescription;
    QString prompt;
    // Called with a word while the answer is still coming in. It is moved into the generator call,
    // so the request no longer holds it afterwards.
    BoardGeneratorService::WordCallback onWord;
};

// The three endings differ in the message shown: success, a quota message that can name the reset
// time, or a general failure.
enum class EditorRowOutcome { created, quotaExhausted, failed };

// Starts out as failed, so returning an empty result from a catch block already means failure.
struct EditorRowResult {
    EditorRowOutcome outcome = EditorRowOutcome::failed;
    // Filled only together with quotaExhausted, and even then it may be empty if the error carries
    // no reset time.
    std::optional<DateTime> quotaResetsAt;
};

// The band tile of the word at `index` of a generated row.
TileEntity editorRowTile(const QString &boardId, const GeneratedWord &word, int index, const QString &imagePath,
                         std::optional<QString> nikud, const DateTime &stamp)
{
    // The index serves as both column and sort order, with the row fixed at 0: the third word has
    // index 2 and lands in column 2 with sort order 2. A word without a picture is marked custom
    // with an empty path instead of claiming a catalogue source.
    return TileEntity{
        .id = newUuidV4(),
        .boardId = boardId,
        .wordHebrew = word.wordHebrew,
        .wordCategory = word.category,
        .imageSource = imagePath.isEmpty() ? ImageSource::custom : ImageSource::arasaac,
        .imagePath = imagePath,
        // Tiles draw catalogue pictures by id; the catalogue names its own by their path.
        .kivoruId = kivoruIdFromOwnAssetPath(imagePath),
        .imagePinned = false,
        .source = QStringLiteral("ai"),
        .soundSource = SoundSource::tts,
        .tileAction = TileAction::addWord,
        .speakOnNavigate = false,
        .isAnchored = false,
        .isCorePack = false,
        .isDynamicRow = true,
        .nikudText = std::move(nikud),
        .gridColumn = index,
        .gridRow = 0,
        .gridColumnSpan = 1,
        .gridRowSpan = 1,
        .sortOrder = index,
        .createdAt = stamp,
        .updatedAt = stamp,
    };
}

// Asks for the row, looks up each word's picture and vowel marks one word after the other and
// puts the tiles in the dynamic row. Every failure is caught: the row then keeps its tiles and
// no event is sent. The log names no word and no prompt.
QCoro::Task<EditorRowResult> generatedEditorRow(EditorRowRequest request)
{
    // Started before the request, so the time reported to analytics covers the generator's answer
    // and also the picture and vowel lookups.
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        const std::vector<GeneratedWord> answer = co_await request.generator->generateDynamicRow(
            request.boardName, request.existingWords, request.languageCode, std::move(request.onWord), request.prompt,
            request.userDescription, request.userGender, request.userName, request.wordCount);
        // Taken once so that the tiles of one row share the same creation and update time.
        const DateTime stamp = DateTime::now();
        // The answer may be longer or shorter than asked. With 5 columns, 7 words give 5 tiles and
        // 3 words give 3; a negative word count is raised to 0 first, so the reserve below cannot
        // receive a negative size.
        const int count = std::min(static_cast<int>(answer.size()), std::max(request.wordCount, 0));
        std::vector<TileEntityPtr> tiles;
        tiles.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const GeneratedWord &word = answer[static_cast<std::size_t>(i)];
            const QString category = enumName(word.category);
            // Stays empty when there is no picture provider, and the tile is then made without a
            // picture.
            QString imagePath;
            if (request.pictures)
                imagePath = co_await request.pictures->getImagePath(word.wordHebrew, category, request.languageCode);
            // Stays unset when there are no word overrides, so the tile carries no vowel marks of
            // its own.
            std::optional<QString> nikud;
            if (request.overrides)
                nikud = co_await request.overrides->nikudFor(word.wordHebrew, category);
            tiles.push_back(std::make_shared<const TileEntity>(
                editorRowTile(request.boardId, word, i, imagePath, std::move(nikud), stamp)));
        }
        // The row is replaced in one go after the loop. A lookup that throws at the fourth word
        // therefore leaves the previous row whole instead of a half-filled new one.
        request.row->setTiles(tiles, request.gridRows);
        // The number sent is the size of the whole answer, before the cap: 7 words for 5 columns
        // are reported as 7.
        if (request.analytics)
            request.analytics->dynamicRowGenerated(request.boardId,
                                                   static_cast<AnalyticsService::Number>(answer.size()),
                                                   stopwatch.elapsed(), request.prompt);
        co_return EditorRowResult{.outcome = EditorRowOutcome::created};
    } catch (const BoardGenerationException &error) {
        // Quota is tested before network, so an error that answers yes to both is logged as quota
        // exhausted, in line with the outcome returned below.
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Dynamic row not generated: ") +
                                          (error.isQuotaExhausted() ? QStringLiteral("AI quota exhausted")
                                           : error.isNetworkOrServer()
                                               ? QStringLiteral("backend unreachable or failing")
                                               : QStringLiteral("no usable answer")),
                                      std::nullopt, std::nullopt, QStringLiteral("warn"));
        // Kept apart from other failures because the person can only wait here, and the reset time
        // is needed for the message.
        if (error.isQuotaExhausted())
            co_return EditorRowResult{.outcome = EditorRowOutcome::quotaExhausted,
                                      .quotaResetsAt = error.quotaResetsAt()};
        co_return EditorRowResult{};
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Dynamic row not generated"), std::current_exception(),
                                      QStringLiteral("warn"));
        co_return EditorRowResult{};
    }
}

// Whether a dynamic-row board setting was stored with its entry (also true when the board is
// gone, which stores nothing); a failure is logged. `stored` tells whether anything was written.
QCoro::Task<bool> storedEditorRowSetting(std::shared_ptr<UndoRedoService> history, QString boardId,
                                         UndoRedoService::BoardUpdate update, std::shared_ptr<bool> stored)
{
    if (!history)
        co_return false;
    // The flag behind `stored` is written only after the wait succeeds, so on an exception it
    // keeps the caller's initial false.
    try {
        *stored = co_await history->storeBoardUpdate(std::move(boardId), std::move(update));
        co_return true;
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Dynamic row setting not stored"),
                                      std::current_exception(), QStringLiteral("warn"));
        co_return false;
    }
}

// Switches the board's dynamic row over the board as stored, then shows or hides the row and
// reports the new value. False when the store failed (nothing changed then).
QCoro::Task<bool> switchedEditorRow(std::shared_ptr<UndoRedoService> history, std::shared_ptr<DynamicRowNotifier> row,
                                    std::shared_ptr<AnalyticsService> analytics, QString boardId)
{
    // Set on the database worker from the live board: quick switches stored one after the
    // other each flip the value the one before left.
    const auto enabled = std::make_shared<bool>(false);
    // The closure runs inside the history call, so the new value leaves it through the shared flag
    // and is read after the wait. A stored value of false makes the flag true, and the row is then
    // marked visible.
    UndoRedoService::BoardUpdate update = [enabled](const BoardEntity &stored) {
        *enabled = !stored.dynamicRowEnabled;
        return BoardEntityChanges{.dynamicRowEnabled = *enabled};
    };
    const auto stored = std::make_shared<bool>(false);
    // The board id is copied here and not moved, because the analytics call at the end still needs
    // it.
    if (!co_await storedEditorRowSetting(std::move(history), boardId, std::move(update), stored))
        co_return false;
    // With the board gone the update did not take effect and the enabled flag says nothing about
    // the row, so neither the row nor analytics is touched. Returning true keeps the caller from
    // reporting a failed change.
    if (!*stored)
        co_return true;
    // The row changes only after the store succeeded, so what is visible does not run ahead of
    // what is saved.
    if (*enabled)
        row->markVisible();
    else
        row->hide();
    if (analytics)
        analytics->dynamicRowToggled(boardId, *enabled);
    co_return true;
}

} // namespace

// Subscribes to the providers at once and waits for the id map only when it is not loaded yet.
// Signals emitted during construction reach nobody, so a view has to read the getters for its
// first build.
BoardEditScreenModel::BoardEditScreenModel(ProviderContainer &container, BoardEditScreenArguments arguments,
                                           QObject *parent)
    : QObject(parent), m_container(container), m_arguments(std::move(arguments))
{
    m_idMapReady = KivoruIdMap::instance().isLoaded();
    listenToProviders();
    if (!m_idMapReady)
        waitForIdMap();
}

// Repeats the clean-up for owners that did not call dispose() themselves; after an earlier call it
// does nothing.
BoardEditScreenModel::~BoardEditScreenModel()
{
    dispose();
}

// Ends the model's active life ahead of its destruction. Continuations may still arrive
// afterwards, which is why they look at m_disposed before they emit.
void BoardEditScreenModel::dispose()
{
    if (m_disposed)
        return;
    // Set before the pending answer is completed below: that completion can lead to
    // onSaveFailedAnswer, which must already see the model as disposed and do nothing.
    m_disposed = true;
    m_subscriptions.clear();
    // A coroutine may still be waiting for the dialog's answer. Completing it lets that coroutine
    // finish and release its state instead of staying suspended.
    if (m_pendingAnswer)
        m_pendingAnswer->answered.complete();
}

// The handlers ignore the old and new values and only emit a signal; the view then reads the
// current state through the getters. Board, tiles and history each have their own signal, while
// the rest shares lookChanged.
void BoardEditScreenModel::listenToProviders()
{
    m_subscriptions.push_back(m_container.listen(
        boardProvider(m_arguments.boardId), [this](const auto &, const auto &) { emit boardChanged(); }, true));
    m_subscriptions.push_back(m_container.listen(boardTilesProvider(m_arguments.boardId),
                                                 [this](const auto &, const auto &) { emit tilesChanged(); }));
    m_subscriptions.push_back(m_container.listen(undoRedoStateProvider(m_arguments.boardId),
                                                 [this](const auto &, const auto &) { emit undoRedoStateChanged(); }));
    // One handler serves the providers below because each of them affects only how the page is
    // drawn. A new provider that influences drawing has to be added here, or the page keeps its
    // old look until something else changes.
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

// The flag is read again after the wait instead of being assumed true, since loading may end
// without a usable map. In that case no signal follows, and renderInputs() keeps passing false.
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
    // Loading is tested before the error, so a record that reports both shows the progress ring. A
    // record that arrived as null means the board does not exist, which is different from one that
    // has not arrived.
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    if (record.isLoading())
        return PageKind::loading;
    if (record.hasError())
        return PageKind::failed;
    return record.valueOr(nullptr) ? PageKind::editor : PageKind::notFound;
}

// Empty unless the board's stream failed; it belongs to PageKind::failed.
QString BoardEditScreenModel::boardErrorText() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    return record.hasError() ? errorText(record.error()) : QString();
}

// Null covers three cases alike: still loading, failed and not found. Callers must test for null,
// and use pageKind() when the difference matters.
BoardEntityPtr BoardEditScreenModel::board() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProvider(m_arguments.boardId));
    return record.hasValue() ? record.valueOr(nullptr) : nullptr;
}

// Here the error comes first and a held value beats loading, so a list that is being refreshed
// while it keeps its value still counts as ready and the grid stays up.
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

// An empty list can also mean that the tiles are loading or failed; tilesKind() tells these cases
// from a board without tiles.
BoardTiles BoardEditScreenModel::tiles() const
{
    const AsyncValue<BoardTiles> list = m_container.read(boardTilesProvider(m_arguments.boardId));
    return list.hasValue() ? list.valueOr({}) : BoardTiles{};
}

// --- Look and settings ---------------------------------------------------------------------------

std::optional<BoardEditLook> BoardEditScreenModel::look() const
{
    // The look is derived from the board's own record, so there is none until the board has
    // loaded.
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

// Null until the settings have loaded or when they failed; the two scales below then fall back to
// 1.0, which changes no size.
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

// The id map's state is passed along because the map is no provider: its readiness is tracked by
// this model and announced through lookChanged.
RenderablePictureInputs BoardEditScreenModel::renderInputs() const
{
    return renderablePictureInputs(m_container, m_idMapReady);
}

// --- Locations -------------------------------------------------------------------------------------

QString BoardEditScreenModel::workspaceRoute() const
{
    // An empty string means that the board was not opened from a workspace. Otherwise the
    // workspace becomes one encoded path segment: "ab" gives /manage-patients/ab, with an email
    // query added when the board names a counterpart.
    if (!m_arguments.workspace)
        return {};
    QString path = QStringLiteral("/manage-patients/") + encodePathSegment(*m_arguments.workspace);
    const BoardEntityPtr record = board();
    // A board that is not loaded, has no counterpart or has an empty address still yields a usable
    // location, just without the query.
    if (!record || !record->remoteCounterpartEmail || record->remoteCounterpartEmail->isEmpty())
        return path;
    return locationWithQuery(path, {{QStringLiteral("email"), *record->remoteCounterpartEmail}});
}

QString BoardEditScreenModel::previewRoute() const
{
    // Empty outside a workspace; openPreview() checks for that case before it asks for this
    // location.
    if (!m_arguments.workspace)
        return {};
    return locationWithQuery(boardRoute(m_arguments.boardId), {{QStringLiteral("workspace"), *m_arguments.workspace}});
}

// --- Leaving ---------------------------------------------------------------------------------------

void BoardEditScreenModel::leave()
{
    // The two ways out differ in waiting: a workspace board leaves only after its sync has
    // succeeded or the person chose to leave anyway, while an ordinary board leaves at once.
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

// Starts the sync and returns; the rest follows in onWorkspaceSynced. After a failure the dialog's
// answer may lead back here for another try, as often as the person chooses retry.
void BoardEditScreenModel::saveWorkspace()
{
    // Since the flag stays set after a successful save, a second press while the page is closing
    // starts no second sync.
    if (m_disposed || !m_arguments.workspace || m_savingWorkspace)
        return;
    m_savingWorkspace = true;
    emit savingChanged(true);
    // Worked out before the wait, so the place to go is fixed even if the board's record changes
    // or disappears during the sync.
    m_saveTarget = workspaceRoute();
    continueWith(workspaceSyncSucceeded(m_container.read(boardSyncServiceProvider), *m_arguments.workspace), this,
                 [this](bool succeeded) { onWorkspaceSynced(succeeded); });
}

// Either leaves the page or starts the question round: store a pending answer, wait for it, then
// ask the view.
void BoardEditScreenModel::onWorkspaceSynced(bool succeeded)
{
    if (m_disposed)
        return;
    if (succeeded) {
        // Saving stays on while the page is left.
        requestLocation(m_saveTarget);
        return;
    }
    // Cleared before the dialog is requested, because a retry goes through saveWorkspace(), which
    // refuses to run while the flag is set.
    m_savingWorkspace = false;
    emit savingChanged(false);
    if (!isSignalConnected(QMetaMethod::fromSignal(&BoardEditScreenModel::saveFailedDialogRequested)))
        return; // no view to ask: as if the dialog was dismissed
    // Shared between the model, which completes it, and the coroutine, which waits on it, so that
    // either side may let go first.
    auto pending = std::make_shared<PendingAnswer>();
    m_pendingAnswer = pending;
    // The wait is set up before the signal goes out. A view that answers directly inside its
    // handler then finds the pending answer in place and the continuation attached.
    continueWith(answerOf(pending), this, [this](SaveFailedAnswer answer) { onSaveFailedAnswer(answer); });
    emit saveFailedDialogRequested();
}

// Holds the pending answer by value, since answerSaveFailed() empties the model's member before
// completing it. The answer is read only after the wait, when it has been written; if dispose()
// ended the wait, it is still the initial value.
QCoro::Task<BoardEditScreenModel::SaveFailedAnswer>
BoardEditScreenModel::answerOf(std::shared_ptr<PendingAnswer> pending)
{
    Completion answered = pending->answered;
    co_await answered;
    const SaveFailedAnswer answer = pending->answer;
    co_return answer;
}

// Taking the pending answer out of the member makes the first answer count: a second call, or one
// with no dialog open, finds null and does nothing.
void BoardEditScreenModel::answerSaveFailed(SaveFailedAnswer answer)
{
    const std::shared_ptr<PendingAnswer> pending = std::exchange(m_pendingAnswer, nullptr);
    if (!pending || pending->answered.isDone())
        return;
    // Written before the completion, because completing may resume the waiting coroutine, which
    // reads this field next.
    pending->answer = answer;
    pending->answered.complete();
}

// Leaving goes to the location fixed at the start of the save, without another sync. Dismissing
// needs no step, since saving was already switched off before the dialog.
void BoardEditScreenModel::onSaveFailedAnswer(SaveFailedAnswer answer)
{
    if (m_disposed)
        return;
    switch (answer) {
    // Uses the stored target and not a fresh workspaceRoute(), so leaving after a failure ends at
    // the same place as a successful save.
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
    // Only workspace boards have a preview location; for others a press has no effect.
    if (isWorkspace())
        requestLocation(previewRoute());
}

void BoardEditScreenModel::toggleMagnifier()
{
    m_container.read(magnifierProvider.notifier())->toggle();
}

// The common exit for locations, so that a late continuation cannot navigate after the page was
// disposed.
void BoardEditScreenModel::requestLocation(const QString &location)
{
    if (!m_disposed)
        emit locationRequested(location);
}

// --- Selection wiring --------------------------------------------------------------------------------

void BoardEditScreenModel::onMultiSelectChanged(bool on)
{
    // Ignoring an unchanged value stops an echo: after exitMultiSelect() has set the flag to
    // false, a grid that reports false in turn causes no further signal.
    if (on == m_multiSelect)
        return;
    // Switching on sets only the flag, and the count arrives through onSelectionCountChanged.
    // Switching off also closes the batch panel and drops its changes.
    if (on)
        m_multiSelect = true;
    else
        endMultiSelect();
    emit selectionChanged();
}

void BoardEditScreenModel::onSelectionCountChanged(int count)
{
    // Repeated reports of the same count cause no rebuild.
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

// Resets the state without emitting, so that callers can send one selectionChanged when everything
// is consistent. The batch values may stay as they are, because opening the panel seeds them anew.
void BoardEditScreenModel::endMultiSelect()
{
    m_multiSelect = false;
    m_selectionCount = 0;
    m_batchPanelOpen = false;
    m_batchChangedFields.clear();
}

// --- Batch edit --------------------------------------------------------------------------------------

void BoardEditScreenModel::openBatchEditPanel(const std::vector<QString> &selectedIds)
{
    // While a batch is being stored the panel must keep its values and its list of changes, so it
    // cannot be opened afresh.
    if (m_disposed || m_batchSaving)
        return;
    const QSet<QString> selected(selectedIds.begin(), selectedIds.end());
    const BoardTiles current = tiles();
    // The first match follows the order of the board's tiles, not of the selection: with tiles A,
    // B, C and a selection of C then A, the panel starts with the values of A.
    const auto first = std::find_if(current.begin(), current.end(),
                                    [&selected](const TileEntityPtr &tile) { return selected.contains(tile->id); });
    // Null is passed when none of the selected tiles is on the board any more, for example after
    // they were deleted meanwhile.
    m_batchValues = TileBatchValues::seededFrom(first == current.end() ? nullptr : first->get());
    // The seeded values come from one tile and are not edits. Starting with no changed fields
    // keeps them apart from what the person really alters.
    m_batchChangedFields.clear();
    m_batchPanelOpen = true;
    emit selectionChanged();
}

// Applies one edit to the panel's values and records which fields it touched. The keys form a set,
// so changing the same field twice lists it once. A setter that alters a field without naming its
// key would leave that change out of the list given to batchWrite.
void BoardEditScreenModel::changeBatch(const QSet<QString> &keys, const std::function<void(TileBatchValues &)> &set)
{
    if (m_disposed || !m_batchPanelOpen || m_batchSaving)
        return;
    set(m_batchValues);
    m_batchChangedFields.unite(keys);
    emit selectionChanged();
}

// Closes the panel but leaves multi-select on, so the selection is still there for another action.
void BoardEditScreenModel::cancelBatchEdit()
{
    if (m_disposed || !m_batchPanelOpen || m_batchSaving)
        return;
    m_batchPanelOpen = false;
    m_batchChangedFields.clear();
    emit selectionChanged();
}

// Builds the write from the current tiles, the selection and the changed fields, then stores it
// with the same coroutine as a drag. The ids are passed in at save time, so they may differ from
// those the panel was opened with.
void BoardEditScreenModel::saveBatchEdit(const std::vector<QString> &selectedIds)
{
    if (m_disposed || !m_batchPanelOpen || m_batchSaving)
        return;
    TileBatchWrite write = batchWrite(tiles(), selectedIds, m_batchChangedFields, m_batchValues, DateTime::now());
    // With no tile to write, the batch ends as a success would, but without calling the history
    // service.
    if (write.before.empty()) {
        exitMultiSelect();
        return;
    }
    // Until the store returns, opening, changing, cancelling and saving the batch are all refused,
    // so the values cannot shift under a running write.
    m_batchSaving = true;
    continueWith(storedTileMove(m_container.read(undoRedoServiceProvider), m_arguments.boardId, std::move(write.before),
                                std::move(write.after)),
                 this, [this](bool stored) {
                     m_batchSaving = false;
                     if (m_disposed)
                         return;
                     // Success closes the panel and the selection together. After a failure both
                     // stay, with the changed fields intact, so that the person can press save
                     // again.
                     if (stored)
                         exitMultiSelect();
                     else
                         emit changeNotSaved();
                 });
}

// --- Dragging ------------------------------------------------------------------------------------

void BoardEditScreenModel::moveTiles(std::vector<TileEntity> before, std::vector<TileEntity> after)
{
    // Takes over both lists and returns before they are stored; only a failure is reported back,
    // through changeNotSaved.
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
    // Protected boards and empty lists are skipped silently, because this layout is computed and
    // not an edit the person made and would miss.
    const BoardEntityPtr record = board();
    if (m_disposed || !record || isContentEditProtected(*record) || tiles.empty())
        return;
    startOwned(storedFirstCellLayout(m_container.read(tileRepositoryProvider), std::move(tiles)), this);
}

// Unlike undo(), this starts the analytics event without waiting for the step to end, and the
// step's result is not used.
void BoardEditScreenModel::undoBySwipe()
{
    if (m_disposed)
        return;
    if (const std::shared_ptr<UndoRedoService> history = m_container.read(undoRedoServiceProvider))
        continueWith(history->undo(m_arguments.boardId), this, [](bool) {});
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->undoTriggered(m_arguments.boardId), this);
}

// The counterpart of undoBySwipe() for redo, with the same order: the step is started first, then
// the event, and neither waits for the other.
void BoardEditScreenModel::redoBySwipe()
{
    if (m_disposed)
        return;
    if (const std::shared_ptr<UndoRedoService> history = m_container.read(undoRedoServiceProvider))
        continueWith(history->redo(m_arguments.boardId), this, [](bool) {});
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        startOwned(analytics->redoTriggered(m_arguments.boardId), this);
}

// --- The dynamic row ---------------------------------------------------------------------------------

void BoardEditScreenModel::generateDynamicRow(QString prompt)
{
    // One generation at a time: a second request would replace the row and mix its progress words
    // with those of the first.
    if (m_disposed || m_generatingDynamicRow)
        return;
    std::shared_ptr<BoardGeneratorService> generator = m_container.read(boardGeneratorServiceProvider);
    // Without a generator the person gets a message at once, and the generating state is not
    // entered.
    if (!generator) {
        requestToast(l10nFor(m_container.read(appLanguageProvider)).serviceUnavailableNow(), ToastType::error);
        return;
    }
    const BoardEntityPtr record = board();
    if (!record)
        return;

    // Set only after the early returns above, since none of them would clear it again. From here
    // on endDynamicRowGeneration() has to run, which the continuation does for each outcome.
    m_generatingDynamicRow = true;
    m_dynamicRowProgress.reset();
    emit dynamicRowGenerationChanged();

    // Filled completely before the first wait, so later changes to the board or the settings do
    // not mix into a running generation.
    EditorRowRequest request;
    request.generator = std::move(generator);
    request.pictures = m_container.read(aacImageProvider);
    request.overrides = m_container.read(wordOverridesProvider);
    request.row = m_container.read(dynamicRowProvider.notifier());
    request.analytics = m_container.read(analyticsServiceProvider);
    request.boardId = record->id;
    request.boardName = record->name;
    // One word for each column: a board with 6 columns asks for 6 words.
    request.wordCount = record->gridColumns;
    request.gridRows = record->gridRows;
    // Tiles of the present dynamic row are left out, so the words about to be replaced are not
    // given to the generator as part of the board.
    for (const TileEntityPtr &tile : tiles()) {
        if (!tile->isDynamicRow)
            request.existingWords.append(tile->wordHebrew);
    }
    // Must come after the loop, because the language is judged from the collected words; the app's
    // language is the fallback.
    request.languageCode =
        appLanguageCode(boardLanguageOr(request.existingWords, m_container.read(appLanguageProvider)));
    // When the settings have not loaded, the three profile fields stay unset and the generation
    // goes on without them.
    if (const UserSettingsPtr profile = settings()) {
        request.userName = profile->userName;
        request.userGender = profile->userGender;
        request.userDescription = profile->userDescription;
    }
    request.prompt = std::move(prompt);
    // The generator keeps this callback during its work, which can outlast the model. The QPointer
    // becomes null when the model is destroyed, and a late word is then dropped.
    request.onWord = [model = QPointer<BoardEditScreenModel>(this)](const QString &word) {
        if (model)
            model->onDynamicRowWord(word);
    };
    // The coroutine turns its failures into a result, so each ending arrives here and the
    // generating state is lifted. The texts are looked up now, not at the start, so a language
    // switched meanwhile is respected.
    continueWith(generatedEditorRow(std::move(request)), this, [this](EditorRowResult result) {
        const AppLocalizations &texts = l10nFor(m_container.read(appLanguageProvider));
        switch (result.outcome) {
        case EditorRowOutcome::created:
            requestToast(texts.dynamicRowCreated(), ToastType::success);
            break;
        case EditorRowOutcome::quotaExhausted:
            // The quota message stays for 6 seconds, against 4 for a general failure.
            requestToast(aiQuotaExhaustedMessage(texts, result.quotaResetsAt), ToastType::error,
                         std::chrono::milliseconds(6000));
            break;
        case EditorRowOutcome::failed:
            requestToast(texts.dynamicRowGenerationFailed(), ToastType::error, std::chrono::milliseconds(4000));
            break;
        }
        endDynamicRowGeneration();
    });
}

// Shows the word being made as progress text; the next word replaces it.
void BoardEditScreenModel::onDynamicRowWord(const QString &word)
{
    // A word that arrives after the generation has ended must not bring back a progress text that
    // nothing would clear.
    if (!m_generatingDynamicRow)
        return;
    m_dynamicRowProgress = l10nFor(m_container.read(appLanguageProvider)).dynamicRowCreatingWord(word);
    if (!m_disposed)
        emit dynamicRowGenerationChanged();
}

// Clears the flag and the text together before the signal, so a view that reads them in its
// handler sees the finished state.
void BoardEditScreenModel::endDynamicRowGeneration()
{
    m_generatingDynamicRow = false;
    m_dynamicRowProgress.reset();
    if (!m_disposed)
        emit dynamicRowGenerationChanged();
}

// Refused during a generation, which would otherwise fill a row that is being hidden. The new
// value is not decided here but from the stored board, inside switchedEditorRow.
void BoardEditScreenModel::toggleDynamicRow()
{
    if (m_disposed || m_generatingDynamicRow || !board())
        return;
    continueWith(switchedEditorRow(m_container.read(undoRedoServiceProvider),
                                   m_container.read(dynamicRowProvider.notifier()),
                                   m_container.read(analyticsServiceProvider), m_arguments.boardId),
                 this, [this](bool ok) {
                     if (!ok && !m_disposed)
                         emit changeNotSaved();
                 });
}

void BoardEditScreenModel::setDynamicRowColor(QString hex)
{
    const BoardEntityPtr record = board();
    // Choosing the colour already set writes nothing and so adds no step to the history.
    if (m_disposed || !record || record->dynamicRowColor == hex)
        return;
    // The closure owns a copy of the colour because it runs later, after this method has returned.
    // It names that one field and leaves the stored board's other fields out of the change.
    UndoRedoService::BoardUpdate update = [hex](const BoardEntity &) {
        return BoardEntityChanges{.dynamicRowColor = hex};
    };
    // The flag that tells whether something was written is not needed here, so a throwaway one is
    // passed: a board that vanished causes no message.
    continueWith(storedEditorRowSetting(m_container.read(undoRedoServiceProvider), m_arguments.boardId,
                                        std::move(update), std::make_shared<bool>(false)),
                 this, [this](bool ok) {
                     if (!ok && !m_disposed)
                         emit changeNotSaved();
                 });
}

// Empties the row directly in its notifier without calling the history service. It is refused
// during a generation, whose result would fill the row again.
void BoardEditScreenModel::clearDynamicRow()
{
    if (m_disposed || m_generatingDynamicRow)
        return;
    m_container.read(dynamicRowProvider.notifier())->clearTiles();
}

// The common exit for messages, which drops them once the model is disposed; a continuation can
// call it without its own check.
void BoardEditScreenModel::requestToast(const QString &message, ToastType type, std::chrono::milliseconds duration)
{
    if (!m_disposed)
        emit toastRequested(message, type, duration);
}

// --- Organizing ------------------------------------------------------------------------------------

namespace {

// Stores the organized tiles with their entry; false, with the failure in the diagnostic log,
// when that could not be done.
QCoro::Task<bool> storedOrganizedTiles(std::shared_ptr<UndoRedoService> history, QString boardId,
                                       std::vector<TileEntity> before, std::vector<TileEntity> after)
{
    // Reported like a failed store, so the person does not see the "organized" message for a
    // change that was not kept.
    if (!history)
        co_return false;
    try {
        // Both lists go over in a single call, so the whole rearrangement is handed to the history
        // as one edit and not tile by tile.
        co_await history->storeAiBulkEdit(std::move(boardId), std::move(before), std::move(after), std::nullopt,
                                          std::nullopt);
        co_return true;
    } catch (...) {
        DebugLogService::shared().log(QStringLiteral("[BoardEdit] Organized tiles not stored"),
                                      std::current_exception(), QStringLiteral("warn"));
        co_return false;
    }
}

} // namespace

// Computes the new arrangement at once from the tiles now loaded and then stores it. The grid is
// not changed from here: the new places show when the tiles provider reports them.
void BoardEditScreenModel::organizeBoard()
{
    const BoardEntityPtr record = board();
    if (m_disposed || !record)
        return;
    const BoardTiles current = tiles();
    if (current.empty())
        return;
    // Asked first so that a board in order gets a notice instead of a history entry that changes
    // nothing.
    if (BoardOrganizerService::isAlreadyOrganized(*record, current)) {
        emit alreadyOrganized();
        return;
    }
    const std::vector<TileEntityPtr> organized = BoardOrganizerService::organize(*record, current);
    // The lists hold copies of the tiles, since the history takes plain entities while the
    // provider's list holds pointers. Copying now also fixes the state to return to before any
    // wait.
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
    before.reserve(current.size());
    after.reserve(organized.size());
    for (const TileEntityPtr &tile : current)
        before.push_back(*tile);
    for (const TileEntityPtr &tile : organized)
        after.push_back(*tile);
    continueWith(storedOrganizedTiles(m_container.read(undoRedoServiceProvider), m_arguments.boardId, std::move(before),
                                      std::move(after)),
                 this, [this](bool stored) {
                     if (m_disposed)
                         return;
                     // Success is announced only after the store, so the two messages exclude each
                     // other.
                     if (!stored) {
                         emit changeNotSaved();
                         return;
                     }
                     requestToast(l10nFor(m_container.read(appLanguageProvider)).boardOrganized(), ToastType::success,
                                  AppToast::defaultDuration);
                 });
}

// --- The edit history -----------------------------------------------------------------------------

UndoRedoState BoardEditScreenModel::undoRedoState() const
{
    // While the state is loading or has failed, a default state is returned, so callers need no
    // case for a missing value.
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

// The shared path of undo() and redo(). It waits for the step before it reports anything, in
// contrast to the swipe versions.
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
                     // A step that the history declined, for example with nothing left to undo,
                     // arrives as run and shows no error; only an exception leads to
                     // undoRedoFailed.
                     if (!ran && !m_disposed)
                         emit undoRedoFailed();
                 });
}

} // namespace kivoru
