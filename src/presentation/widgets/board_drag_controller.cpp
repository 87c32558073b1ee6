/*
 * Carries a card picture under the pointer within one window and delivers the drag to the drop
 * target beneath it. begin() stores the drag, lifts the picture and installs an application-wide
 * event filter, which then turns mouse moves and releases into movePointer() and release().
 * Targets register with a nesting depth, and the deepest one that accepts the drag wins. Release
 * and cancel both end in finish(), which clears the shared drag state before it notifies the
 * target and the source.
 */
#include "presentation/widgets/board_drag_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {
constexpr double kDragFeedbackScale = 1.05;
constexpr double kDragFeedbackRadius = 16;
// Room around the card for its shadow (elevation 8).
constexpr int kDragFeedbackShadow = 12;
constexpr char kDragControllerName[] = "kivoruBoardDragController";
} // namespace

// The lifted card over the window: drawn once into a picture with its shadow, then only moved.
class BoardDragFeedback : public QWidget {
public:
    BoardDragFeedback(QWidget *window, const QPixmap &card, QSize cardSize) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        const QSizeF scaled(cardSize.width() * kDragFeedbackScale, cardSize.height() * kDragFeedbackScale);
        const qreal ratio = window->devicePixelRatioF();
        // A card of 200 by 100 scales to 210 by 105, and the shadow room makes the widget 234 by
        // 129. At a pixel ratio of 2 the picture holds 468 by 258 pixels, which keeps it sharp.
        const QSize outer(std::ceil(scaled.width()) + 2 * kDragFeedbackShadow,
                          std::ceil(scaled.height()) + 2 * kDragFeedbackShadow);
        m_picture = QPixmap(outer * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF body(kDragFeedbackShadow, kDragFeedbackShadow, scaled.width(), scaled.height());
        // A soft shadow: layers that widen and fade, a little below the card.
        painter.setPen(Qt::NoPen);
        // All layers have the same faint alpha; the fade comes from their overlap. Spreads run
        // from 9.6 down to 1.2, so the outermost band is covered once and the area next to the
        // card by several layers.
        for (int layer = 8; layer >= 1; --layer) {
            const double spread = layer * 1.2;
            painter.setBrush(QColor(0, 0, 0, 9));
            painter.drawRoundedRect(body.adjusted(-spread, -spread + 3, spread, spread + 3),
                                    kDragFeedbackRadius + spread, kDragFeedbackRadius + spread);
        }
        // The clip is set after the shadow is drawn, since it would cut the shadow away; it rounds
        // the corners of the card picture.
        QPainterPath clip;
        clip.addRoundedRect(body, kDragFeedbackRadius, kDragFeedbackRadius);
        painter.setClipPath(clip);
        painter.drawPixmap(body, card, QRectF(card.rect()));
        painter.end();
        m_cardSize = cardSize;
        resize(outer);
        raise();
        show();
    }

    // Puts the unscaled card's point `grabOffset` at `windowPos`, scaled about its centre.
    void place(QPoint windowPos, QPoint grabOffset)
    {
        // With the pointer at (300, 200), a grab offset of (50, 20) and a card of 200 by 100, the
        // centre is (350, 230). A widget of 234 by 129 then goes to (233, 165.5), rounded to (233,
        // 166).
        const QPointF centre = QPointF(windowPos - grabOffset) + QPointF(m_cardSize.width(), m_cardSize.height()) / 2;
        const QPointF topLeft = centre - QPointF(width(), height()) / 2;
        move(topLeft.toPoint());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    QSize m_cardSize;
};

BoardDragController::BoardDragController(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QString::fromLatin1(kDragControllerName));
}

// Gives each window one controller, found by object name and created on first use. The search
// covers direct children alone, so a controller belonging to a child window is not picked up. The
// window owns it as its QObject parent.
BoardDragController *BoardDragController::of(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *existing = window->findChild<BoardDragController *>(QString::fromLatin1(kDragControllerName),
                                                                  Qt::FindDirectChildrenOnly))
        return existing;
    return new BoardDragController(window);
}

// Counts the widget and its ancestors below the window: a widget inside a panel of the window has
// depth 2, the window itself 0.
int BoardDragController::nestingDepth(const QWidget *widget)
{
    int depth = 0;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        ++depth;
    return depth;
}

// Registering a known target again refreshes its depth and widget instead of adding a second
// entry. The target is held as a plain pointer, so it must be unregistered before it is destroyed.
void BoardDragController::registerTarget(BoardDropTarget *target, int depth)
{
    for (Registered &entry : m_targets)
        if (entry.target == target) {
            entry.depth = depth;
            entry.widget = target->dropWidget();
            return;
        }
    m_targets.push_back({target, target->dropWidget(), depth});
}

void BoardDragController::unregisterTarget(BoardDropTarget *target)
{
    std::erase_if(m_targets, [target](const Registered &entry) { return entry.target == target; });
    // Forgotten without a dragLeft() call; otherwise the next hover change would call a target
    // that has left.
    if (m_hovered == target)
        m_hovered = nullptr;
}

QWidget *BoardDragController::feedback() const
{
    return m_feedback;
}

