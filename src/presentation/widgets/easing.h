#pragma once

#include <QEasingCurve>

namespace kivoru {

// The curves of the look that the toolkit's animations run on.
enum class Easing { easeOut, easeInOut, easeOutCubic };

QEasingCurve easingCurve(Easing easing);

} // namespace kivoru
