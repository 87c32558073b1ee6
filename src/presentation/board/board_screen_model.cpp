/*
 * Keeps the state of one board visit by reading and listening to the container's providers, and
 * turns what changes into a few coarse signals that a view answers by reading the state again.
 * Board, tiles, settings and reading line stay in their providers and are read afresh by the
 * getters; the edit lock, the picture map flag and the once-per-visit flags are held here.
 * Requests go the other way, from the view into the tile actions, the navigation or a provider's
 * notifier. Navigation calls back through the private BoardNavigationHost functions, which become
 * signals. After dispose() the navigation and the action handler are gone, so calls that need them
 * check m_disposed first.
 */
#include "presentation/board/board_screen_model.h"

#include "core/theme/app_palette.h"
#include "data/providers/audio_providers.h"
#include "data/providers/magnifier_providers.h"
#include "data/providers/picture_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/kivoru_id_map.h"
#include "domain/services/tts_service.h"
#include "platform/audio_player.h"
#include "platform/owned_task.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/edit_lock/pin_lock_notifier.h"
#include "presentation/home/home_providers.h"

#include <QMetaMethod>
#include <QTimer>

#include <utility>

namespace kivoru {

// m_mode is worked out from m_arguments, not from the parameter that was just moved from, so
// m_arguments has to stay declared before m_mode. The body builds in order of need: effects, then
// the navigation that uses them, then the tile actions that use both, and the listeners last,
// since their callbacks touch this state.
BoardScreenModel::BoardScreenModel(ProviderContainer &container, BoardScreenArguments arguments,
                                   std::shared_ptr<TileSystemActions> systemActions, QObject *parent)
    : QObject(parent), m_container(container), m_arguments(std::move(arguments)),
      m_mode(m_arguments.inspect ? BoardMode::inspect : BoardMode::normal)
{
    // A copy taken once. The model does not listen to homeLockProvider, so a later change there
    // leaves this visit's lock as it is, and setEditLocked() changes only the copy.
    m_editLocked = m_container.read(homeLockProvider);
    m_tts = m_container.read(ttsProvider);
    m_audioPlayer = m_container.read(audioPlayerProvider);
    if (m_tts) {
        // Not awaited: the engine gets ready while the board appears.
        m_tts->warmUp();
    }
    m_effects = new GameEffectsController(this);
    m_idMapReady = KivoruIdMap::instance().isLoaded();

    // The host base is private, so the conversion must be made inside a member; make_unique could
    // not make it from *this.
    BoardNavigationHost &host = *this;
    m_navigation = std::make_unique<BoardNavigation>(m_container, m_arguments, host, m_effects);

    TileActionContext context;
    context.container = &m_container;
    context.boardId = m_arguments.boardId;
    context.mode = m_mode;
    context.tts = m_tts;
    context.audioPlayer = m_audioPlayer;
    context.effects = m_effects;
    context.navigator = tileNavigatorOver(*m_navigation);
    context.systemActions = systemActions ? std::move(systemActions) : platformTileSystemActions();
    m_actions = TileActionHandler::create(std::move(context));
    connect(m_actions.get(), &TileActionHandler::infoToastRequested, this, &BoardScreenModel::infoToastRequested);
    connect(m_actions.get(), &TileActionHandler::guidedModeDialogRequested, this,
            &BoardScreenModel::guidedModeDialogRequested);

    listenToProviders();
    followRootBoard();
    // Covers a visit whose board and tiles were loaded beforehand, when no further change may come
    // to trigger it.
    sendOpenedOnce();
    if (!m_idMapReady)
        waitForIdMap();
}

BoardScreenModel::~BoardScreenModel()
{
    // Does nothing if the visit was already ended by hand. Here the members are still alive, and
    // so is m_effects, a child that QObject's destructor deletes later.
    dispose();
}

void BoardScreenModel::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, so that a callback or signal set off by the steps below
    // finds the visit ended and does not start new work.
    m_disposed = true;
    // The handler may outlive the visit inside its waits; from now on it asks for nothing.
    m_actions->leave();
    // Others may still share the handler, so dropping our pointer need not destroy it; without the
    // cut a late toast or dialog request would still be passed on to the view.
    disconnect(m_actions.get(), nullptr, this, nullptr);
    // Has to be asked while m_navigation still exists; it is reset at the end of this function.
    if (!m_navigation->leavingForBoard()) {
        // Leaving the board screen in any way but for another board ends what it said.
        if (m_tts)
            m_tts->stop();
        if (m_audioPlayer)
            m_audioPlayer->stop();
    }
    // Releases a reverseEntryAnimation() that still waits for a view which may never report back.
    m_exitDone.complete();
    m_effects->dispose();
    m_subscriptions.clear();
    // Kept apart from m_subscriptions because followRootBoard() replaces it whenever the stack's
    // root changes.
    m_rootBoard = ProviderSubscription();
    // The action handler goes before the navigation it talks to.
    m_actions.reset();
    m_navigation.reset();
}

