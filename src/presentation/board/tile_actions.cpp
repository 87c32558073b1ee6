/*
 * Carries out what a tapped board tile asks for, from adding a word to the reading line to opening
 * an outside app. handleTileTap reports the tap, starts runAction and then applyPendingReturn, and
 * awaits both afterwards, so a tap that needs no wait is finished when the call returns. The
 * handler has to be made through create, which fills in missing services before the constructor
 * builds the reading-line playback from them. Coroutines keep the handler alive across their waits
 * and look at the shared mounted flag afterwards, because the screen may have gone meanwhile.
 * Small adapters connect the handler's interfaces to the board navigation and the platform
 * services.
 */
#include "presentation/board/tile_actions.h"

#include "core/date_time.h"
#include "data/providers/audio_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/speech_providers.h"
#include "data/services/analytics_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/guided_mode_service.h"
#include "data/services/media_storage_service.h"
#include "data/services/system_actions_service.h"
#include "data/services/template_board_seeder.h"
#include "domain/services/tts_service.h"
#include "domain/tile_speech.h"
#include "platform/audio_player.h"
#include "presentation/board/board_navigation.h"
#include "presentation/board/game_effects/effect_environment.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/theme/localization_scope.h"

#include <QDir>

#include <stdexcept>
#include <utility>

namespace kivoru {

namespace {

// The keyboard's space key, or a tile that carries a plain blank.
bool isSpaceKey(const QString &word)
{
    // Either match makes runAction call addSpace instead of passing the tile's word to addLetter.
    return word == QStringLiteral(" ") || word == KeyboardTemplateBoardSeeder::spaceKeyWord();
}

// What is spoken when the die shows `value` (1 to 6).
QString diceFaceSpoken(const AppLocalizations &texts, int value)
{
    switch (value) {
    case 1:
        return texts.effectDiceOne();
    case 2:
        return texts.effectDiceTwo();
    case 3:
        return texts.effectDiceThree();
    case 4:
        return texts.effectDiceFour();
    case 5:
        return texts.effectDiceFive();
    case 6:
        return texts.effectDiceSix();
    default:
        // A value outside 1 to 6 gives an empty text; rollDice draws its value within that range.
        return {};
    }
}

// The file of a recorded sound, checked to stay inside the media folder; "" when refused.
QString resolvedRecordedFile(const std::function<QString()> &customBase, const QString &soundPath)
{
    // With a base folder from the context the media storage is not asked, so recordedSoundFile
    // makes the check. An empty result from either way makes playTileSound speak the tile.
    if (customBase)
        return recordedSoundFile(customBase(), soundPath);
    try {
        // The path may hold the person's words: the refusal is logged without it.
        QString file = MediaStorageService::resolveMediaPath(soundPath, MediaStorageService::ReferenceInLog::hidden);
        // An empty result is passed on as a refusal and an absolute path as a local file. What is
        // left is neither, so it is logged and refused below.
        if (file.isEmpty() || QDir::isAbsolutePath(file))
            return file;
        // An address would make the player fetch what a received tile names.
        DebugLogService::shared().log(QStringLiteral("[Media] Recorded sound refused: not a file in the media folder"),
                                      std::nullopt, std::nullopt, QStringLiteral("warn"));
        return QString();
    } catch (const std::logic_error &) {
        return QString(); // media storage not set up: the recording is spoken instead
    }
}

// An id that is set but empty counts as no link, so callers have a single optional to test.
std::optional<QString> linkedBoardOf(const TileEntity &tile)
{
    if (!tile.navigationBoardId || tile.navigationBoardId->isEmpty())
        return std::nullopt;
    return tile.navigationBoardId;
}

// Holds the navigation by reference and does not own it: sharing this adapter through a shared
// pointer does not lengthen the navigation's life.
class BoardNavigationTileNavigator final : public TileNavigator {
public:
    explicit BoardNavigationTileNavigator(BoardNavigation &navigation) : m_navigation(navigation) {}

