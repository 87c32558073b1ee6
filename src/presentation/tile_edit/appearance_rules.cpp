/*
 * Computes the next size or border width for one step, the text or pixel count shown for it, and
 * which colour option carries the mark. The functions are pure: the caller passes the current
 * value in and stores what comes back.
 */
#include "presentation/tile_edit/appearance_rules.h"

#include "presentation/widgets/reading_line_layout.h"
#include "presentation/widgets/tile_palettes.h"

#include <algorithm>
#include <cmath>

namespace kivoru::appearance {

double roundToTenth(double value)
{
    // std::round takes halves away from zero.
    return std::round(value * 10) / 10;
}

QString scaleNumberText(double value)
{
    return QString::number(roundToTenth(value), 'f', 1);
}

double scaleStepDown(double value)
{
    // Rounding after the subtraction stops binary drift: 0.4 - 0.1 lands just above 0.3, and
    // without it canStepScaleDown would still offer a step at the smallest scale.
    return std::clamp(roundToTenth(value - 0.1), kMinScale, kMaxScale);
}

double scaleStepUp(double value)
{
    return std::clamp(roundToTenth(value + 0.1), kMinScale, kMaxScale);
}

bool canStepScaleDown(double value)
{
    return value > kMinScale;
}

double borderWidthStepDown(double width)
{
    // Steps keep a fraction until the clamp: 2.5 goes to 1.5, then 0.5, then 0.
    return std::clamp(width - 1, 0.0, kMaxBorderWidth);
}

double borderWidthStepUp(double width)
{
    return std::clamp(width + 1, 0.0, kMaxBorderWidth);
}

bool canStepBorderWidthDown(double width)
{
    return width > 0;
}

bool canStepBorderWidthUp(double width)
{
    return width < kMaxBorderWidth;
}

int borderWidthPixels(double width)
{
    return int(std::trunc(width));
}

bool colorSwatchMarked(const std::optional<QString> &current, const QString &hex)
{
    return current && *current == hex;
}

bool backgroundDefaultMarked(const AppearancePanelInputs &inputs)
{
    const bool ownColor = inputs.backgroundColor && !inputs.backgroundColor->isEmpty();
    return !ownColor && !isGradientCategory(inputs.category);
}

bool gradientMarked(const AppearancePanelInputs &inputs, WordCategory gradient)
{
    return inputs.category == gradient && !inputs.backgroundColor;
}

Argb contrastInkOn(Argb color)
{
    return relativeLuminance(color) > 0.5 ? 0xFF000000u : 0xFFFFFFFFu;
}

} // namespace kivoru::appearance
