#pragma once

// The board drags of one window. A drag is our own, not QDrag: its feedback card is drawn in a
// widget over the window, so it can leave its grid and cross into another while the page
// scrolls beneath it. Drop targets (card slots, bands, collections) register with their widget
// and nesting depth; the innermost target under the pointer that accepts the payload receives
// the drop. At most one drag runs per window.

#include "domain/board_entity.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kivoru {

// An opaque identity: a grid, or the collection that grids belong to. Compared by address.
struct BoardDragToken {};
using BoardDragTokenPtr = std::shared_ptr<const BoardDragToken>;

// The payload of a dragged board card; one per card, made whenever its grid is built.
struct BoardGridDrag {
    BoardEntityPtr board;
    // The grid that the drag started in.
    BoardDragTokenPtr gridToken;
    // The collection of that grid.
    BoardDragTokenPtr collectionToken;
    // The pointer has travelled more than 12 pixels since the drag started.
    bool moved = false;
    // A drop target acted on the drop (into a folder or into another grid).
    bool accepted = false;
};
using BoardGridDragPtr = std::shared_ptr<BoardGridDrag>;

class BoardDropTarget {
public:
    virtual ~BoardDropTarget() = default;
    virtual QWidget *dropWidget() const = 0;
    virtual bool acceptsDrop(const BoardGridDrag &drag) const = 0;
    // The drag now hovers over this target (it accepts it), or has left it.
    virtual void dragEntered(const BoardGridDrag &) {}
    virtual void dragLeft() {}
    virtual void dropped(BoardGridDrag &drag) = 0;
};

class BoardDragFeedback;
class BoardDragController;

// Keeps a drop target registered with the controller of its widget's window while the widget is
// shown: call shown() from its show event and leave() from its hide event.
class BoardDropRegistration {
public:
    explicit BoardDropRegistration(BoardDropTarget *target) : m_target(target) {}
    ~BoardDropRegistration() { leave(); }
    BoardDropRegistration(const BoardDropRegistration &) = delete;
    BoardDropRegistration &operator=(const BoardDropRegistration &) = delete;

    void shown(QWidget *widget);
    void leave();

private:
    BoardDropTarget *m_target;
    QPointer<BoardDragController> m_controller;
};

class BoardDragController : public QObject {
    Q_OBJECT
public:
    // The controller of `widget`'s window, made on first use.
    static BoardDragController *of(QWidget *widget);
    // How deep `widget` sits in its window: an inner target has a greater depth.
    static int nestingDepth(const QWidget *widget);

    // Registering again updates the depth.
    void registerTarget(BoardDropTarget *target, int depth);
    void unregisterTarget(BoardDropTarget *target);

    // The source is told of every pointer move (global position, travel since the last one)
    // and of the end, after the drop went to a target or to none.
    struct Source {
        std::function<void(QPoint globalPos, double travel)> moved;
        std::function<void()> ended;
    };
    // Starts a drag at `globalPos`: the feedback shows `card` at `cardSize` scaled by 1.05,
    // keeping the point `grabOffset` of the card under the pointer. Refused (false) while
    // another drag runs.
    bool begin(BoardGridDragPtr drag, const QPixmap &card, QSize cardSize, QPoint grabOffset, QPoint globalPos,
               Source source);
    bool isDragging() const { return m_drag != nullptr; }
    const BoardGridDrag *currentDrag() const { return m_drag.get(); }
    // The feedback card's widget while a drag runs, else null.
    QWidget *feedback() const;

    // Pointer events of a running drag; the controller takes them from the application while a
    // drag runs, so they reach it whichever widget the pointer is over.
    void movePointer(QPoint globalPos);
    void release(QPoint globalPos);
    // Ends the drag with no drop.
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BoardDragController(QWidget *window);
    BoardDropTarget *targetAt(QPoint globalPos) const;
    void setHovered(BoardDropTarget *target);
    void finish(BoardDropTarget *dropTarget);

    struct Registered {
        BoardDropTarget *target;
        QPointer<QWidget> widget;
        int depth;
    };
    QPointer<QWidget> m_window;
    std::vector<Registered> m_targets;
    BoardGridDragPtr m_drag;
    Source m_source;
    QPoint m_lastPos;
    QPoint m_grabOffset;
    BoardDropTarget *m_hovered = nullptr;
    QPointer<BoardDragFeedback> m_feedback;
};

} // namespace kivoru
