#pragma once

// The screen on which a board is used: the tile grid with the dynamic-row band, the reading
// line with its controls and the edit button, the game-effect overlay and, in inspect mode, the
// view-only chip. The router makes one instance per visited board ("/board/:boardId",
// "/inspect-board/:boardId"). It is the view of a BoardScreenModel, which follows the board, its
// tiles, the reading line, the navigation stack, the settings and the edit lock: the screen
// rebuilds its views when the model says something changed, hands every tap and control to it
// and carries out what it asks (a location, a notice, the exit animation).

#include "core/theme/app_palette.h"
#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/board/board_navigation.h"
#include "presentation/board/board_notices.h"
#include "presentation/board/board_screen_model.h"
#include "presentation/board/floating_home_button.h"
#include "presentation/board/inspect_view_only_chip.h"
#include "presentation/board/tile_actions.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/tiles/tile_renderable.h"
#include "presentation/widgets/help_bubble.h"

#include <QCoro/QCoroTask>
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

// What the screen reaches outside itself; every member has the program's own default.
struct BoardScreenHooks {
    // Replaces the current location (default: the screen's router).
    std::function<void(QWidget *screen, const QString &location)> go;
    // The edit-lock code dialog (default showPinUnlockDialog); true for the right code.
    std::function<QCoro::Task<bool>(QWidget *screen, ProviderContainer &container)> unlockDialog;
    // Opens the edit help bubble at the edit button and gives it; the screen dismisses it and
    // hears its closed() (default showMascotHelp).
    std::function<QPointer<HelpOverlay>(QWidget *anchor, const QString &text)> showHelp;
    // The copy confirmation of the view-only chip (default confirmCopyBoardToSelf).
    std::function<QCoro::Task<std::optional<bool>>(QWidget *context, QString boardName)> confirmCopy;
    // Outside actions (default platformTileSystemActions()).
    std::shared_ptr<TileSystemActions> systemActions;
};

class BoardScreen : public QWidget {
    Q_OBJECT
public:
    using PageKind = BoardScreenModel::PageKind;

    BoardScreen(ProviderContainer &container, BoardScreenArguments arguments, BoardScreenHooks hooks = {},
                QWidget *parent = nullptr);
    ~BoardScreen() override;

    BoardScreenModel &model() const { return *m_model; }
    const BoardScreenArguments &arguments() const { return m_arguments; }
    PageKind pageKind() const { return m_pageKind; }
    // The page colour of the board page (black in high contrast).
    Argb pageColor() const { return m_pageColor; }
    bool editLocked() const;
    // 0 to 1 over the 2,200 ms hold.
    double holdProgress() const;
    // 0 to 1: the entry animation's value.
    double entryProgress() const { return m_entryValue; }

    ReadingLine *readingLine() const { return m_readingLine; }
    TileGrid *tileGrid() const { return m_grid; }
    FloatingHomeButton *floatingHomeButton() const { return m_homeButton; }
    InspectViewOnlyChip *viewOnlyChip() const { return m_chip; }
    GameEffectsController *effects() const { return m_model->effects(); }
    BoardNavigation &navigation() { return m_model->navigation(); }
    TileActionHandler &actions() { return m_model->actions(); }
    // The deleted page's Back button, while that page shows.
    QWidget *deletedBackButton() const { return m_deletedBack; }

    // The screen class the layout uses; a phone-class override for tests of phone layouts.
    void setPhoneOverride(std::optional<bool> phone);

    // Runs the whole build now instead of at the next turn of the event loop.
    void buildNow();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initState();
    void connectModel();
    void connectReadingLine();
    void scheduleBuild();
    void build();
    void buildBoardPage(const BoardEntityPtr &board);
    void buildTilesArea(const BoardEntityPtr &board);
    void buildReadingLine(const BoardEntityPtr &board);
    void showPage(PageKind kind);
    void placeOverlays();
    void retranslate();
    void setEntryValue(double linear);
    void runExitAnimation();
    bool isPhone() const;

    // The edit button (board_screen_edit_button.cpp).
    void onEditTap();
    void onEditLongPressStart();
    void onEditLongPressCancel();
    void onEditCodeGateDown();
    void onUnlockLongPressCompleted();
    void gateEditUnlock();
    void resetHold();
    void closeHelp();
    void openHelp();

    ProviderContainer &m_container;
    BoardScreenArguments m_arguments;
    BoardScreenHooks m_hooks;
    BoardMode m_mode;
    BoardScreenModel *m_model = nullptr;

    QVariantAnimation *_animController = nullptr;
    QVariantAnimation *_lockProgressController = nullptr;
    // The edit help bubble while it shows.
    QPointer<HelpOverlay> _dismissEditHelp;
    bool _suppressNextEditTap = false;

    TilePictureSource *m_pictures = nullptr;
    RenderablePictureInputs m_renderInputs;

    bool m_buildPending = false;
    bool m_disposing = false;
    bool m_entryStarted = false;
    bool m_reversing = false;
    double m_entryValue = 0;
    std::optional<bool> m_phoneOverride;

    PageKind m_pageKind = PageKind::loading;
    Argb m_pageColor = kLightPalette.background;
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
