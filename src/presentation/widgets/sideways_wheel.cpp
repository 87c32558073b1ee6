/*
 * Turns a wheel event's angle into a pixel distance for the caller's callback, and settles whether
 * the event is consumed here or left to the parent.
 */
#include "presentation/widgets/sideways_wheel.h"

#include <QWheelEvent>

namespace kivoru {

bool scrollSidewaysWithWheel(QWheelEvent *event, bool canScroll, double pixelsPerNotch,
                             const std::function<void(double)> &moveBy)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    if (steps == 0 || !canScroll) {
        event->ignore();
        return false;
    }
    // Dividing by a double keeps partial notches of fine wheels: an angle of 30 at 80 pixels per
    // notch moves 20.
    moveBy(steps / 120.0 * pixelsPerNotch);
    event->accept();
    return true;
}

} // namespace kivoru
