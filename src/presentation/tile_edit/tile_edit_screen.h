#pragma once

// The tile editor page: one new or existing tile of a board, edited in a state that lives as
// long as the page, shown in three columns (content, the preview with the action, appearance)
// or, in a window whose shortest side is under 600, in two tabs under a preview strip. The page
// stores nothing: it closes with the tile to store, the id to delete, or nothing.

#include "platform/provider_container.h"
#include "presentation/tile_edit/tile_edit_result.h"
#include "presentation/tile_edit/tile_edit_state.h"

#include "presentation/tile_edit/appearance_panel.h"
#include "presentation/tile_edit/tile_action_section.h"
#include "presentation/tiles/word_tile.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSizeF>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

#include <functional>
#include <optional>

namespace kivoru {

// The preview's size for a tile of `colSpan` x `rowSpan`: 160 a cell (8 between cells), 1.4
// times as wide, shrunk as a whole to fit `maxWidth` x `maxHeight`.
QSizeF tilePreviewSize(int colSpan, int rowSpan, double maxWidth, double maxHeight);
// "2×3" under the preview; empty for a tile of one cell.
QString tileSpanText(int colSpan, int rowSpan);

class ContentPanel;

class TileEditScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTabletPreviewWidth = 340;
    static constexpr double kTabletPreviewHeight = 300;
    static constexpr double kPhonePreviewWidth = 120;
    static constexpr double kPhonePreviewHeight = 84;
    static constexpr double kActionBoxWidth = 268.8;

    // `close` hands the page's result on (the router's pop by default).
    // `dialogs` are the action section's dialogs (the program's when not given).
    TileEditScreen(ProviderContainer &container, TileEditRequest request, QWidget *parent = nullptr,
                   std::function<void(QWidget *, std::optional<TileEditResult>)> close = {},
                   std::optional<TileActionDialogs> dialogs = std::nullopt);
    ~TileEditScreen() override;

    const TileEditRequest &request() const { return m_request; }
    const TileEditState &state() const { return m_state; }
    bool isPhoneLayout() const { return m_phone; }
    bool isClosed() const { return m_closed; }

    QCoro::Task<> save();
    void deleteTile();
    void cancel();

    // The parts, for tests and the walkthrough.
    QPushButton *saveButton() const { return m_save; }
    QLabel *titleLabel() const { return m_title; }
    QLineEdit *wordField() const;
    ContentPanel *contentPanel() const;
    WordTile *preview() const { return m_preview; }
    QLabel *spanLabel() const { return m_span; }
    AppearancePanel *appearancePanel() const { return m_appearance; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Null for a new tile.
    QAbstractButton *deleteButton() const { return m_delete; }
    QAbstractButton *reportButton() const { return m_report; }
    QTabBar *tabs() const { return m_tabs; }
    QStackedWidget *tabPages() const { return m_pages; }
    TileActionSection *actionSection() const { return m_action; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *buildAppBar();
    QWidget *buildContentPanel();
    QWidget *buildAppearancePanel();
    QWidget *buildPreview(double maxWidth, double maxHeight);
    // The action section in its box, `width` wide (the free width when none).
    QWidget *_buildActionPicker(std::optional<double> width);
    QWidget *buildTablet();
    QWidget *buildPhone();
    void setState(TileEditState state);
    void refreshPreview();
    void close(std::optional<TileEditResult> result);
    void resolveNavigationBoard();

    ProviderContainer &m_container;
    TileEditRequest m_request;
    TileEditState m_state;
    std::function<void(QWidget *, std::optional<TileEditResult>)> m_close;
    bool m_phone = false;
    bool m_built = false;
    bool m_closed = false;
    bool m_saving = false;

    QWidget *m_barHost = nullptr;
    QWidget *m_bodyHost = nullptr;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    QPointer<QPushButton> m_save;
    QPointer<QLabel> m_title;
    QPointer<ContentPanel> m_content;
    QPointer<WordTile> m_preview;
    QPointer<QLabel> m_span;
    QPointer<AppearancePanel> m_appearance;
    QPointer<QPushButton> m_cancel;
    QPointer<QAbstractButton> m_delete;
    QPointer<QAbstractButton> m_report;
    QPointer<QTabBar> m_tabs;
    QPointer<QStackedWidget> m_pages;
    TileActionDialogs m_dialogs;
    QPointer<TileActionSection> m_action;
};

// Pushes the tile editor for a request on the router that holds `context` and waits for its
// result; none when there is no router.
std::function<QCoro::Task<std::optional<TileEditResult>>(TileEditRequest)> tileEditOpener(QWidget *context,
                                                                                          ProviderContainer *container);

} // namespace kivoru
