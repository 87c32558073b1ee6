#pragma once

// What a tap on a board tile does. The board screen hands every tap (grid and band) to
// TileActionHandler::handleTileTap: the tap is reported, the tile's action runs, and a pending
// return board (after a navigate-and-return link) is shown again after a returning action.
//
// The handler reaches everything around it through TileActionContext, so the board screen
// plugs in its own navigation and effects controller, and tests plug in fakes. What only a view
// can show (a toast, the guided-mode dialog) it asks for through its signals. Application-wide
// state (reading line, selection, band, settings, boards and tiles) is read from the provider
// container.

#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/game_effects/game_effect.h"
#include "presentation/board/reading_line_playback.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class AnalyticsService;
class AudioPlayer;
class BoardNavigation;
class EffectRandom;
class GameEffectsController;
class TtsService;

// The moves between boards that tile actions start.
class TileNavigator {
public:
    virtual ~TileNavigator() = default;
    // The board exists in the screen's store; false has shown the error notice.
    virtual QCoro::Task<bool> linkedBoardExists(QString boardId) = 0;
    // `navigate` (withReturn false) and `navigateAndReturn` (true) to a board that exists.
    virtual void followLink(const QString &boardId, bool withReturn) = 0;
    virtual void openKeyboard() = 0;
    virtual void navigateBack() = 0;
    virtual QCoro::Task<> goHome() = 0;
    // The return to the pending board after a returning action; true when it routed.
    virtual bool returnAfterTap(TileAction action) = 0;
    // `stopPlayback` is to run whenever the screen goes home, by whatever control; the handler
    // hands it over when it is made. Navigators that never go home ignore it.
    virtual void whenGoingHome(std::function<void()> stopPlayback) { (void)stopPlayback; }
};

// The board screen's navigation as a TileNavigator. The navigation must outlive the handler's
// calls, which the handler makes only while the screen is mounted.
std::shared_ptr<TileNavigator> tileNavigatorOver(BoardNavigation &navigation);

// The actions that leave the application, and the guided mode that forbids them.
class TileSystemActions {
public:
    virtual ~TileSystemActions() = default;
    // The platform offers the action (openCamera, openApp, goToHomeScreen, openUrl).
    virtual bool isSupported(TileAction action) const = 0;
    virtual QCoro::Task<bool> isGuidedModeActive() = 0;
    // Each answers whether it opened; failures are answered false.
    virtual QCoro::Task<bool> openApp(QString target) = 0;
    virtual QCoro::Task<bool> openUrl(QString target) = 0;
    virtual QCoro::Task<bool> goToHomeScreen() = 0;
};

// The program's own: isTileActionSupported for the running platform, GuidedModeService and
// SystemActionsService.
std::shared_ptr<TileSystemActions> platformTileSystemActions();

// The texts of the dialog shown when guided mode forbids an outside action.
struct GuidedModeNotice {
    QString title;
    QString text;
    QString button;
};

struct TileActionContext {
    // Required: the reading line, selection, pending return, band, settings, boards and tiles.
    ProviderContainer *container = nullptr;
    // The board the screen shows.
    QString boardId;
    BoardMode mode = BoardMode::normal;

    // Defaults: ttsProvider, audioPlayerProvider, analyticsServiceProvider of the container.
    std::shared_ptr<TtsService> tts;
    std::shared_ptr<AudioPlayer> audioPlayer;
    std::shared_ptr<AnalyticsService> analytics;
    // The screen's controller; effect taps do nothing without one.
    QPointer<GameEffectsController> effects;
    // Link, keyboard, back and home taps do nothing without one.
    std::shared_ptr<TileNavigator> navigator;
    // Outside actions and the camera's availability; default platformTileSystemActions().
    std::shared_ptr<TileSystemActions> systemActions;

    // The interface language; default appLanguageProvider.
    std::function<AppLanguage()> language;
    // The folder recorded sounds are found below; default the media storage's, whose
    // resolution also follows symbolic links.
    std::function<QString()> mediaBasePath;
    // A fresh generator per die or coin; default an unseeded one.
    std::function<std::unique_ptr<EffectRandom>()> makeRandom;
    // Takes a camera photo kept on this device only and gives its media path, none when the
    // person cancels. Without one the camera counts as unavailable.
    std::function<QCoro::Task<std::optional<QString>>(QString tileId)> takeLocalOnlyPhoto;
    // A recording that never reports its end stops being waited for after this.
    std::chrono::milliseconds recordingLimit{10'000};
};

// Held by a shared pointer (never given a QObject parent): a tap's waits keep the handler until
// they end, also after its screen has gone.
class TileActionHandler : public QObject, public std::enable_shared_from_this<TileActionHandler> {
    Q_OBJECT
public:
    static std::shared_ptr<TileActionHandler> create(TileActionContext context);

    // The screen has gone: after their waits, taps neither open a board, fill the band, store
    // a photo nor ask for a toast or dialog, and a reading-line playback does not go on.
    void leave() { *m_mounted = false; }
    bool isMounted() const { return *m_mounted; }

    // The whole tap: "tile_tapped", the action, then the return to a pending board. Ends when
    // the action's waits are over; callers need not wait (the action has run up to its first
    // wait and the return has been applied, unless it waits for a playback, when this returns).
    QCoro::Task<> handleTileTap(TileEntityPtr tile);

    // Action `navigate` or `navigateAndReturn`: when the linked board exists and the screen
    // still shows, the tile's word is said first if it asks for that, then the board opens.
    QCoro::Task<> followLinkedBoard(TileEntityPtr tile);
    // A word tap, also run by links that speak their word: unless the duplicate rule bars it,
    // the tile joins the reading line and sounds.
    void addWordAndSpeak(const TileEntityPtr &tile);
    // The tile's recorded sound on the shared player, or (no recording, or playing fails) its
    // spoken form. Not waited for.
    void playTileSound(const TileEntityPtr &tile);
    // The reading line's speak control and the playReadingLine action.
    QCoro::Task<> speakReadingLine(std::vector<TileEntityPtr> entries);
    bool isSpeakingReadingLine() const { return m_playback->isSpeaking(); }
    // Ends a running reading-line playback now (going home).
    void stopPlayback() { m_playback->stop(); }

    QCoro::Task<> loadDynamicRowFromBoard(QString boardId);
    QCoro::Task<> captureTilePhoto(TileEntityPtr tile);
    QCoro::Task<> runSystemAction(TileEntityPtr tile);
    void showSystemActionToast(const QString &message);

    const TileActionContext &context() const { return m_context; }

signals:
    // An information toast with a localised text.
    void infoToastRequested(const QString &message);
    // The guided-mode dialog; it closes with its button.
    void guidedModeDialogRequested(const kivoru::GuidedModeNotice &notice);

private:
    explicit TileActionHandler(TileActionContext context);

    QCoro::Task<> runAction(TileEntityPtr tile);
    void playEffect(GameEffectPtr effect);
    void rollDice();
    void tossCoin();
    void clearReadingLine();
    void deleteLastWord();
    // The return after a returning action; waits first for a running playback of the line.
    QCoro::Task<> applyPendingReturn(TileAction action);
    bool duplicatesBarred() const;
    AppLanguage language() const;
    std::unique_ptr<EffectRandom> random() const;

    TileActionContext m_context;
    // Shared with the playback, which may outlive the handler inside its waits.
    std::shared_ptr<bool> m_mounted = std::make_shared<bool>(true);
    std::shared_ptr<ReadingLinePlayback> m_playback;
};

} // namespace kivoru
