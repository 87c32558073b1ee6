#pragma once

// The rules of the tile appearance panel as pure functions: the size and border width steps
// and which option of a colour section is marked.

#include "core/theme/argb.h"
#include "domain/enums.h"

#include <QString>

#include <optional>

namespace kivoru {

// What the appearance panel shows; the host keeps these values, applies each change the panel
// reports and gives them back.
struct AppearancePanelInputs {
    TileShape tileShape = TileShape::rounded;
    // The tile's own colours as "#" and six hex digits; absent when the tile has none.
    std::optional<QString> backgroundColor;
    std::optional<QString> textColor;
    std::optional<QString> borderColor;
    // The tile's own border width in pixels; absent means the default width.
    std::optional<double> borderWidth;
    // Five categories double as background gradients.
    WordCategory category = WordCategory::noun;
    // Absent means the board's display mode.
    std::optional<TileDisplayMode> displayMode;
    // Absent means the board's default scales, given below.
    std::optional<double> textScale;
    std::optional<double> imageScale;
    double defaultTextScale = 1.0;
    double defaultImageScale = 1.0;

    friend bool operator==(const AppearancePanelInputs &, const AppearancePanelInputs &) = default;
};

namespace appearance {

inline constexpr double kMinScale = 0.3;
inline constexpr double kMaxScale = 5.0;
inline constexpr double kDefaultBorderWidth = 2;
inline constexpr double kMaxBorderWidth = 6;
// The ink on the marked plain background swatch.
inline constexpr Argb kBackgroundCheckInk = 0xFF2D3436;

// round(x × 10) / 10 with halves away from zero.
double roundToTenth(double value);
// The scale with exactly one decimal, halves away from zero (1.25 gives "1.3").
QString scaleNumberText(double value);
// The scale one tenth lower or higher, rounded to a tenth and kept within 0.3 .. 5.0.
double scaleStepDown(double value);
double scaleStepUp(double value);
// Minus is offered only above the smallest scale; plus always.
bool canStepScaleDown(double value);

// The border width one pixel thinner or thicker, kept within 0 .. 6.
double borderWidthStepDown(double width);
double borderWidthStepUp(double width);
bool canStepBorderWidthDown(double width);
bool canStepBorderWidthUp(double width);
// The width as a whole number of pixels, the fraction dropped.
int borderWidthPixels(double width);

// A swatch is marked only when the stored text equals its hex text exactly (case included).
bool colorSwatchMarked(const std::optional<QString> &current, const QString &hex);
// The background "Default": no own colour (absent or empty) and no gradient category.
bool backgroundDefaultMarked(const AppearancePanelInputs &inputs);
// A gradient: the tile has its category and no background colour at all (an empty text is a
// colour here).
bool gradientMarked(const AppearancePanelInputs &inputs, WordCategory gradient);
// Black on a colour whose relative luminance is above 0.5, else white.
Argb contrastInkOn(Argb color);

} // namespace appearance
} // namespace kivoru
