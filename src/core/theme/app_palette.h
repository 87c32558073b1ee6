#pragma once

#include "core/theme/argb.h"

namespace kivoru {

// The semantic colours that screens paint with; one instance per look.
struct AppPalette {
    Argb primary;
    Argb onPrimary;
    Argb primaryDark;
    Argb textPrimary;
    Argb textSecondary;
    Argb textMuted;
    Argb surface;
    Argb surfaceRaised;
    Argb background;
    Argb border;
    Argb divider;
    Argb error;
    Argb success;
    Argb warning;
    Argb info;
    Argb accent;
    Argb shadow;
    bool isHighContrast;

    static const AppPalette light;
    static const AppPalette highContrast;

    friend bool operator==(const AppPalette &, const AppPalette &) = default;
};

inline constexpr AppPalette kLightPalette{
    .primary = 0xFF7CB67C,
    .onPrimary = 0xFFFFFFFF,
    .primaryDark = 0xFF5A9A5A,
    .textPrimary = 0xFF2D3436,
    .textSecondary = 0xFF636E72,
    .textMuted = 0xFF95A5A6,
    .surface = 0xFFFFFFFF,
    .surfaceRaised = 0xFFFFFFFF,
    .background = 0xFFFAF8F5,
    .border = 0xFFE0E0E0,
    .divider = 0xFFF0F0F0,
    .error = 0xFFEF5350,
    .success = 0xFF66BB6A,
    .warning = 0xFFFFA726,
    .info = 0xFF42A5F5,
    .accent = 0xFFFFA726,
    .shadow = 0x1A000000,
    .isHighContrast = false,
};

inline constexpr AppPalette kHighContrastPalette{
    .primary = 0xFFFFEB3B,
    .onPrimary = 0xFF000000,
    .primaryDark = 0xFFFFEB3B,
    .textPrimary = 0xFFFFFFFF,
    .textSecondary = 0xFFCFCFCF,
    .textMuted = 0xFFA0A0A0,
    .surface = 0xFF000000,
    .surfaceRaised = 0xFF1A1A1A,
    .background = 0xFF000000,
    .border = 0xFFFFFFFF,
    .divider = 0xFF757575,
    .error = 0xFFFF5252,
    .success = 0xFF66BB6A,
    .warning = 0xFFFFA726,
    .info = 0xFF64B5F6,
    .accent = 0xFFFFEB3B,
    .shadow = 0x00000000,
    .isHighContrast = true,
};

inline const AppPalette AppPalette::light = kLightPalette;
inline const AppPalette AppPalette::highContrast = kHighContrastPalette;

// Colours that stay the same in every look.
struct AppFixedColors {
    // Destructive actions and what they show: resetting the data, a failure in the log.
    static constexpr Argb destructive = 0xFFE53935;
    // A running recording: the stop button's icon, text and outline.
    static constexpr Argb recordingStop = 0xFFEF5350;
};

// The shared corner radii, in logical pixels, the same on all four corners.
struct AppBorders {
    static constexpr double borderRadiusSm = 8;
    static constexpr double borderRadiusMd = 12;
    static constexpr double borderRadiusLg = 16;
    static constexpr double borderRadiusXl = 20;
};

} // namespace kivoru
