#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kivoru {

// Size in logical pixels, weight on the 100..900 scale, and an optional colour (absent:
// the colour of the surrounding text).
struct TextStyleSpec {
    double size = 16;
    int weight = 400;
    std::optional<Argb> color;

    TextStyleSpec withColor(Argb c) const { return {size, weight, c}; }
    friend bool operator==(const TextStyleSpec &, const TextStyleSpec &) = default;
};

// The text scale shared by both looks.
struct AppTextScale {
    TextStyleSpec displayLarge{36, 700, {}};
    TextStyleSpec headlineMedium{28, 600, {}};
    TextStyleSpec titleLarge{24, 600, {}};
    TextStyleSpec titleMedium{20, 500, {}};
    TextStyleSpec bodyLarge{20, 400, {}};
    TextStyleSpec bodyMedium{18, 400, {}};
    TextStyleSpec bodySmall{16, 400, {}};
    TextStyleSpec labelLarge{18, 500, {}};

    // Every style in one colour.
    AppTextScale colored(Argb color) const;
};

// Families of every text style: the Latin and Hebrew face, then the fallbacks for Arabic and
// for Hebrew marks that the first face lacks.
QStringList appFontFamilies();

enum class ThemeBrightness { light, dark };

struct ColorSchemeSpec {
    ThemeBrightness brightness;
    Argb primary;
    Argb onPrimary;
    Argb secondary;
    Argb onSecondary;
    Argb error;
    Argb onError;
    Argb surface;
    Argb onSurface;
    Argb background;
    Argb onBackground;
};

struct ButtonSpec {
    std::optional<Argb> background;
    Argb foreground;
    std::optional<Argb> outline;
    double outlineWidth = 0;
    double minimumHeight = 56;
    double paddingHorizontal = 24;
    double paddingVertical = 14;
    double cornerRadius = AppBorders::borderRadiusMd;
    TextStyleSpec label{18, 500, {}};
};

struct SurfaceSpec {
    Argb color;
    double elevation = 0;
    double cornerRadius = 0;
    std::optional<Argb> outline;
    double outlineWidth = 0;
};

struct AppBarSpec {
    Argb background;
    Argb foreground;
    double iconSize = 28;
    double toolbarHeight = 64;
    TextStyleSpec title;
};

struct ListRowSpec {
    Argb iconColor;
    TextStyleSpec title;
    double paddingHorizontal = 24;
    double paddingVertical = 0;
    double minimumVerticalPadding = 14;
};

struct SnackBarSpec {
    Argb background;
    Argb content;
    Argb action;
    TextStyleSpec text;
    double cornerRadius = 4;
};

struct TextFieldSpec {
    TextStyleSpec hint;
    Argb enabledOutline;
    double enabledOutlineWidth;
    Argb focusedOutline;
    double focusedOutlineWidth;
    double cornerRadius = AppBorders::borderRadiusMd;
};

struct SwitchSpec {
    Argb thumbOn;
    Argb thumbOff;
    Argb trackOn;
    Argb trackOff;
    Argb trackOutline;
    double trackOutlineWidth;
};

// A complete look for the application. Values the look leaves to the toolkit default carry
// the toolkit's usual choice here, so every field is set.
struct AppTheme {
    ColorSchemeSpec colorScheme;
    Argb scaffoldBackground;
    Argb dividerColor;
    double dividerThickness;
    Argb focusColor;
    Argb progressColor;
    AppTextScale text;
    AppBarSpec appBar;
    ButtonSpec filledButton;
    ButtonSpec outlinedButton;
    ButtonSpec textButton;
    SurfaceSpec card;
    ListRowSpec listRow;
    SurfaceSpec dialog;
    TextStyleSpec dialogTitle;
    TextStyleSpec dialogContent;
    SurfaceSpec popupMenu;
    TextStyleSpec popupMenuText;
    SurfaceSpec bottomSheet;
    SnackBarSpec snackBar;
    TextFieldSpec textField;
    SwitchSpec switchSpec;

    bool isDark() const { return colorScheme.brightness == ThemeBrightness::dark; }
    // The palette that goes with the look: high contrast for a dark look, else light.
    const AppPalette &palette() const;

    static AppTheme light();
    static AppTheme darkHighContrast();
};

} // namespace kivoru
