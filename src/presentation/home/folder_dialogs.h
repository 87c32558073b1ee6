#pragma once

// The dialogs that name, colour and fill a folder of a collection, each drawn in the window of
// its context by DialogBarrier. Objects inside carry names tests look for.

#include "domain/board_entity.h"
#include "domain/enums.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace kivoru {

// The longest folder name the details dialog takes.
inline constexpr int kFolderNameMaxLength = 200;

struct FolderDetails {
    // Without surrounding white space, never empty.
    QString name;
    // "#" and six upper-case hexadecimal digits.
    QString color;
};

// The folder details dialog: a name field ("folder-name", at most 200 characters) preset with
// the folder's name, the collection colours preset with its colour (the first, green, for a
// folder without one, or when a folder is made), "cancel" and "save", which stays disabled while
// the name is blank. The trimmed name and the colour on save, none otherwise.
QCoro::Task<std::optional<FolderDetails>> showFolderDetails(QWidget *context, AppLanguage language,
                                                            BoardEntityPtr folder = nullptr);

// The boards of `boards` that can go into `folder`: no folders, no locked boards and none
// already in it, in list order.
std::vector<BoardEntityPtr> addBoardsCandidates(const BoardEntity &folder, const std::vector<BoardEntityPtr> &boards);

// The add-boards dialog's content: a search field ("search"), a row per candidate
// ("add-board-" + id) with a check box, the name, the folder that holds the board (or
// "Outside folders") and a 64 by 64 preview; "cancel" and "add", which counts the ticked boards,
// also those the search hides.
class AddBoardsToFolderDialog : public QWidget {
    Q_OBJECT
public:
    AddBoardsToFolderDialog(ProviderContainer &container, BoardEntityPtr folder, std::vector<BoardEntityPtr> boards,
                            QWidget *parent = nullptr);
    ~AddBoardsToFolderDialog() override;

    const std::vector<BoardEntityPtr> &candidates() const { return m_candidates; }
    // The ticked ids in the order they were ticked.
    const QStringList &selected() const { return m_selected; }
    // The candidates the search shows now, in order.
    QStringList shownIds() const;

signals:
    void cancelled();
    // The ticked ids in the order they were ticked; never empty.
    void confirmed(const QStringList &boardIds);

private:
    void setTicked(const QString &boardId, bool ticked);
    void applyQuery(const QString &query);
    void refreshConfirm();

    BoardEntityPtr m_folder;
    std::vector<BoardEntityPtr> m_candidates;
    QStringList m_selected;
    std::map<QString, QWidget *> m_rows;
    QLabel *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QPushButton *m_confirm = nullptr;
    AppLanguage m_language = AppLanguage::he;
};

// Opens the add-boards dialog for `folder` over the collection `boards` and moves the ticked
// boards into the folder through the board repository. A refused move reaches the caller.
QCoro::Task<> showAddBoardsToFolder(QWidget *context, ProviderContainer &container, BoardEntityPtr folder,
                                    std::vector<BoardEntityPtr> boards);

// The folders a board can be moved into: those of `allBoards` with the board's template flag,
// remote role and remote counterpart, in list order (its own folder among them).
std::vector<BoardEntityPtr> moveToFolderCandidates(const BoardEntity &board,
                                                   const std::vector<BoardEntityPtr> &allBoards);

// The "Move to folder" dialog: first "Outside folders" ("move-outside"), answering an empty
// text, then a row per folder ("move-folder-" + id) with a folder icon in the folder's colour,
// answering its id. None when dismissed.
QCoro::Task<std::optional<QString>> showMoveToFolder(QWidget *context, AppLanguage language,
                                                     std::vector<BoardEntityPtr> folders);

// The "Board border" dialog: the collection colours with "No border", starting at `current`;
// "cancel" answers none, "save" the chosen colour, or an empty text for "No border".
QCoro::Task<std::optional<QString>> showBoardBorder(QWidget *context, AppLanguage language,
                                                    std::optional<QString> current);

// The question before a folder is deleted; true for "Delete".
QCoro::Task<bool> confirmDeleteFolder(QWidget *context, AppLanguage language);

} // namespace kivoru
