/*
 * Computes the easing curves and the spin-and-shake pose as pure functions of progress, so a frame
 * can be worked out without the one before.
 */
#include "presentation/board/game_effects/effect_curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivoru::effect_curves {

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double easeInOutCubic(double t)
{
    t = clamp01(t);
    if (t < 0.5) {
        return 4 * t * t * t;
    }
    const double u = -2 * t + 2;
    return 1 - u * u * u / 2;
}

double easeOutQuad(double t)
{
    t = clamp01(t);
    return t * (2 - t);
}

double elasticOut(double t)
{
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    constexpr double period = 0.4;
    // The quarter-period shift makes the sine -1 at t = 0, so the curve starts at 0.
    const double s = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / period) + 1;
}

SpinShakePose spinShakePoseAt(double s)
{
    s = clamp01(s);
    SpinShakePose pose;
    if (s <= 0) {
        return pose;
    }
    if (s < spinShare) {
        // Halfway through the spin e is 0.5, giving angle π and scale 0.85; at its end the scale
        // is 1 again, so the shake starts without a jump.
        const double e = easeInOutCubic(s / spinShare);
        pose.angle = 2 * std::numbers::pi * e;
        pose.scale = 1 - 0.15 * std::sin(std::numbers::pi * e);
        return pose;
    }
    const double u = (s - spinShare) / (1 - spinShare);
    // Four full swings shrink from 14 to 0.
    pose.offsetX = 14 * (1 - u) * std::sin(8 * std::numbers::pi * u);
    return pose;
}

int shakeStepAt(double s)
{
    if (s <= spinShare) {
        return -1;
    }
    return static_cast<int>(std::floor((clamp01(s) - spinShare) / (1 - spinShare) * 8));
}

} // namespace kivoru::effect_curves
