#pragma once

// The board editor page ("/board/:boardId/edit"): the bar with Save, the board's name and the
// help bubble; the toolbar and the grid area, the toolbar where the reading line stands on the
// board screen; and the board settings drawer at the end edge. Without a board it shows a
// progress ring, the stream's error or "Board not found". It is the view of a
// BoardEditScreenModel: it rebuilds when the model says something changed, hands presses to
// it and carries out what it asks (a location, the "Save failed" dialog). The system back
// gesture leaves the editor as Save does.

#include "core/theme/argb.h"
#include "platform/provider_container.h"
#include "presentation/board_edit/board_edit_screen_model.h"
#include "presentation/board_edit/edit_toolbar.h"
#include "presentation/navigation/route_arguments.h"
#include "presentation/tile_edit/multi_add_result.h"
#include "presentation/tiles/tile_renderable.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace kivoru {

class BackIntercept;
class BatchEditPanel;
class BoardEditAppBar;
class BoardEditGridArea;
class EndSidePanel;
class TilePictureSource;

// Asks whether to leave after a failed workspace save: "Leave without syncing" leaves, "Retry"
// retries, a tap outside dismisses.
QCoro::Task<BoardEditScreenModel::SaveFailedAnswer> askSaveFailed(QWidget *context);

// What the screen reaches outside itself; every member has the program's own default.
struct BoardEditScreenHooks {
    // Replaces the current location (default: the screen's router).
    std::function<void(QWidget *screen, const QString &location)> go;
    // The "Save failed" dialog (default askSaveFailed).
    std::function<QCoro::Task<BoardEditScreenModel::SaveFailedAnswer>(QWidget *screen)> askSaveFailed;
    // The multi-add flow's page over the editor (default interimMultiAddOpener).
    MultiAddOpener openMultiAdd;
};

class BoardEditScreen : public QWidget {
    Q_OBJECT
public:
    using PageKind = BoardEditScreenModel::PageKind;

    BoardEditScreen(ProviderContainer &container, BoardEditScreenArguments arguments, BoardEditScreenHooks hooks = {},
                    QWidget *parent = nullptr);
    ~BoardEditScreen() override;

    BoardEditScreenModel &model() const { return *m_model; }
    const BoardEditScreenArguments &arguments() const { return m_model->arguments(); }
    PageKind pageKind() const { return m_pageKind; }
    // The page colour: the board's background on the editor page.
    Argb pageColor() const { return m_pageColor; }

    // The text of the plain page that shows now (error or not found); empty otherwise.
    QString plainPageText() const;
    BoardEditAppBar *appBar() const { return m_appBar; }
    EditToolbar *toolbar() const { return m_toolbar; }
    BoardEditGridArea *gridArea() const { return m_gridArea; }
    BackIntercept *backGuard() const { return m_guard; }
    // The board settings drawer while it is open.
    EndSidePanel *drawer() const;
    void openDrawer();
    // The batch edit panel once it has been opened (kept while it is closed).
    BatchEditPanel *batchPanel() const { return m_batchPanel; }

    // Runs the whole build now instead of at the next turn of the event loop.
    void buildNow();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makePages();
    void connectModel();
    void scheduleBuild();
    void build();
    void showPlainPage(PageKind kind);
    void buildEditor();
    void placeToolbar(bool onTop);
    void runToolbarCommand(EditToolbarCommand command);
    void showUnavailable();
    // Opens the multi-add flow with the board and the tiles shown, and hands a confirmed result
    // to the model while the editor lives.
    void openMultiAdd();
    void buildGridArea(const BoardEntity &board, const BoardEditLook &look, bool phone);
    void showBatchPanel(const BoardEntity &board, bool phonePortrait);

    ProviderContainer &m_container;
    BoardEditScreenHooks m_hooks;
    BoardEditScreenModel *m_model = nullptr;
    TilePictureSource *m_pictures = nullptr;
    RenderablePictureInputs m_renderInputs;
    bool m_buildPending = false;
    bool m_disposing = false;
    PageKind m_pageKind = PageKind::loading;
    Argb m_pageColor = 0xFFFAF8F5;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_loadingPage = nullptr;
    QLabel *m_plainText = nullptr;
    QWidget *m_plainPage = nullptr;
    BackIntercept *m_guard = nullptr;
    QWidget *m_editorPage = nullptr;
    QVBoxLayout *m_body = nullptr;
    BoardEditAppBar *m_appBar = nullptr;
    EditToolbar *m_toolbar = nullptr;
    BoardEditGridArea *m_gridArea = nullptr;
    std::optional<bool> m_toolbarOnTop;
    QPointer<EndSidePanel> m_drawer;
    BatchEditPanel *m_batchPanel = nullptr;
};

} // namespace kivoru
