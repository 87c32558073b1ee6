#pragma once

// The screen on which a board is used: the tile grid with the dynamic-row band, the reading
// line with its controls and the edit button, the game-effect overlay and, in inspect mode, the
// view-only chip. The router makes one instance per visited board ("/board/:boardId",
// "/inspect-board/:boardId"); the instance follows the board, its tiles, the reading line, the
// navigation stack and the settings through the provider container and rebuilds its views
// whenever one of them changes. Taps go to TileActionHandler, moves between boards to
// BoardNavigation.

#include "core/theme/argb.h"
#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/board/board_navigation.h"
#include "presentation/board/game_effects/game_effects_controller.h"
#include "presentation/board/tile_actions.h"
#include "presentation/navigation/route_arguments.h"
#include "platform/completion.h"
#include "domain/user_settings.h"
#include "presentation/widgets/tile_renderable.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace kivoru {

class BackIntercept;
class GameEffectsController;
class GameEffectsHost;
class ReadingLine;
class TileGrid;
class TilePictureSource;
class AudioPlayer;
class TtsService;

// What the screen reaches outside itself; every member has the program's own default.
struct BoardScreenHooks {
    // Replaces the current location (default: the screen's router).
    std::function<void(QWidget *screen, const QString &location)> go;
    // The edit-lock code dialog (default showPinUnlockDialog); true for the right code.
    std::function<QCoro::Task<bool>(QWidget *screen, ProviderContainer &container)> unlockDialog;
    // Opens the edit help bubble at the edit button and gives its closing function; the bubble
    // calls `onClosed` once however it closes (default showMascotHelp).
    std::function<std::function<void()>(QWidget *anchor, const QString &text, std::function<void()> onClosed)>
        showHelp;
    // The copy confirmation of the view-only chip (default confirmCopyBoardToSelf).
    std::function<QCoro::Task<std::optional<bool>>(QWidget *context, QString boardName)> confirmCopy;
    // Outside actions (default platformTileSystemActions()).
    std::shared_ptr<TileSystemActions> systemActions;
};

// The floating home (or back) button of a board without a reading line.
class FloatingHomeButton : public QWidget {
    Q_OBJECT
public:
    explicit FloatingHomeButton(QWidget *parent = nullptr);
    // `diameter` in logical pixels; `back` shows the back arrow instead of the home outline.
    void setAppearance(double diameter, bool back, bool highContrast);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool showsBack() const { return m_back; }
    double diameter() const { return m_diameter; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_diameter = 60;
    bool m_back = false;
    bool m_highContrast = false;
    bool m_pressed = false;
    std::function<void()> m_action;
};

// Inspect mode: "View only" and the copy of the board into the administrator's own boards.
class InspectViewOnlyChip : public QWidget {
    Q_OBJECT
public:
    InspectViewOnlyChip(ProviderContainer &container, QString boardId, QString boardName,
                        std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> confirm,
                        QWidget *parent = nullptr);
    void setBoard(QString boardId, QString boardName);

    bool copying() const { return _copying; }
    QWidget *copyButton() const { return m_copyButton; }
    QLabel *label() const { return m_label; }
    QCoro::Task<> _copyToSelf();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void setCopying(bool copying);

    ProviderContainer &m_container;
    QString m_boardId;
    QString m_boardName;
    std::function<QCoro::Task<std::optional<bool>>(QWidget *, QString)> m_confirm;
    bool _copying = false;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_copyButton = nullptr;
    QWidget *m_spinner = nullptr;
};

class BoardScreen : public QWidget, public BoardNavigationHost {
    Q_OBJECT
public:
    enum class PageKind { loading, failed, deleted, board };

    BoardScreen(ProviderContainer &container, BoardScreenArguments arguments, BoardScreenHooks hooks = {},
                QWidget *parent = nullptr);
    ~BoardScreen() override;

    const BoardScreenArguments &arguments() const { return m_arguments; }
    PageKind pageKind() const { return m_pageKind; }
    // The page colour of the board page (black in high contrast).
    Argb pageColor() const { return m_pageColor; }
    bool editLocked() const { return _editLocked; }
    // 0 to 1 over the 2,200 ms hold.
    double holdProgress() const;
    // 0 to 1: the entry animation's value.
    double entryProgress() const { return m_entryValue; }

    ReadingLine *readingLine() const { return m_readingLine; }
    TileGrid *tileGrid() const { return m_grid; }
    FloatingHomeButton *floatingHomeButton() const { return m_homeButton; }
    InspectViewOnlyChip *viewOnlyChip() const { return m_chip; }
    GameEffectsController *effects() const { return _effects; }
    BoardNavigation &navigation() { return *m_navigation; }
    TileActionHandler &actions() { return *m_actions; }
    // The deleted page's Back button, while that page shows.
    QWidget *deletedBackButton() const { return m_deletedBack; }

