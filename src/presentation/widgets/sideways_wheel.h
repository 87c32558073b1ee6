#pragma once

#include <functional>

class QWheelEvent;

namespace kivoru {

// Scrolls a sideways strip with the mouse wheel. The wheel's horizontal turn counts, else its
// vertical one; each notch (120 of angleDelta) is `pixelsPerNotch`, and `moveBy` gets the
// distance, positive for a wheel turned away from the user or to the right. A wheel that did
// not turn, or a strip that cannot scroll, leaves the event ignored for the parent to take;
// otherwise it is accepted. Returns whether the strip was moved.
bool scrollSidewaysWithWheel(QWheelEvent *event, bool canScroll, double pixelsPerNotch,
                             const std::function<void(double)> &moveBy);

} // namespace kivoru