void BoardScreenModel::listenToProviders()
{
    const auto onBoard = [this](const std::optional<AsyncValue<BoardEntityPtr>> &,
                                const AsyncValue<BoardEntityPtr> &next) {
        // Null while the record is loading, failed or deleted, so the band is marked only for a
        // board that is really there.
        const BoardEntityPtr board = next.valueOr(nullptr);
        if (board && board->dynamicRowEnabled) {
            // Put off to the next turn of the event loop, so that dynamicRowProvider is not
            // changed in the middle of this notification. The timer dies with the model, but
            // dispose() may also run earlier on a living one, hence the check inside.
            QTimer::singleShot(0, this, [this] {
                if (!m_disposed)
                    m_container.read(dynamicRowProvider.notifier())->markVisible();
            });
        }
        followRootBoard();
        sendOpenedOnce();
        emit boardChanged();
    };
    m_subscriptions.push_back(m_container.listen(boardProviderFor(m_mode, m_arguments.boardId), onBoard, true));
    m_subscriptions.push_back(
        m_container.listen(boardTilesProviderFor(m_mode, m_arguments.boardId),
                           [this](const std::optional<AsyncValue<BoardTiles>> &, const AsyncValue<BoardTiles> &next) {
                               // Only a loaded list refreshes the reading line; while tiles load
                               // or after a failure its entries stay as they are. The refresh
                               // comes before tilesChanged, so a view that rebuilds on the signal
                               // reads the refreshed line.
                               if (next.hasValue())
                                   m_container.read(readingLineProvider.notifier())->refreshFromTiles(*next.value());
                               sendOpenedOnce();
                               emit tilesChanged();
                           }));
    m_subscriptions.push_back(m_container.listen(
        userSettingsProvider,
        [this](const std::optional<AsyncValue<UserSettingsPtr>> &previous, const AsyncValue<UserSettingsPtr> &next) {
            // Stays empty when there was no earlier state or it held no value; applyTtsSpeed()
            // then has nothing to compare with and sets the speed.
            std::optional<UserSettingsPtr> before;
            if (previous && previous->hasValue())
                before = previous->value();
            if (next.hasValue() && *next.value())
                applyTtsSpeed(before, *next.value());
            emit lookChanged();
        },
        true));
    // Generic parameters let one callback serve providers of different value types; the values are
    // ignored because the view reads them again through the getters.
    const auto line = [this](const auto &, const auto &) { emit readingLineChanged(); };
    const auto look = [this](const auto &, const auto &) { emit lookChanged(); };
    m_subscriptions.push_back(m_container.listen(readingLineProvider, line));
    m_subscriptions.push_back(m_container.listen(selectedReadingLineIndexProvider, line));
    m_subscriptions.push_back(m_container.listen(pinLockProvider, line));
    m_subscriptions.push_back(m_container.listen(magnifierProvider, line));
    // The stack decides three things: which board is the root, whether the home control goes back,
    // and whose background shows. That is why one change moves the root listener and emits both
    // signals.
    m_subscriptions.push_back(m_container.listen(boardNavigationStackProvider, [this](const auto &, const auto &) {
        followRootBoard();
        emit readingLineChanged();
        emit boardChanged();
    }));
    m_subscriptions.push_back(m_container.listen(highContrastModeProvider, look));
    m_subscriptions.push_back(m_container.listen(adultModeProvider, look));
    m_subscriptions.push_back(m_container.listen(tileStyleProvider, look));
    m_subscriptions.push_back(m_container.listen(dynamicRowProvider, look));
    m_subscriptions.push_back(m_container.listen(imagePreferencesProvider, look));
    m_subscriptions.push_back(m_container.listen(kivoruFallbackToArasaacProvider, look));
    m_subscriptions.push_back(m_container.listen(effectiveImagePackIdProvider, look));
    m_subscriptions.push_back(m_container.listen(kivoruPictogramIdsProvider, look));
    m_subscriptions.push_back(m_container.listen(conceptCatalogProvider, look));
}