// Refuses, returning false, while another drag is running, for a null drag or when the window is
// gone. No target is entered here; that happens with the first pointer move.
bool BoardDragController::begin(BoardGridDragPtr drag, const QPixmap &card, QSize cardSize, QPoint grabOffset,
                                QPoint globalPos, Source source)
{
    if (m_drag || !drag || !m_window)
        return false;
    m_drag = std::move(drag);
    m_source = std::move(source);
    m_lastPos = globalPos;
    m_grabOffset = grabOffset;
    m_feedback = new BoardDragFeedback(m_window, card, cardSize);
    m_feedback->place(m_window->mapFromGlobal(globalPos), grabOffset);
    qApp->installEventFilter(this);
    // The pressed card hides under the lifted one; without a grab the window would hand the
    // pointer's moves and its release to no widget, and the drag would never end.
    if (m_window->isVisible())
        m_window->grabMouse();
    return true;
}

BoardDropTarget *BoardDragController::targetAt(QPoint globalPos) const
{
    if (!m_drag)
        return nullptr;
    BoardDropTarget *best = nullptr;
    int bestDepth = -1;
    for (const Registered &entry : m_targets) {
        QWidget *widget = entry.widget;
        // The depth test uses <=, so between targets of equal depth the one registered first
        // stays. If the pointer is over targets of depth 3 and 5, the deeper wins, but the outer
        // one is chosen when the deeper refuses the drag.
        if (!widget || !widget->isVisible() || widget->window() != m_window || entry.depth <= bestDepth)
            continue;
        if (!widget->rect().contains(widget->mapFromGlobal(globalPos)))
            continue;
        if (!entry.target->acceptsDrop(*m_drag))
            continue;
        best = entry.target;
        bestDepth = entry.depth;
    }
    return best;
}

// The old target is told of the leave before the new one is told of the entry, and staying over
// the same target calls neither.
void BoardDragController::setHovered(BoardDropTarget *target)
{
    if (target == m_hovered)
        return;
    if (m_hovered)
        m_hovered->dragLeft();
    m_hovered = target;
    if (m_hovered && m_drag)
        m_hovered->dragEntered(*m_drag);
}

void BoardDragController::movePointer(QPoint globalPos)
{
    if (!m_drag)
        return;
    const QPoint delta = globalPos - m_lastPos;
    // Straight-line distance since the previous position: a step of 3 across and 4 down reports 5.
    const double travel = std::hypot(double(delta.x()), double(delta.y()));
    m_lastPos = globalPos;
    if (m_feedback && m_window)
        m_feedback->place(m_window->mapFromGlobal(globalPos), m_grabOffset);
    // The source first: it may scroll the page, which moves the targets under the pointer.
    if (m_source.moved)
        m_source.moved(globalPos, travel);
    setHovered(targetAt(globalPos));
}

void BoardDragController::release(QPoint globalPos)
{
    if (!m_drag)
        return;
    // The target is looked up again at the release point, which may differ from the last hovered
    // one.
    finish(targetAt(globalPos));
}

void BoardDragController::cancel()
{
    if (m_drag)
        finish(nullptr);
}

// Common end of a drop and a cancel; null means nothing receives the card. The filter and the
// mouse grab go first, so input flows normally again before any callback runs.
void BoardDragController::finish(BoardDropTarget *dropTarget)
{
    qApp->removeEventFilter(this);
    if (m_window && QWidget::mouseGrabber() == m_window)
        m_window->releaseMouse();
    setHovered(nullptr);
    // The state is moved into locals before the callbacks, so a new drag can begin from within
    // them, while the local keeps the finished one alive for dropped().
    BoardGridDragPtr drag = std::exchange(m_drag, nullptr);
    Source source = std::exchange(m_source, {});
    if (m_feedback) {
        m_feedback->hide();
        m_feedback->deleteLater();
    }
    m_feedback = nullptr;
    if (dropTarget)
        dropTarget->dropped(*drag);
    // Called after a cancel as well as after a drop, and in the latter case once the target has
    // handled it.
    if (source.ended)
        source.ended();
}

bool BoardDragController::eventFilter(QObject *watched, QEvent *event)
{
    // An application filter also sees mouse events addressed to the native window object before Qt
    // hands them to a widget. Those must pass, or the same move would be taken at the wrong stage.
    if (!m_drag || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        movePointer(mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        release(mouse->globalPosition().toPoint());
        return true;
    }
    // Swallowed so that a further press during the drag does not reach the widgets below.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Can be called again after the widget moves: in the same window it refreshes the depth, and in
// another window it first withdraws from the old controller so that the target is not registered
// in both.
void BoardDropRegistration::shown(QWidget *widget)
{
    BoardDragController *controller = BoardDragController::of(widget);
    if (controller != m_controller)
        leave();
    m_controller = controller;
    controller->registerTarget(m_target, BoardDragController::nestingDepth(widget));
}

void BoardDropRegistration::leave()
{
    if (m_controller)
        m_controller->unregisterTarget(m_target);
    m_controller = nullptr;
}

} // namespace kivoru
