#pragma once

// A board grid whose cards can be picked up with a long press and dropped: on another card of
// the grid to reorder, on a folder card to move the board into that folder, or on a card of the
// other grid of the same collection (the top level and the open folder's band) to move it there
// at that place. The page scrolls while the pointer is near the window's top or bottom edge,
// and a long press that ends without a drag is a tap. The grid writes nothing: every result goes
// to its host through a signal, and the host stores it.

#include "domain/board_entity.h"
#include "presentation/home/board_grid_layout.h"
#include "presentation/widgets/board_drag_controller.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace kivoru {

class BoardGridSlot;
class Haptics;
class UiDelay;

class ReorderableBoardGrid : public BoardGridLayout {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget *(const BoardEntityPtr &board)>;

    static constexpr std::chrono::milliseconds kLongPress{350};
    // Path length after which a drag counts as moved.
    static constexpr double kMoveThreshold = 12;
    // Edge scrolling: the band along the window's top and bottom edges, and the step per move.
    static constexpr double kEdgeScrollZone = 90;
    static constexpr int kEdgeScrollStep = 14;

    ReorderableBoardGrid(BoardDragTokenPtr collectionToken, ItemBuilder itemBuilder, QWidget *parent = nullptr);
    ~ReorderableBoardGrid() override;

    // The host's list, in display order. A reorder shown from `localOrder` stays until this
    // list shows the same ids in the same order, or other ids.
    void setBoards(std::vector<BoardEntityPtr> boards);
    const std::vector<BoardEntityPtr> &boards() const { return m_boards; }
    // The band after the row of the board `afterId` (none when no board has that id).
    void setExpandedChild(std::optional<QString> afterId, QWidget *child);
    // The page that edge scrolling moves; none disables it.
    void setScrollArea(QAbstractScrollArea *scrollArea);
    // The desktop's, which does nothing, unless set.
    void setHaptics(std::shared_ptr<Haptics> haptics);
    // The host's request to show its own list again.
    void dropLocalOrder();

    // `localOrder` when set, else `boards`.
    std::vector<BoardEntityPtr> displayBoards() const;
    const std::optional<std::vector<BoardEntityPtr>> &localOrder() const { return m_localOrder; }
    std::optional<int> dragIndex() const { return m_dragIndex; }
    bool committed() const { return m_committed; }
    bool moved() const { return m_moved; }
    double dragDistance() const { return m_dragDistance; }
    const BoardDragTokenPtr &gridToken() const { return m_gridToken; }
    const BoardDragTokenPtr &collectionToken() const { return m_collectionToken; }
    const BoardGridDragPtr &activeDrag() const { return m_activeDrag; }
    // The slot holding the card of a board now shown, or null.
    QWidget *slotFor(const QString &boardId) const;

    // The drop rules of the slot of `target` for `drag`.
    bool folderDrop(const BoardEntity &target, const BoardGridDrag &drag) const;
    bool crossDrop(const BoardEntity &target, const BoardGridDrag &drag) const;
    bool slotAccepts(const BoardEntity &target, const BoardGridDrag &drag) const;

signals:
    // This grid's new order after a drop on its own cards (every board, a copy).
    void onReorder(std::vector<BoardEntityPtr> boards);
    // A long press on `board`'s card ended without a drag.
    void onTap(BoardEntityPtr board);
    void onDropIntoFolder(BoardEntityPtr board, BoardEntityPtr folder);
    // `board` came from another grid of the collection; `boards` is this grid's new order with it.
    void onCrossDrop(BoardEntityPtr board, std::vector<BoardEntityPtr> boards);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class BoardGridSlot;
    void rebuild();
    int indexOf(const QString &boardId) const;
    void dropOnSlot(const QString &targetId, BoardGridDrag &drag);
    void commitDrop(int index);
    void startDrag(BoardGridSlot *slot);
    void handleDragUpdate(QPoint globalPos, double travel);
    void handleAutoScroll(QPoint globalPos);
    void endDrag(const BoardEntityPtr &board);
    void watchCard(QWidget *card);
    BoardGridSlot *slotOfWatched(QObject *watched) const;

    BoardDragTokenPtr m_collectionToken;
    ItemBuilder m_itemBuilder;
    std::vector<BoardEntityPtr> m_boards;
    std::optional<QString> m_expansionAfterId;
    QPointer<QWidget> m_expandedChild;
    QPointer<QAbstractScrollArea> m_scrollArea;
    std::shared_ptr<Haptics> m_haptics;

    std::optional<std::vector<BoardEntityPtr>> m_localOrder;
    std::optional<int> m_dragIndex;
    bool m_committed = false;
    bool m_moved = false;
    double m_dragDistance = 0;
    BoardDragTokenPtr m_gridToken;
    BoardGridDragPtr m_activeDrag;

    // The slots, one per shown board, in display order.
    std::vector<QPointer<BoardGridSlot>> m_slots;
    // The long press under way.
    UiDelay *m_longPress;
    QPointer<BoardGridSlot> m_pressedSlot;
    QPoint m_pressGlobal;
    QPoint m_lastGlobal;
    bool m_closing = false;
};

} // namespace kivoru