    QCoro::Task<bool> linkedBoardExists(QString boardId) override
    {
        return m_navigation.linkedBoardExists(std::move(boardId));
    }
    void followLink(const QString &boardId, bool withReturn) override { m_navigation.followLink(boardId, withReturn); }
    void openKeyboard() override { m_navigation.openKeyboard(); }
    void navigateBack() override { m_navigation.navigateBack(); }
    QCoro::Task<> goHome() override { return m_navigation.goHome(); }
    bool returnAfterTap(TileAction action) override { return m_navigation.returnAfterTap(action); }
    void whenGoingHome(std::function<void()> stopPlayback) override
    {
        m_navigation.setOnGoingHome(std::move(stopPlayback));
    }

private:
    BoardNavigation &m_navigation;
};

// Keeps no state of its own and forwards to the service singletons, so separate instances behave
// alike.
class PlatformTileSystemActions final : public TileSystemActions {
public:
    bool isSupported(TileAction action) const override { return isTileActionSupported(action); }
    QCoro::Task<bool> isGuidedModeActive() override { return GuidedModeService::instance().isActive(); }
    QCoro::Task<bool> openApp(QString target) override
    {
        return SystemActionsService::instance().openApp(std::move(target));
    }
    QCoro::Task<bool> openUrl(QString target) override
    {
        return SystemActionsService::instance().openUrl(std::move(target));
    }
    QCoro::Task<bool> goToHomeScreen() override { return SystemActionsService::instance().goToHomeScreen(); }
};

} // namespace

std::shared_ptr<TileSystemActions> platformTileSystemActions()
{
    return std::make_shared<PlatformTileSystemActions>();
}

std::shared_ptr<TileNavigator> tileNavigatorOver(BoardNavigation &navigation)
{
    return std::make_shared<BoardNavigationTileNavigator>(navigation);
}

// Fills the gaps of the context and builds the handler. The defaults must be in place before the
// context is moved into the constructor, which copies the speech, player and analytics pointers
// into the playback. Navigator, effects and camera function get no default; their actions then do
// nothing or report the action as unavailable. Throws std::invalid_argument when there is no
// container.
std::shared_ptr<TileActionHandler> TileActionHandler::create(TileActionContext context)
{
    if (!context.container)
        throw std::invalid_argument("TileActionHandler needs a provider container");
    // Refers to the container itself, not to a member of the context, so it does not depend on the
    // context that is moved away below.
    ProviderContainer &container = *context.container;
    if (!context.tts)
        context.tts = container.read(ttsProvider);
    if (!context.audioPlayer)
        context.audioPlayer = container.read(audioPlayerProvider);
    if (!context.analytics)
        context.analytics = container.read(analyticsServiceProvider);
    if (!context.systemActions)
        context.systemActions = platformTileSystemActions();
    // The constructor is private, so std::make_shared cannot call it. A shared pointer must own
    // the handler before a tap arrives, because shared_from_this throws without one.
    std::shared_ptr<TileActionHandler> handler(new TileActionHandler(std::move(context)));
    // Going home by any control (the home button, back on an empty stack, a goHome tile) ends a
    // reading-line playback at once instead of letting its next part start.
    if (handler->m_context.navigator) {
        // The navigator keeps this callback. The weak pointer stops it from prolonging the
        // playback's life and turns a call after the playback's end into nothing.
        handler->m_context.navigator->whenGoingHome(
            [playback = std::weak_ptr<ReadingLinePlayback>(handler->m_playback)] {
                if (const std::shared_ptr<ReadingLinePlayback> running = playback.lock())
                    running->stop();
            });
    }
    return handler;
}

// The playback may outlive the handler inside its waits, so its functions capture copies of the
// shared pointers, the board id and the mounted flag, and not `this`. The parameter has already
// been moved from here: the body must read m_context.
TileActionHandler::TileActionHandler(TileActionContext context) : m_context(std::move(context))
{
    PlaybackEnvironment environment;
    environment.tts = m_context.tts;
    environment.audioPlayer = m_context.audioPlayer;
    environment.recordedFile = [custom = m_context.mediaBasePath](const QString &soundPath) {
        return resolvedRecordedFile(custom, soundPath);
    };
    environment.isMounted = [mounted = m_mounted] { return *mounted; };
    environment.onPlayed = [analytics = m_context.analytics, boardId = m_context.boardId](int count) {
        if (analytics)
            analytics->readingLinePlayed(boardId, count);
    };
    environment.recordingLimit = m_context.recordingLimit;
    m_playback = ReadingLinePlayback::create(std::move(environment));
}

bool TileActionHandler::duplicatesBarred() const
{
    // Before the settings have been delivered every tap counts.
    const std::optional<UserSettingsPtr> settings = m_context.container->read(userSettingsProvider).value();
    // There are two layers to test: the optional may hold no value, and the pointer inside it may
    // be null. Either one gives false, and the tap counts.
    return settings && *settings && (*settings)->preventConsecutiveDuplicates;
}

// Looked up at each use, so a change of language applies from the next text that is spoken or
// shown.
AppLanguage TileActionHandler::language() const
{
    if (m_context.language)
        return m_context.language();
    return m_context.container->read(appLanguageProvider);
}

std::unique_ptr<EffectRandom> TileActionHandler::random() const
{
    if (m_context.makeRandom)
        return m_context.makeRandom();
    return std::make_unique<GeneratorEffectRandom>();
}

QCoro::Task<> TileActionHandler::handleTileTap(TileEntityPtr tile)
{
    if (!tile)
        co_return;
    // Members are used after the waits below. Holding the handler here keeps `this` valid when the
    // screen lets go of its pointer during one of them.
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    if (m_context.analytics) {
        m_context.analytics->tileTapped(m_context.boardId, tile->id, tile->wordHebrew, enumName(tile->tileAction),
                                        enumName(tile->wordCategory));
    }
    // The action runs up to its first wait; the return follows at once, unless the reading line
    // is being played: then it waits for the end of the playback.
    QCoro::Task<> action = runAction(tile);
    // Started second on purpose: a word has then joined the reading line before the board changes,
    // and applyPendingReturn can see through isSpeaking a playback that the action has just begun.
    QCoro::Task<> returning = applyPendingReturn(tile->tileAction);
    co_await std::move(action);
    co_await std::move(returning);
}

QCoro::Task<> TileActionHandler::applyPendingReturn(TileAction action)
{
    if (!m_context.navigator || !BoardNavigation::isReturningAction(action))
        co_return;
    // Tested before the playback, so that without a pending board the tap does not wait for the
    // sentence to end.
    if (!m_context.container->read(pendingReturnBoardIdProvider))
        co_return;
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    if (m_playback->isSpeaking()) {
        // The sentence is said to its end (or until stopped) before the board changes.
        Completion idle = m_playback->whenIdle();
        co_await idle;
        // The navigator must not be called once the screen has gone, since the navigation it
        // refers to may have gone as well.
        if (!isMounted())
            co_return;
    }
    m_context.navigator->returnAfterTap(action);
}

// Chooses the branch for the tile's action. Branches without a co_await are complete when the call
// returns, the others run up to their first wait. The switch has no default label, so a compiler
// that checks enum switches can report an action added to the enum but not handled here.
QCoro::Task<> TileActionHandler::runAction(TileEntityPtr tile)
{
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    ProviderContainer &container = *m_context.container;
    const std::shared_ptr<ReadingLineNotifier> line = container.read(readingLineProvider.notifier());
    TileNavigator *navigator = m_context.navigator.get();

    switch (tile->tileAction) {
    case TileAction::addWord:
        addWordAndSpeak(tile);
        break;
    case TileAction::addLetter:
        if (isSpaceKey(tile->wordHebrew))
            line->addSpace();
        else
            line->addLetter(tile->wordHebrew);
        break;
    case TileAction::backspace:
        line->backspaceLetter();
        break;
    case TileAction::navigate:
    case TileAction::navigateAndReturn:
        if (navigator && linkedBoardOf(*tile)) {
            QCoro::Task<> moving = followLinkedBoard(tile);
            co_await std::move(moving);
        }
        break;
    case TileAction::playReadingLine: {
        // The entries are handed over by value: words tapped while the sentence is being said
        // change the reading line but not this playback.
        QCoro::Task<> playing = speakReadingLine(container.read(readingLineProvider));
        co_await std::move(playing);
        break;
    }
    case TileAction::clearReadingLine:
        clearReadingLine();
        break;
    case TileAction::deleteLastWord:
        deleteLastWord();
        break;
    case TileAction::goHome:
        // Stopped before the navigator is asked, so the playback also ends when there is no
        // navigator to run the callback that create hands over.
        m_playback->stop();
        if (navigator) {
            QCoro::Task<> leaving = navigator->goHome();
            co_await std::move(leaving);
        }
        break;
    case TileAction::goBack:
        if (navigator)
            navigator->navigateBack();
        break;
    case TileAction::openKeyboard:
        if (navigator)
            navigator->openKeyboard();
        break;
    case TileAction::loadDynamicRow:
        // A tile without a board id leaves the band as it is.
        if (const std::optional<QString> boardId = linkedBoardOf(*tile)) {
            QCoro::Task<> loading = loadDynamicRowFromBoard(*boardId);
            co_await std::move(loading);
        }
        break;
    case TileAction::confetti:
        playEffect(game_effects::confetti());
        break;
    case TileAction::diceRoll:
        rollDice();
        break;
    case TileAction::coinToss:
        tossCoin();
        break;
    case TileAction::spinAndShake:
        playEffect(game_effects::spinShake());
        break;
    case TileAction::fireworks:
        playEffect(game_effects::fireworks());
        break;
    case TileAction::bubblePop:
        playEffect(game_effects::bubblePop());
        break;
    case TileAction::emojiRain:
        playEffect(std::make_shared<const EmojiRainEffect>(tile));
        break;
    case TileAction::drumroll:
        playEffect(game_effects::drumroll());
        break;
    case TileAction::scratchCard:
        playEffect(std::make_shared<const ScratchCardEffect>(tile));
        break;
    case TileAction::revealTimer:
        playEffect(std::make_shared<const RevealTimerEffect>(tile));
        break;
    case TileAction::openCamera: {
        QCoro::Task<> capturing = captureTilePhoto(tile);
        co_await std::move(capturing);
        break;
    }
    // The three share the checks for platform support and guided mode; runSystemAction tells them
    // apart after those.
    case TileAction::openApp:
    case TileAction::openUrl:
    case TileAction::goToHomeScreen: {
        QCoro::Task<> running = runSystemAction(tile);
        co_await std::move(running);
        break;
    }
    }
}

// Looks the board up first, then speaks, then moves. The lookup can wait, and a board that is
// missing or a screen that has gone by then must leave the reading line untouched.
QCoro::Task<> TileActionHandler::followLinkedBoard(TileEntityPtr tile)
{
    // Tested here as well as in runAction, because this method is public and can be called with
    // any tile, also a null one.
    const std::optional<QString> target = tile ? linkedBoardOf(*tile) : std::nullopt;
    if (!target || !m_context.navigator)
        co_return;
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    bool exists = false;
    try {
        QCoro::Task<bool> checking = m_context.navigator->linkedBoardExists(*target);
        exists = co_await std::move(checking);
    } catch (const std::exception &) {
        // The store could not be read: nothing moves, and the failure is logged.
        DebugLogService::shared().log(QStringLiteral("[Board] The linked board could not be looked up"),
                                      std::current_exception());
        co_return;
    }
    if (!exists || !isMounted())
        co_return;
    // The duplicate rule may drop the word, and the link is followed all the same: addWordAndSpeak
    // reports nothing back.
    if (tile->speakOnNavigate)
        addWordAndSpeak(tile);
    m_context.navigator->followLink(*target, tile->tileAction == TileAction::navigateAndReturn);
}

void TileActionHandler::addWordAndSpeak(const TileEntityPtr &tile)
{
    if (!tile)
        return;
    ProviderContainer &container = *m_context.container;
    // Read before addWord changes the line. The rule looks at the last entry alone: with A, B in
    // the line and the rule on, a tap on B is dropped, while a tap on A gives A, B, A.
    const std::vector<TileEntityPtr> &entries = container.read(readingLineProvider);
    // A joined prefix entry carries the id of its word, so that word is barred too.
    if (duplicatesBarred() && !entries.empty() && entries.back() && entries.back()->id == tile->id)
        return;
    container.read(readingLineProvider.notifier())->addWord(tile);
    playTileSound(tile);
}

void TileActionHandler::playTileSound(const TileEntityPtr &tile)
{
    if (!tile)
        return;
    const std::shared_ptr<TtsService> tts = m_context.tts;
    const QString spoken = spokenTextOf(*tile);
    // The source must be set to recorded and the path must not be empty; after that a player and
    // an accepted path are needed too. If one of these is missing, `file` stays empty and the tile
    // is spoken.
    const bool recorded = tile->soundSource == SoundSource::recorded && tile->soundPath && !tile->soundPath->isEmpty();
    const QString file =
        recorded && m_context.audioPlayer ? resolvedRecordedFile(m_context.mediaBasePath, *tile->soundPath) : QString();
    if (!file.isEmpty()) {
        // Not waited for; a recording that will not play is spoken instead.
        [](std::shared_ptr<AudioPlayer> player, std::shared_ptr<TtsService> tts, QString file,
           QString spoken) -> QCoro::Task<> {
            // The player, the speech service and the texts come in as parameters because a
            // coroutine keeps copies of those in its frame. Captures would live in the lambda
            // object, which is destroyed at the end of this statement while the sound may still be
            // starting.
            bool failed = false;
            try {
                QCoro::Task<> starting = player->play(file);
                co_await std::move(starting);
            } catch (const AudioPlaybackError &) {
                failed = true; // a file that cannot be played
            } catch (...) {
                // Nobody awaits the sound: any other failure of the player is logged here, and the
                // word is still said.
                DebugLogService::shared().log(QStringLiteral("[Board] A recorded sound could not be played"),
                                              std::current_exception(), QStringLiteral("warn"));
                failed = true;
            }
            // Reached after the player's wait has ended, so the word is said once the failure is
            // known and not alongside a recording that works.
            if (failed && tts)
                tts->speak(spoken);
        }(m_context.audioPlayer, tts, file, spoken);
        // From here the coroutine decides whether the word is spoken; going on would say it on top
        // of its recording.
        return;
    }
    if (tts)
        tts->speak(spoken); // queued behind earlier taps; not waited for
}

QCoro::Task<> TileActionHandler::speakReadingLine(std::vector<TileEntityPtr> entries)
{
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    QCoro::Task<> playing = m_playback->speak(std::move(entries));
    co_await std::move(playing);
}

void TileActionHandler::clearReadingLine()
{
    ProviderContainer &container = *m_context.container;
    // Counted before the line is cleared, otherwise the report would give 0.
    const int count = int(container.read(readingLineProvider).size());
    container.read(readingLineProvider.notifier())->clear();
    // The selection is an index into the line and would point at nothing once the line is empty.
    container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
    if (m_context.analytics)
        m_context.analytics->readingLineCleared(m_context.boardId, count);
}

// A selected entry is deleted in place of the last one. The selection is then dropped, because the
// index would mean another word: removing index 1 from A, B, C leaves C at index 1.
void TileActionHandler::deleteLastWord()
{
    ProviderContainer &container = *m_context.container;
    const std::shared_ptr<ReadingLineNotifier> line = container.read(readingLineProvider.notifier());
    const std::optional<int> selected = container.read(selectedReadingLineIndexProvider);
    if (!selected) {
        line->removeLast();
        return;
    }
    line->removeAt(*selected);
    container.read(selectedReadingLineIndexProvider.notifier())->setState(std::nullopt);
}

// The controller is held by a QPointer, which turns null when the controller is destroyed; a tap
// after that plays nothing.
void TileActionHandler::playEffect(GameEffectPtr effect)
{
    // A refused effect is simply dropped: the running one goes on.
    if (m_context.effects)
        m_context.effects->play(std::move(effect));
}

void TileActionHandler::rollDice()
{
    // below(6) is taken to give 0 to 5, so adding 1 gives a face from 1 to 6, the range
    // diceFaceSpoken has texts for.
    const int value = random()->below(6) + 1;
    // Chosen now, spoken when the die shows its face.
    const QString text = diceFaceSpoken(l10nFor(language()), value);
    // The text is fixed in the language at the time of the tap. The callback holds the speech
    // service and the text by value, not the handler, so it stays valid however late the effect
    // runs it.
    playEffect(std::make_shared<const DiceRollEffect>(value, [tts = m_context.tts, text] {
        if (tts)
            tts->speak(text);
    }));
}

void TileActionHandler::tossCoin()
{
    // Values below one half are heads: 0.49 is heads, 0.5 is tails. The same flag picks the side
    // shown and the text spoken, so the two agree.
    const bool isHeads = random()->uniform() < 0.5;
    const AppLocalizations &texts = l10nFor(language());
    const QString text = isHeads ? texts.effectCoinHeadsSpoken() : texts.effectCoinTailsSpoken();
    playEffect(std::make_shared<const CoinTossEffect>(isHeads, [tts = m_context.tts, text] {
        if (tts)
            tts->speak(text);
    }));
}

// Fills the band with another board's tiles while the screen stays on its own board. The id is
// taken by value because it is used again after the waits.
QCoro::Task<> TileActionHandler::loadDynamicRowFromBoard(QString boardId)
{
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    // The existence check belongs to the navigator, so without one nothing is loaded.
    if (!m_context.navigator)
        co_return;
    QCoro::Task<bool> checking = m_context.navigator->linkedBoardExists(boardId);
    const bool exists = co_await std::move(checking);
    if (!exists || !isMounted())
        co_return;

    ProviderContainer &container = *m_context.container;
    std::vector<TileEntityPtr> tiles;
    // Tiles the provider already holds are used without a read. A loaded but empty list counts as
    // held; the repository is asked when there is no value at all.
    if (const std::optional<BoardTiles> current =
            container.read(boardTilesProviderFor(m_context.mode, boardId)).value()) {
        tiles = *current;
    } else {
        const std::shared_ptr<TileRepository> repository = container.read(tileRepositoryProviderFor(m_context.mode));
        QCoro::Task<std::vector<TileEntityPtr>> reading = repository->getTilesForBoard(boardId);
        tiles = co_await std::move(reading);
    }
    // The read above may have waited, so the screen is checked again before the band is changed.
    if (!isMounted())
        co_return;

    // The row count comes from the board on the screen, not from the one whose tiles are loaded.
    // It stays unset while that board has no value, and fillFromBoard is then called without a
    // count.
    std::optional<int> rows;
    if (const std::optional<BoardEntityPtr> board =
            container.read(boardProviderFor(m_context.mode, m_context.boardId)).value();
        board && *board) {
        rows = (*board)->gridRows;
    }
    container.read(dynamicRowProvider.notifier())->fillFromBoard(tiles, rows);
}

QCoro::Task<> TileActionHandler::captureTilePhoto(TileEntityPtr tile)
{
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    // Checked first, so that in this mode the tap neither opens the camera nor shows a toast, and
    // the tile is not written.
    if (m_context.mode == BoardMode::inspect)
        co_return;
    // The platform has to offer the camera and the screen has to supply the function that takes
    // the photo. Either one missing gives the same message.
    if (!m_context.systemActions->isSupported(TileAction::openCamera) || !m_context.takeLocalOnlyPhoto) {
        showSystemActionToast(l10nFor(language()).tileActionUnavailable());
        co_return;
    }
    QCoro::Task<std::optional<QString>> taking = m_context.takeLocalOnlyPhoto(tile->id);
    const std::optional<QString> path = co_await std::move(taking);
    // When the person cancels, the tile keeps its picture; the same holds when the screen goes
    // while the camera is open.
    if (!path || !isMounted())
        co_return;
    const std::shared_ptr<TileRepository> repository =
        m_context.container->read(tileRepositoryProviderFor(m_context.mode));
    // The tile object is shared with others, such as the reading line, so a changed copy goes to
    // the repository and this one stays as it was.
    TileEntity updated = tile->copyWith(
        TileEntityChanges{.imageSource = ImageSource::custom, .imagePath = *path, .updatedAt = DateTime::now()});
    QCoro::Task<> writing = repository->updateTile(std::move(updated));
    co_await std::move(writing);
}

// Expects openApp, openUrl or goToHomeScreen: the last branch below treats every other action as
// going to the home screen. Platform support is checked first, so an unsupported action gets its
// message without guided mode being asked.
QCoro::Task<> TileActionHandler::runSystemAction(TileEntityPtr tile)
{
    const std::shared_ptr<TileActionHandler> self = shared_from_this();
    const TileAction action = tile->tileAction;
    const std::shared_ptr<TileSystemActions> system = m_context.systemActions;
    if (!system->isSupported(action)) {
        showSystemActionToast(l10nFor(language()).tileActionUnavailable());
        co_return;
    }
    // Asked at each tap, so guided mode switched on while the board is showing is noticed at the
    // next one.
    QCoro::Task<bool> asking = system->isGuidedModeActive();
    const bool guided = co_await std::move(asking);
    if (!isMounted())
        co_return;
    if (guided) {
        const AppLocalizations &texts = l10nFor(language());
        emit guidedModeDialogRequested(
            GuidedModeNotice{texts.tileActionGuidedModeTitle(), texts.tileActionGuidedModeText(), texts.commonOk()});
        co_return;
    }
    // A missing target is passed on as an empty string; if the service answers false, the person
    // gets the could-not-open message.
    const QString target = tile->actionTarget.value_or(QString());
    bool opened = false;
    if (action == TileAction::openApp) {
        QCoro::Task<bool> opening = system->openApp(target);
        opened = co_await std::move(opening);
    } else if (action == TileAction::openUrl) {
        QCoro::Task<bool> opening = system->openUrl(target);
        opened = co_await std::move(opening);
    } else {
        QCoro::Task<bool> opening = system->goToHomeScreen();
        opened = co_await std::move(opening);
    }
    // A successful opening is not announced. The screen may have gone during the wait, in which
    // case no text is looked up.
    if (!opened && isMounted())
        showSystemActionToast(l10nFor(language()).tileActionCouldNotOpen());
}

void TileActionHandler::showSystemActionToast(const QString &message)
{
    // Checked here too, since the method is public and a caller may not have looked at the flag
    // itself.
    if (isMounted())
        emit infoToastRequested(message);
}

} // namespace kivoru
