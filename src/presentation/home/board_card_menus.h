#pragma once

// The menus of the home's board cards and the work of their entries. Which entries a board
// gets is a pure function of its kind and a few facts read when the menu opens; the menu is a
// modal sheet on the window's bottom edge; every entry's work goes through the repositories
// and services of the container.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/home_board_hooks.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace kivoru {

class DialogBarrier;
class ProviderContainer;
struct CollectionBoardActions;

// The entries of a card menu as a sheet: a row for each action it holds, in their order, and a
// line for each separator. Choosing a row first closes the sheet, then triggers its action.
class BoardMenuSheet : public QWidget {
    Q_OBJECT
public:
    explicit BoardMenuSheet(QWidget *parent = nullptr);
    // The row of `action`, or null (separators have none).
    QAbstractButton *rowOf(const QAction *action) const;
    void choose(QAction *action);
    // The rows' height at most; beyond it they scroll.
    void setTallestRows(int height);

protected:
    void actionEvent(QActionEvent *event) override;

private:
    void rebuild();

    QVBoxLayout *m_column;
    QWidget *m_rows = nullptr;
    std::vector<std::pair<QAbstractButton *, QAction *>> m_rowActions;
    int m_tallestRows = QWIDGETSIZE_MAX;
};

enum class BoardMenuKind {
    // An ordinary board of the user.
    own,
    // A board of the built-in pack (its section, or isBuiltinPackBoard).
    pack,
    // A locked board such as the keyboard board; the lock is looked at first.
    special,
    // A board another user sent.
    received,
};

enum class BoardMenuEntry {
    openBoard,
    rename,
    setOpeningBoard,
    removeOpeningBoard,
    // The entries of the collection that holds the card (CollectionBoardActions::menuTiles).
    collectionEntries,
    duplicate,
    sendToPatients,
    exportJson,
    deleteBoard,
    duplicateToMyBoards,
    boardSettings,
};

// What a menu reads when it opens; a change while it is open does not alter it.
struct BoardMenuFacts {
    bool isTemplate = false;
    bool isOpeningBoard = false;
    // The patient list holds a patient that is not built-in, and sending is wired.
    bool canSendToPatients = false;
    bool hasCollectionActions = false;
    bool developerMode = false;
};

BoardMenuKind boardMenuKindOf(const BoardEntity &board, bool inPackSection = false);
// The entries of the menu, in their order.
std::vector<BoardMenuEntry> boardMenuEntries(BoardMenuKind kind, const BoardMenuFacts &facts);

// The card menus of the home screen and what their entries do.
class BoardCardActions : public QObject {
    Q_OBJECT
public:
    explicit BoardCardActions(ProviderContainer &container, HomeBoardHooks hooks = {}, QObject *parent = nullptr);

    // The card actions held by the nearest widget above `widget` (or by itself), or null.
    static BoardCardActions *of(const QWidget *widget);

    BoardMenuFacts factsFor(const BoardEntity &board, bool hasCollectionActions = false) const;
    // The menu of the board over `context`, not yet shown. With `collection` an own board's
    // menu holds the entries of the collection that holds its card in their place. Every entry
    // closes the menu, then acts.
    BoardMenuSheet *buildMenu(QWidget *context, const BoardEntityPtr &board, bool inPackSection = false,
                              const CollectionBoardActions *collection = nullptr);
    // Builds the menu and opens it as a modal sheet on the bottom edge of the context's window;
    // it goes when closed. The press position does not place it.
    void showMenu(QWidget *context, const BoardEntityPtr &board, QPoint globalPos, bool inPackSection = false,
                  const CollectionBoardActions *collection = nullptr);
    // The menu sheet open now, or null; it closes when the home locks.
    DialogBarrier *openSheet() const { return m_openSheet.data(); }

    // The menu of the board with that id (the home screen's boardCardMenuRequested); a board
    // that has gone opens nothing.
    void showMenuFor(QWidget *context, const QString &boardId, QPoint globalPos);

    // The work of one entry; the kind is the card's (by default, the board's own).
    QCoro::Task<> run(BoardMenuEntry entry, QWidget *context, BoardEntityPtr board,
                      std::optional<BoardMenuKind> kind = std::nullopt);

    // "Rename": the dialog, then saveName; a failed write shows the fixed error message.
    QCoro::Task<> rename(QWidget *context, BoardEntityPtr board);
    // Stores the trimmed name when it is not empty and differs; true when it stored one.
    QCoro::Task<bool> saveName(BoardEntityPtr board, QString typed);
    // Sets or clears the opening board, then a success toast while the context stays.
    QCoro::Task<> setOpeningBoard(QWidget *context, QString boardId, bool set);
    // A copy named after the interface language, pushed; none (and a message over the context)
    // when the board has gone or the copy failed. `received` also confirms with a snack bar.
    QCoro::Task<std::optional<QString>> duplicate(QWidget *context, QString boardId, bool received);
    QCoro::Task<> sendToPatients(QWidget *context, QString boardId);
    // The board with its live tiles offered for saving; a failure shows the fixed error message.
    QCoro::Task<> exportJson(QWidget *context, BoardEntityPtr board);
    // The delete question, then deleteBoard; a failure shows the fixed error message.
    QCoro::Task<> confirmDelete(QWidget *context, BoardEntityPtr board);
    QCoro::Task<> deleteBoard(BoardEntityPtr board);
    // Records the board in homeBoardSettingsProvider; the home screen opens the panel.
    void openBoardSettings(const QString &boardId);
    // "/board/<id>" or, for the editor, "/board/<id>/edit".
    void openBoard(QWidget *context, const QString &boardId, bool editor);

    // The name of a copy: the name and the suffix of the interface language.
    QString copyName(const QString &name) const;

private:
    AppLanguage language() const;

    ProviderContainer &m_container;
    HomeBoardHooks m_hooks;
    QPointer<DialogBarrier> m_openSheet;
    ProviderSubscription m_lockWatch;
};

} // namespace kivoru