    // The screen class the layout uses; a phone-class override for tests of phone layouts.
    void setPhoneOverride(std::optional<bool> phone);

    // Runs the whole build now instead of at the next turn of the event loop.
    void buildNow();

    // The edit button's callbacks (the reading line calls them).
    QCoro::Task<> _handleEditTap();
    void _handleEditLongPressStart();
    void _handleEditLongPressCancel();
    void _handleEditCodeGateDown();
    QCoro::Task<> _onUnlockLongPressCompleted();
    QCoro::Task<> _gateEditUnlock();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // BoardNavigationHost
    QWidget *mountedView() const override;
    void replaceLocation(const QString &location) override;
    QCoro::Task<> reverseEntryAnimation() override;
    void addWordAndSpeak(const TileEntityPtr &tile) override;

    void initState();
    void scheduleBuild();
    void build();
    void buildBoardPage(const BoardEntityPtr &board);
    void buildTilesArea(const BoardEntityPtr &board);
    void buildReadingLine(const BoardEntityPtr &board);
    void showPage(PageKind kind);
    void followRootBoard(const QString &rootId);
    void applyTtsSpeed(const std::optional<UserSettingsPtr> &previous, const UserSettingsPtr &next);
    void waitForIdMap();
    void placeOverlays();
    void retranslate();
    void setEntryValue(double linear);
    void routeToEditor();
    void closeHelp();
    void openHelp();
    bool isPhone() const;
    double buttonScale() const;
    bool mounted() const { return !m_disposing; }

    // Reading-line controls.
    void onSpeak();
    void onClear();
    void onDelete();
    void onChipTap(int index);
    void onBackOrHome();

    ProviderContainer &m_container;
    BoardScreenArguments m_arguments;
    BoardScreenHooks m_hooks;
    BoardMode m_mode;

    std::shared_ptr<TtsService> _tts;
    std::shared_ptr<AudioPlayer> _audioPlayer;
    bool _editLocked = true;
    QVariantAnimation *_animController = nullptr;
    QVariantAnimation *_lockProgressController = nullptr;
    std::function<void()> _dismissEditHelp;
    // Counts the help bubbles opened, so a closed bubble forgets only itself.
    quint64 _editHelpGeneration = 0;
    bool _suppressNextEditTap = false;
    bool _boardOpenedLogged = false;
    bool _ttsSpeedApplied = false;
    QPointer<GameEffectsController> _effects;

    std::unique_ptr<BoardNavigation> m_navigation;
    std::shared_ptr<TileActionHandler> m_actions;
    TilePictureSource *m_pictures = nullptr;
    RenderablePictureInputs m_renderInputs;
    bool m_idMapReady = false;

    std::vector<ProviderSubscription> m_subscriptions;
    ProviderSubscription m_rootBoard;
    QString m_rootBoardId;
    bool m_buildPending = false;
    bool m_disposing = false;
    bool m_entryStarted = false;
    bool m_reversing = false;
    double m_entryValue = 0;
    Completion m_exitDone;
    std::optional<bool> m_phoneOverride;

    PageKind m_pageKind = PageKind::loading;
    Argb m_pageColor = 0xFFFAF8F5;
    BoardEntityPtr m_board;

    // View tree: guard > stage (pages) ; the board page holds the effects host over the
    // content and the chip over everything.
    BackIntercept *m_guard = nullptr;
    QWidget *m_stage = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_failedPage = nullptr;
    QLabel *m_failedText = nullptr;
    QWidget *m_deletedPage = nullptr;
    QLabel *m_deletedTitle = nullptr;
    QLabel *m_deletedHint = nullptr;
    QWidget *m_deletedBack = nullptr;
    QWidget *m_boardPage = nullptr;
    GameEffectsHost *m_effectsHost = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_topInset = nullptr;
    QWidget *m_bottomInset = nullptr;
    ReadingLine *m_readingLine = nullptr;
    QWidget *m_tilesArea = nullptr;
    QStackedLayout *m_tilesPages = nullptr;
    QWidget *m_tilesLoading = nullptr;
    QLabel *m_tilesFailed = nullptr;
    TileGrid *m_grid = nullptr;
    FloatingHomeButton *m_homeButton = nullptr;
    InspectViewOnlyChip *m_chip = nullptr;
    QWidget *m_entryCover = nullptr;
    std::optional<bool> m_lineOnTop;
};

} // namespace kivoru