void BoardScreenModel::waitForIdMap()
{
    continueWith(KivoruIdMap::instance().ensureLoaded(), this, [this] {
        if (m_disposed)
            return;
        // The end of the wait is not taken as success: the flag is read again, and if the map is
        // still not loaded the look stays unchanged.
        m_idMapReady = KivoruIdMap::instance().isLoaded();
        if (m_idMapReady)
            emit lookChanged();
    });
}

void BoardScreenModel::applyTtsSpeed(const std::optional<UserSettingsPtr> &previous, const UserSettingsPtr &next)
{
    if (!m_tts)
        return;
    // The first settings of a visit set the speed without comparing, since the engine may still
    // hold another one. After that only a difference counts: 1.0 to 1.0 does nothing, 1.0 to 0.8
    // sets 0.8.
    if (!m_ttsSpeedApplied) {
        m_ttsSpeedApplied = true;
        m_tts->setSpeed(next->defaultTtsSpeed);
        return;
    }
    if (!previous || !*previous || (*previous)->defaultTtsSpeed != next->defaultTtsSpeed)
        m_tts->setSpeed(next->defaultTtsSpeed);
}

QString BoardScreenModel::rootBoardId() const
{
    const std::vector<QString> stack = m_container.read(boardNavigationStackProvider);
    // With the stack [A, B] under this board C the root is A; with an empty stack the board is its
    // own root.
    return stack.empty() ? m_arguments.boardId : stack.front();
}

// Keeps one extra listener on the root board, so that a late load or a change of its background
// reaches the view. Called again after board and stack changes, it returns early while the root is
// the same. m_rootBoardId starts empty, so the first call goes through.
void BoardScreenModel::followRootBoard()
{
    if (m_disposed)
        return;
    const QString rootId = rootBoardId();
    if (rootId == m_rootBoardId)
        return;
    m_rootBoardId = rootId;
    // Drops the listener on the old root first; when this board is itself the root none replaces
    // it, as the listener on its own record already emits boardChanged.
    m_rootBoard = ProviderSubscription();
    if (rootId == m_arguments.boardId)
        return;
    m_rootBoard = m_container.listen(boardProviderFor(m_mode, rootId),
                                     [this](const auto &, const auto &) { emit boardChanged(); });
}

// Called from the constructor and from the board and tiles listeners, because either record may
// arrive last; the call that first finds both sends the event. Inspect visits are not counted.
void BoardScreenModel::sendOpenedOnce()
{
    // Sent once per visit, when the tiles are there, so the count is the board's real one.
    if (m_arguments.inspect || m_openedSent || m_disposed)
        return;
    const BoardEntityPtr record = board();
    const AsyncValue<BoardTiles> list = tiles();
    if (!record || !list.hasValue())
        return;
    // Set before the service is looked up, so a visit without an analytics service does not try
    // again on later changes.
    m_openedSent = true;
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        analytics->boardOpened(record->id, record->name, record->isTemplate,
                               AnalyticsService::Number(list.value()->size()));
}

// --- State -------------------------------------------------------------------------------------

