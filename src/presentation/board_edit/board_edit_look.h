#pragma once

// The values the board editor derives from its board at every build: whether the board's
// content is protected, the page background and the colours that stand on it, and the columns
// the grid shows at once. Pure functions, checked without a window.

#include "core/theme/argb.h"
#include "domain/board_entity.h"

namespace kivoru {

// A background counts as light above this relative luminance (exactly 0.4 is dark).
inline constexpr double kLightBackgroundLuminance = 0.4;

struct BoardEditLook {
    // The board's content may not be edited (isContentEditProtected).
    bool isProtected = false;
    // The palette's background in high contrast, else the board's own colour.
    Argb background = 0;
    // Not high contrast and the background's relative luminance above 0.4.
    bool lightBackground = false;
    // #2D3436 on a light background, white otherwise: the bar's texts and icons.
    Argb foreground = 0;
    // Black at alpha 20 on a light background, white at alpha 35 otherwise.
    Argb stripeColor = 0;
    // The bar's diagonal stripes are painted (not in high contrast).
    bool stripes = true;
    // The board's visibleColumns when 1 <= v < gridColumns, else gridColumns.
    int visibleColumns = 1;

    friend bool operator==(const BoardEditLook &, const BoardEditLook &) = default;
};

// True above kLightBackgroundLuminance.
bool isLightLuminance(double relativeLuminance);

BoardEditLook boardEditLook(const BoardEntity &board, bool highContrast);

} // namespace kivoru

namespace kivoru {

// The batch panel's width beside the grid: 320, on phones min(45 % of the screen width, 320).
double batchPanelWidth(bool phone, double screenWidth);
inline constexpr int kBatchSlotMs = 300;
// How far the batch panel's slot opens: on a phone in portrait its height below the grid,
// min(50 % of the screen height, 360); elsewhere its width at the start edge, batchPanelWidth.
double batchPanelSlotExtent(bool phone, bool phonePortrait, double screenWidth, double screenHeight);

} // namespace kivoru
