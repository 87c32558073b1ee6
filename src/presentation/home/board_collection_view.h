#pragma once

// A collection of boards (a home section, the search results, a patient's workspace) as a grid
// of cards in which folders stand among the boards. The one open folder of the collection shows
// its members in a band that opens in place below the folder's row. An editable collection also
// moves boards into, out of and between folders, sets card borders, renames, recolours and
// deletes folders, takes boards dropped on a band or on the collection, and reorders its grids
// by dragging. Every change goes through the board repository, one at a time.

#include "domain/board_entity.h"
#include "platform/provider_container.h"
#include "presentation/home/collection_board_actions.h"
#include "presentation/widgets/board_drag_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractScrollArea;
class QLabel;
class QVariantAnimation;

namespace kivoru {

class BoardFolderCard;
class BoardGridLayout;
class CollectionCreateButton;
class ReorderableBoardGrid;
class TilePictureSource;

// A collection's boards split into its folders and the boards outside them.
struct BoardCollection {
    explicit BoardCollection(std::vector<BoardEntityPtr> boards);

    // Folders included, in display order.
    std::vector<BoardEntityPtr> boards;
    // The folders among them, in list order.
    std::vector<BoardEntityPtr> folders;

    // With the id of a folder of the collection: its members that are not folders. Otherwise
    // every folder and every board whose folder is none of the collection's.
    std::vector<BoardEntityPtr> visible(const std::optional<QString> &openFolderId) const;
    // The first folder of that id, or null.
    BoardEntityPtr folder(const QString &id) const;
};

// What a collection's host gives its view.
struct BoardCollectionConfig {
    // The card of a board that is not a folder; actions only while the view is editable.
    using ItemBuilder =
        std::function<QWidget *(const BoardEntityPtr &board, const std::optional<CollectionBoardActions> &actions)>;

    ItemBuilder itemBuilder;
    bool editable = false;
    // Cards are picked up and dropped to reorder (only while editable); otherwise the grids are
    // static.
    bool reorderable = false;
    // The page that scrolls while a dragged card nears the window's edge; the nearest scroll
    // area above the view when none.
    QPointer<QAbstractScrollArea> scrollArea;
    // New folders are made for this patient's workspace.
    std::optional<QString> recipientId;
    std::optional<QString> recipientEmail;
    bool isTemplate = false;
    // Where the open folder is remembered; without one the view keeps it itself.
    std::optional<QString> collectionKey;
    // The cards draw the board border themselves; otherwise the view draws it over them.
    bool cardsDrawBorder = false;
    // The "Create folder" button above the grid (only while editable).
    bool showCreateButton = false;
    // Where "Move to folder" looks for folders; the collection's boards when none.
    std::optional<std::vector<BoardEntityPtr>> allBoards;
    // Where the folder cards' previews take their pictures from.
    QPointer<TilePictureSource> pictures;
};

class FolderBand;

class BoardCollectionView : public QWidget {
    Q_OBJECT
public:
    BoardCollectionView(ProviderContainer &container, std::vector<BoardEntityPtr> boards, BoardCollectionConfig config,
                        QWidget *parent = nullptr);
    ~BoardCollectionView() override;

    void setBoards(std::vector<BoardEntityPtr> boards);
    const std::vector<BoardEntityPtr> &boards() const { return m_boards; }
    const BoardCollectionConfig &config() const { return m_config; }
    // Builds at once what would otherwise be built on the next turn of the event loop.
    void rebuildNow();

    // The open folder's id: the collection key's entry, else the view's own.
    std::optional<QString> openFolderId() const;
    // The folder opened last in this view, or none.
    const std::optional<QString> &lastOpenFolderId() const { return m_lastOpenFolderId; }
    // Opens the folder (closing the collection's other one), or closes with none.
    void openFolder(const std::optional<QString> &folderId);
    // Opens the folder, or closes it when it is the open one.
    void toggleFolder(const QString &folderId);

    bool isBusy() const { return m_busy; }
    const BoardDragTokenPtr &collectionToken() const { return m_collectionToken; }
    // The grid of the top level, the open folder's band and the folder cards on screen.
    BoardGridLayout *topGrid() const { return m_topGrid; }
    FolderBand *band() const { return m_band; }
    BoardFolderCard *folderCardFor(const QString &folderId) const;

    // One change: nothing while another runs or when not editable; onChanged on success, the
    // "Error: " snack bar on failure. True when the change was made.
    QCoro::Task<bool> save(std::function<QCoro::Task<>()> action);
    // "Move to folder", "Board border", taking a board out of its folder.
    QCoro::Task<> moveToFolder(BoardEntityPtr board);
    QCoro::Task<> editBorder(BoardEntityPtr board);
    QCoro::Task<> removeFromFolder(BoardEntityPtr board);
    // "Folder name and color", "Delete folder", "Add boards".
    QCoro::Task<> editFolder(BoardEntityPtr folder);
    QCoro::Task<> deleteFolder(BoardEntityPtr folder);
    QCoro::Task<> addBoards(BoardEntityPtr folder);