BoardScreenModel::PageKind BoardScreenModel::pageKind() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProviderFor(m_mode, m_arguments.boardId));
    if (record.isLoading())
        return PageKind::loading;
    if (record.hasError())
        return PageKind::failed;
    // Loaded without an error but holding null means that the board no longer exists, which is
    // different from a failed read.
    return record.valueOr(nullptr) ? PageKind::board : PageKind::deleted;
}

BoardEntityPtr BoardScreenModel::board() const
{
    const AsyncValue<BoardEntityPtr> record = m_container.read(boardProviderFor(m_mode, m_arguments.boardId));
    return record.hasValue() ? record.valueOr(nullptr) : nullptr;
}

AsyncValue<BoardTiles> BoardScreenModel::tiles() const
{
    return m_container.read(boardTilesProviderFor(m_mode, m_arguments.boardId));
}

BoardEntityPtr BoardScreenModel::backgroundBoard() const
{
    BoardEntityPtr own = board();
    if (!own)
        return nullptr;
    const QString rootId = rootBoardId();
    if (rootId == own->id)
        return own;
    // While the root is loading or has failed this is null and the board's own background serves;
    // the listener from followRootBoard() brings the view back once the root is there.
    const BoardEntityPtr root = m_container.read(boardProviderFor(m_mode, rootId)).valueOr(nullptr);
    return root && root->keepBackgroundOnNavigation ? root : own;
}

Argb BoardScreenModel::boardPageColor() const
{
    // Checked before any board is read, so high contrast overrides the board's colour even when
    // the root keeps its background.
    if (highContrast())
        return AppPalette::highContrast.background;
    const BoardEntityPtr background = backgroundBoard();
    return background ? colorFromHex(background->backgroundColor) : AppPalette::light.background;
}

bool BoardScreenModel::highContrast() const
{
    return m_container.read(highContrastModeProvider);
}

bool BoardScreenModel::adultMode() const
{
    return m_container.read(adultModeProvider);
}

TileStyle BoardScreenModel::tileStyle() const
{
    return m_container.read(tileStyleProvider);
}

UserSettingsPtr BoardScreenModel::settings() const
{
    return m_container.read(userSettingsProvider).valueOr(nullptr);
}

double BoardScreenModel::buttonScale() const
{
    const UserSettingsPtr current = settings();
    return current ? current->readingLineButtonScale : 1.0;
}

std::vector<TileEntityPtr> BoardScreenModel::readingLine() const
{
    return m_container.read(readingLineProvider);
}

std::optional<int> BoardScreenModel::selectedReadingLineIndex() const
{
    return m_container.read(selectedReadingLineIndexProvider);
}

bool BoardScreenModel::readingLineHasTrailingSpace() const
{
    return m_container.read(readingLineProvider.notifier())->hasTrailingSpace();
}

bool BoardScreenModel::canGoBack() const
{
    return !m_container.read(boardNavigationStackProvider).empty();
}

bool BoardScreenModel::magnifierOn() const
{
    return m_container.read(magnifierProvider);
}

DynamicRowState BoardScreenModel::band() const
{
    return m_container.read(dynamicRowProvider);
}

DynamicRowNotifier *BoardScreenModel::bandScrollStore() const
{
    return m_container.read(dynamicRowProvider.notifier()).get();
}

RenderablePictureInputs BoardScreenModel::renderInputs() const
{
    return renderablePictureInputs(m_container, m_idMapReady);
}

bool BoardScreenModel::hasEditCode() const
{
    const AsyncValue<std::optional<QString>> pin = m_container.read(pinLockProvider);
    // Two layers: the outer value says whether the code has been read, the inner one whether a
    // code is set. Not read yet and no code set both give false; editCode() is the call that waits
    // for the real answer.
    return pin.hasValue() && pin.value()->has_value();
}

bool BoardScreenModel::leavingForBoard() const
{
    // The pointer is null once dispose() has run, and the answer is then false.
    return m_navigation && m_navigation->leavingForBoard();
}

// --- What the person asks ----------------------------------------------------------------------

void BoardScreenModel::tapTile(const TileEntityPtr &tile)
{
    if (!tile || m_disposed)
        return;
    startOwned(m_actions->handleTileTap(tile), this);
}

