/*
 * Feeds hand-made wheel events to the scrolling helper and checks its three answers together: the
 * distance passed to the callback, the return value and the event's accepted flag. They have to
 * agree, because an event left unaccepted goes on to the parent widget.
 */
#include "presentation/widgets/sideways_wheel.h"

#include <QWheelEvent>
#include <gtest/gtest.h>

#include <optional>

namespace kivoru {
namespace {

// The pixel delta is left null, so the angle delta is the one source of movement.
QWheelEvent wheelTurn(QPoint angleDelta)
{
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

TEST(SidewaysWheel, MovesByTheHorizontalTurnElseTheVerticalOneAndLeavesTheRestToTheParent)
{
    struct Case {
        const char *name;
        QPoint angleDelta;
        bool canScroll;
        double pixelsPerNotch;
        std::optional<double> moved;
    };
    // One notch is 120 units, so the distance is delta / 120 * pixelsPerNotch: -60 at 100 pixels
    // gives -50, and 240 at 60 gives 120. An empty value means the callback must not run at all,
    // which differs from a move by 0.
    const Case cases[] = {
        {"a notch toward the user", {0, -120}, true, 60, -60.0},
        {"a notch away from the user", {0, 120}, true, 60, 60.0},
        {"the horizontal turn wins", {240, -120}, true, 60, 120.0},
        {"half a notch of a fine wheel", {-60, 0}, true, 100, -50.0},
        {"a wheel that did not turn", {0, 0}, true, 60, std::nullopt},
        {"a strip that cannot scroll", {0, -120}, false, 60, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWheelEvent event = wheelTurn(c.angleDelta);
        event.setAccepted(!c.moved); // the helper must set the answer either way
        std::optional<double> moved;
        const bool scrolled =
            scrollSidewaysWithWheel(&event, c.canScroll, c.pixelsPerNotch, [&moved](double by) { moved = by; });
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(scrolled, c.moved.has_value());
        EXPECT_EQ(event.isAccepted(), c.moved.has_value());
    }
}

} // namespace
} // namespace kivoru