    // A drag of a board (not a folder) begun in this view, while editable.
    bool sameCollection(const BoardGridDrag &drag) const;
    // A moved drag dropped on a band (the folder's id) or on the collection (none).
    void dropMembership(BoardGridDrag &drag, const std::optional<QString> &folderId);

    // The host could not store a reorder: the error shows and the grids show the stored order.
    void reorderFailed(const std::exception_ptr &failure);

signals:
    void busyChanged(bool busy);
    // After each successful change, and after the add-boards dialog closes.
    void changed();
    // The complete new order of one grid (the top level or the open folder's members), for the
    // host to store.
    void reorderRequested(std::vector<BoardEntityPtr> boards);
    // A long press on a board card ended without a drag (reorderable grids only).
    void longPressed(BoardEntityPtr board);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class DropArea;
    friend class FolderBand;

    void scheduleRebuild();
    void setBusy(bool busy);
    QWidget *makeItem(const BoardEntityPtr &board);
    // The grid of `boards` for the top level (no folder) or the open folder's members.
    void fillGrid(BoardGridLayout *&grid, bool root, const std::vector<BoardEntityPtr> &boards,
                  const std::optional<QString> &folderId);
    ReorderableBoardGrid *makeReorderableGrid(const std::optional<QString> &folderId);
    // Moves the board into the folder, or out of its folder with none.
    QCoro::Task<bool> saveMove(QString boardId, std::optional<QString> folderId);
    QCoro::Task<> crossDrop(QPointer<ReorderableBoardGrid> grid, BoardEntityPtr board, std::optional<QString> folderId,
                            std::vector<BoardEntityPtr> order);
    QAbstractScrollArea *scrollArea() const;
    void showError(const std::exception_ptr &failure);

    ProviderContainer &m_container;
    std::vector<BoardEntityPtr> m_boards;
    BoardCollectionConfig m_config;
    BoardDragTokenPtr m_collectionToken;
    std::optional<QString> m_localOpenFolderId;
    std::optional<QString> m_lastOpenFolderId;
    bool m_busy = false;
    bool m_rebuildPending = false;

    CollectionCreateButton *m_createButton = nullptr;
    DropArea *m_dropArea = nullptr;
    BoardGridLayout *m_topGrid = nullptr;
    QPointer<FolderBand> m_band;
    std::map<QString, QPointer<BoardFolderCard>> m_folderCards;
    // The cards of static grids, kept while their board is the same value.
    std::map<const BoardEntity *, QPointer<QWidget>> m_cards;
    ProviderSubscription m_openWatch;
};

// The band of the open folder: the bridge under the folder's card, then a box with a header
// (collapse; add, edit and delete while editable) and the members' grid or a text for an empty
// folder. Boards of the collection dropped on it join the folder.
class FolderBand : public QWidget, public BoardDropTarget {
    Q_OBJECT
public:
    static constexpr int kBridgeHeight = 16;
    static constexpr int kBoxInset = 12;
    static constexpr int kBottomSpace = 16;

    FolderBand(BoardCollectionView *view, BoardEntityPtr folder, QWidget *parent = nullptr);
    ~FolderBand() override;

    const BoardEntityPtr &folder() const { return m_folder; }
    // The folder's place in the top level, whose column the bridge stands under.
    void setFolder(BoardEntityPtr folder, int topIndex);
    void setMembers(const std::vector<BoardEntityPtr> &members);
    void setBusy(bool busy);
    // The grid of the members, or null for an empty folder.
    BoardGridLayout *&grid() { return m_grid; }
    bool isHighlighted() const { return m_highlighted; }
    // The folder's column and the column count for a band width.
    int columnFor(int width) const;
    int columnsFor(int width) const;
    // The bridge's box for the band's width, in the band (from the start edge of the reading
    // direction).
    QRectF bridgeRect() const;
    QColor fillColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    QWidget *dropWidget() const override { return const_cast<FolderBand *>(this); }
    bool acceptsDrop(const BoardGridDrag &drag) const override;
    void dragEntered(const BoardGridDrag &drag) override;
    void dragLeft() override;
    void dropped(BoardGridDrag &drag) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The header's height for an inner width, placing its parts when `place` is set.
    int layoutHeader(int innerWidth, bool place);
    int contentHeight(int innerWidth) const;
    void relayout();
    void retranslate();
    void animateLight();

    BoardCollectionView *m_view;
    BoardEntityPtr m_folder;
    int m_topIndex = 0;
    bool m_empty = true;
    bool m_highlighted = false;
    QAbstractButton *m_collapse;
    QWidget *m_buttons = nullptr;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_delete = nullptr;
    QLabel *m_emptyText;
    BoardGridLayout *m_grid = nullptr;
    int m_lastHeight = -1;
    // 0 to 1 as a drag over the band lights it, over 150 ms.
    QVariantAnimation *m_light;
    BoardDropRegistration m_registration{this};
};

} // namespace kivoru