void BoardScreenModel::speakReadingLine()
{
    if (m_disposed)
        return;
    startOwned(m_actions->speakReadingLine(readingLine()), this);
}

void BoardScreenModel::clearReadingLine()
{
    // Counted before the clear, otherwise the event would report 0 entries.
    const auto count = AnalyticsService::Number(m_container.read(readingLineProvider).size());
    m_container.read(readingLineProvider.notifier())->clear();
    m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
    if (const std::shared_ptr<AnalyticsService> analytics = m_container.read(analyticsServiceProvider))
        analytics->readingLineCleared(m_arguments.boardId, count);
}

void BoardScreenModel::deleteFromReadingLine()
{
    const std::optional<int> selected = selectedReadingLineIndex();
    const std::shared_ptr<ReadingLineNotifier> line = m_container.read(readingLineProvider.notifier());
    if (selected)
        line->removeAt(*selected);
    else
        line->removeLast();
    // Removing an entry shifts those after it, so a kept index could point at a different entry or
    // past the end.
    m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
}

void BoardScreenModel::tapChip(int index)
{
    // An empty selection equals no index, so a first tap falls to the else branch. Tapping 2, then
    // 3, moves the selection to 3 and removes nothing; tapping 3 again removes it.
    if (selectedReadingLineIndex() == index) {
        m_container.read(readingLineProvider.notifier())->removeAt(index);
        m_container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
    } else {
        m_container.read(selectedReadingLineIndexProvider.notifier())->setState(index);
    }
}

void BoardScreenModel::backspaceLetter()
{
    m_container.read(readingLineProvider.notifier())->backspaceLetter();
}

void BoardScreenModel::toggleMagnifier()
{
    m_container.read(magnifierProvider.notifier())->toggle();
}

void BoardScreenModel::backOrHome()
{
    // The check also guards the pointer, which dispose() resets.
    if (!m_disposed)
        m_navigation->backOrHome();
}

void BoardScreenModel::navigateBack()
{
    if (!m_disposed)
        m_navigation->navigateBack();
}

void BoardScreenModel::setEditLocked(bool locked)
{
    // Setting the state it already has emits nothing, so a view hears only real changes.
    if (m_editLocked == locked)
        return;
    m_editLocked = locked;
    emit editLockChanged(locked);
}

QCoro::Task<std::optional<QString>> BoardScreenModel::editCode()
{
    const std::shared_ptr<PinLockNotifier> pinLock = m_container.read(pinLockProvider.notifier());
    return pinLock->ensureLoaded();
}

// The lock is for the caller to check, as the edit button does before it gets here. Going through
// replaceLocation() means that a request after the end of the visit is dropped.
void BoardScreenModel::openEditor()
{
    replaceLocation(boardEditRoute(m_arguments.boardId));
}

void BoardScreenModel::exitAnimationFinished()
{
    m_exitDone.complete();
}

// --- BoardNavigationHost -------------------------------------------------------------------------

void BoardScreenModel::showNotice(BoardNotice notice)
{
    if (!m_disposed)
        emit noticeRequested(notice);
}

void BoardScreenModel::replaceLocation(const QString &location)
{
    if (!m_disposed)
        emit locationRequested(location);
}

// Lets the navigation wait until the view has played the exit animation. The wait ends through
// exitAnimationFinished(), through dispose(), or at once when nobody listens to the signal.
QCoro::Task<> BoardScreenModel::reverseEntryAnimation()
{
    if (m_disposed)
        co_return;
    // A fresh completion for this run, since the old one may already be completed and would let
    // the wait pass at once. It is in place before the signal goes out, because a directly
    // connected view may call exitAnimationFinished() during the emit.
    m_exitDone = Completion();
    Completion done = m_exitDone;
    if (!isSignalConnected(QMetaMethod::fromSignal(&BoardScreenModel::exitAnimationRequested)))
        done.complete(); // no view: nothing to animate
    else
        emit exitAnimationRequested();
    co_await done;
}

} // namespace kivoru
