#pragma once

// Small drawing helpers that the effect views share.

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <numbers>

namespace kivoru {

inline constexpr double kTwoPi = 2 * std::numbers::pi;

// The colour with its opacity replaced; opacity is clamped to 0..1.
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

// The primary screen's device pixel ratio, at least 1.
inline qreal screenPixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? std::max<qreal>(1.0, screen->devicePixelRatio()) : 1.0;
}

} // namespace kivoru
