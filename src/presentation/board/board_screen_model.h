#pragma once

// What one board screen shows and does, without any view: the board, its tiles, the reading
// line, the navigation stack, the settings that shape the page and the edit lock, followed
// through the provider container; the navigation and tile actions of the visit; and the
// requests (a location, a notice, a toast, the exit animation) that only a view can carry out.
// The screen's view connects to its signals and renders; tests use it with no widget at all.

#include "core/theme/argb.h"
#include "domain/board_entity.h"
#include "domain/user_settings.h"
#include "platform/completion.h"
#include "platform/provider_container.h"
#include "presentation/board/board_navigation.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/tile_actions.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/tiles/tile_renderable.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class AudioPlayer;
class DynamicRowNotifier;
class GameEffectsController;
class TtsService;

class BoardScreenModel : public QObject, private BoardNavigationHost {
    Q_OBJECT
public:
    // What the page shows for the board's record.
    enum class PageKind { loading, failed, deleted, board };

    // `systemActions`: the outside actions of tile taps (default platformTileSystemActions()).
    BoardScreenModel(ProviderContainer &container, BoardScreenArguments arguments,
                     std::shared_ptr<TileSystemActions> systemActions = {}, QObject *parent = nullptr);
    ~BoardScreenModel() override;

    ProviderContainer &container() const { return m_container; }
    const BoardScreenArguments &arguments() const { return m_arguments; }
    BoardMode mode() const { return m_mode; }

    // --- State -------------------------------------------------------------------------------
    PageKind pageKind() const;
    // The board's record once it is there (null while loading, failed or deleted).
    BoardEntityPtr board() const;
    AsyncValue<BoardTiles> tiles() const;
    // The board whose background the page takes: the root of the navigation stack when that
    // board keeps its background on navigation, else this board. Null without a record.
    BoardEntityPtr backgroundBoard() const;
    // The page colour of the board page: black in high contrast, else the background board's.
    Argb boardPageColor() const;
    bool highContrast() const;
    bool adultMode() const;
    TileStyle tileStyle() const;
    UserSettingsPtr settings() const;
    // The reading line's buttons scale (1 before the settings are there).
    double buttonScale() const;
    std::vector<TileEntityPtr> readingLine() const;
    std::optional<int> selectedReadingLineIndex() const;
    // The reading line ends with a typed space (shown on locked boards).
    bool readingLineHasTrailingSpace() const;
    // The navigation stack holds a board: home controls go back.
    bool canGoBack() const;
    bool magnifierOn() const;
    DynamicRowState band() const;
    DynamicRowNotifier *bandScrollStore() const;
    // What decides whether a tile lays out a picture.
    RenderablePictureInputs renderInputs() const;
    // An edit code is set (known once the code has been read).
    bool hasEditCode() const;
    // Edit is locked for this visit until unlocked; starts as the home's lock.
    bool editLocked() const { return m_editLocked; }
    // The screen moved to another board; its end then leaves speech and sound alone.
    bool leavingForBoard() const;

    GameEffectsController *effects() const { return m_effects; }
    BoardNavigation &navigation() { return *m_navigation; }
    TileActionHandler &actions() { return *m_actions; }

    // --- What the person asks ----------------------------------------------------------------
    // A tile of the grid or band; its action runs on its own.
    void tapTile(const TileEntityPtr &tile);
    void speakReadingLine();
    void clearReadingLine();
    // Backspace without a selected chip: the selected entry, else the last one, goes.
    void deleteFromReadingLine();
    // A first tap selects the chip, a second on the selected one removes it.
    void tapChip(int index);
    void backspaceLetter();
    void toggleMagnifier();
    // The home or back control: back while the stack holds a board, else home.
    void backOrHome();
    void navigateBack();
    void setEditLocked(bool locked);
    // The edit code, read once; none when no code is set.
    QCoro::Task<std::optional<QString>> editCode();
    // Routes to this board's editor.
    void openEditor();
    // The view ran the exit animation that exitAnimationRequested asked for.
    void exitAnimationFinished();

    // Ends the visit: stops speech and sound unless it left for another board, ends the
    // effects and every listener. Nothing is emitted afterwards. Run by the destructor too.
    void dispose();

signals:
    // The board's record, the board of the background or the navigation stack changed.
    void boardChanged();
    void tilesChanged();
    // The entries, the selection, the code, the magnifier or the stack changed.
    void readingLineChanged();
    // Settings, look, band or picture rules changed.
    void lookChanged();
    void editLockChanged(bool locked);
    // Requests for the view.
    void locationRequested(const QString &location);
    void noticeRequested(kivoru::BoardNotice notice);
    void infoToastRequested(const QString &message);
    void guidedModeDialogRequested(const kivoru::GuidedModeNotice &notice);
    // Run the entry animation backwards, then call exitAnimationFinished(). Without a view
    // connected, going home does not wait for it.
    void exitAnimationRequested();

private:
    // BoardNavigationHost
    bool isShown() const override { return !m_disposed; }
    void showNotice(BoardNotice notice) override;
    void replaceLocation(const QString &location) override;
    QCoro::Task<> reverseEntryAnimation() override;

    void listenToProviders();
    void followRootBoard();
    void sendOpenedOnce();
    void applyTtsSpeed(const std::optional<UserSettingsPtr> &previous, const UserSettingsPtr &next);
    void waitForIdMap();
    QString rootBoardId() const;

    ProviderContainer &m_container;
    BoardScreenArguments m_arguments;
    BoardMode m_mode;
    std::shared_ptr<TtsService> m_tts;
    std::shared_ptr<AudioPlayer> m_audioPlayer;
    GameEffectsController *m_effects = nullptr;
    std::unique_ptr<BoardNavigation> m_navigation;
    std::shared_ptr<TileActionHandler> m_actions;
    std::vector<ProviderSubscription> m_subscriptions;
    ProviderSubscription m_rootBoard;
    QString m_rootBoardId;
    Completion m_exitDone;
    bool m_editLocked = true;
    bool m_idMapReady = false;
    bool m_openedSent = false;
    bool m_ttsSpeedApplied = false;
    bool m_disposed = false;
};

} // namespace kivoru
