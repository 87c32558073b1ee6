#pragma once

// The easing curves and the spin-and-shake transform of the game effects.

#include "presentation/widgets/cubic_curve.h"

namespace kivoru::effect_curves {

inline constexpr CubicCurve easeOut = CubicCurve::easeOut;
inline constexpr CubicCurve easeOutBack = CubicCurve::easeOutBack;
// The cubic ease-in-out: 4t³ up to the middle, then its mirror image.
double easeInOutCubic(double t);
// The quadratic ease-out: t(2 − t).
double easeOutQuad(double t);
// An elastic curve that overshoots and settles at 1 (period 0.4).
double elasticOut(double t);

double clamp01(double value);

// The transform of the board content during the spin-and-shake, at s in 0..1 of its 1,600 ms:
// scaled about the centre, then rotated about the centre, then moved sideways.
struct SpinShakePose {
    double angle = 0; // radians
    double scale = 1;
    double offsetX = 0; // logical pixels
};
// Where the spin ends and the shake begins (900 of the 1,600 ms).
inline constexpr double spinShare = 0.5625;
SpinShakePose spinShakePoseAt(double s);
// The shake's haptic step at s (0 to 8 at s = 1), or -1 up to the start of the shake.
int shakeStepAt(double s);

} // namespace kivoru::effect_curves
