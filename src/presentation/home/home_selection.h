#pragma once

// Multi-select on the home screen: which cards can be picked, the selection bar's state and
// its actions (select all, clear, cancel, delete, send). The selection lives in
// homeSelectionModeProvider and homeSelectedBoardIdsProvider; every change stores a new list.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/home_board_hooks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace kivoru {

class HomeSelectionController : public QObject {
    Q_OBJECT
public:
    // `context` is the home screen: dialogs and messages open over it.
    HomeSelectionController(ProviderContainer &container, QWidget *context, HomeBoardHooks hooks = {},
                            QObject *parent = nullptr);

    // A card may be picked in selection mode on an unlocked home, outside the templates
    // section, when its board has no remote role and is neither locked nor a pack board.
    static bool isSelectable(const BoardEntity &board, bool inTemplateSection, bool homeLocked, bool selectionMode);
    bool isSelectable(const BoardEntity &board, bool inTemplateSection) const;

    // The bar shows while selection mode is on and the home is unlocked.
    bool barVisible() const;
    bool selectionMode() const;
    std::vector<QString> selectedIds() const;
    bool isSelected(const QString &boardId) const;
    // The non-folder boards of userBoardsProvider, in its order; empty while it has no value.
    std::vector<QString> selectableIds() const;

    AppLanguage language() const;
    QString label() const;
    bool offersSelectAll() const;
    bool offersClearSelection() const;
    // A patient that is not built-in is known (and sending is wired).
    bool offersSend() const;
    bool sendEnabled() const;
    bool deleteEnabled() const;

    void enterSelectionMode();
    // The home's multi-select control: on, or off with the selection emptied.
    void toggleSelectionMode();
    // A card tap in selection mode.
    void toggle(const QString &boardId);
    void selectAll();
    // Empties the selection; selection mode stays on.
    void clearSelection();
    // Selection mode off and the selection emptied ("Cancel", locking the home).
    void exitSelectionMode();

    // Asks, deletes the selected boards in order, leaves selection mode and reports. A failed
    // deletion ends the run: the boards before it stay deleted, selection mode stays on.
    void deleteSelected();
    // Asks for patients and sends the selected boards; leaves selection mode when they went.
    void sendSelected();

Q_SIGNALS:
    // Selection mode, the selection, the boards, the patients or the lock changed.
    void changed();

private:
    void setSelection(std::vector<QString> ids);

    ProviderContainer &m_container;
    QPointer<QWidget> m_context;
    HomeBoardHooks m_hooks;
    std::vector<ProviderSubscription> m_subscriptions;
};

// The bar along the bottom of the home screen while selecting; hides itself otherwise.
// Children carry object names: "label", "selectAll", "clearSelection", "cancel", "send",
// "deleteBtn".
class HomeSelectionBar : public QWidget {
    Q_OBJECT
public:
    HomeSelectionBar(HomeSelectionController &controller, QWidget *parent = nullptr);

    void refresh();

private:
    HomeSelectionController &m_controller;
    QLabel *m_label;
    QPushButton *m_selectAll;
    QPushButton *m_clear;
    QPushButton *m_cancel;
    QPushButton *m_send;
    QToolButton *m_delete;
};

} // namespace kivoru
