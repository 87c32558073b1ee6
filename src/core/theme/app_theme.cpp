/*
 * Builds the two looks as plain values: each factory fills an AppTheme from a few local colours
 * and literals and returns it by value, keeping nothing between calls. Both take their component
 * text styles from the default text scale, whose styles carry no colour until one is applied. The
 * brightness written into the colour scheme later decides which palette goes with the look.
 * Several colours are literals that also occur in the palettes, so changing one there does not
 * change it here.
 */
#include "core/theme/app_theme.h"

namespace kivoru {

AppTextScale AppTextScale::colored(Argb color) const
{
    AppTextScale out = *this;
    // The pointers lead into the copy, so the original scale stays as it was. A style added to
    // AppTextScale must join this list, or it keeps its old colour.
    for (TextStyleSpec *s : {&out.displayLarge, &out.headlineMedium, &out.titleLarge, &out.titleMedium, &out.bodyLarge,
                             &out.bodyMedium, &out.bodySmall, &out.labelLarge})
        s->color = color;
    return out;
}

QStringList appFontFamilies()
{
    return {QStringLiteral("Heebo"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Hebrew")};
}

const AppPalette &AppTheme::palette() const
{
    // Both palettes have static storage, so the reference stays valid after this theme is gone.
    return isDark() ? AppPalette::highContrast : AppPalette::light;
}

AppTheme AppTheme::light()
{
    constexpr Argb green = 0xFF7CB67C;
    constexpr Argb ink = 0xFF2D3436;
    constexpr Argb white = 0xFFFFFFFF;
    // This scale stays uncoloured, so each style taken from it below needs its own withColor.
    const AppTextScale text;

    AppTheme t{};
    t.colorScheme = {
        ThemeBrightness::light, green, white, 0xFFD4B896, 0xFF000000, 0xFFB00020, white, white, ink, white, 0xFF000000};
    t.scaffoldBackground = 0xFFFAF8F5;
    t.dividerColor = 0xFFF0F0F0;
    t.dividerThickness = 1;
    t.focusColor = green;
    t.progressColor = green;
    t.text = text.colored(ink);
    t.appBar = {white, ink, 28, 64, text.titleLarge.withColor(ink)};
    // The values go by position, in the order of the ButtonSpec fields: no outline with width 0,
    // minimum height 56, paddings 24 and 14, then radius and label. Inserting a field in the
    // middle of the struct would shift them.
    t.filledButton = {green, white, {}, 0, 56, 24, 14, AppBorders::borderRadiusMd, {18, 500, {}}};
    t.outlinedButton = {{}, green, green, 1.5, 56, 24, 14, 12, {18, 500, {}}};
    // A text button keeps the toolkit's own padding and corners.
    t.textButton = {{}, green, {}, 0, 56, 12, 8, 20, {18, 500, {}}};
    t.card = {white, 1, AppBorders::borderRadiusLg, {}, 0};
    t.listRow = {0xFF636E72, text.bodyLarge.withColor(ink), 24, 0, 14};
    t.dialog = {white, 6, 28, {}, 0};
    t.dialogTitle = text.titleLarge.withColor(ink);
    t.dialogContent = text.bodyLarge.withColor(ink);
    t.popupMenu = {white, 3, 4, {}, 0};
    t.popupMenuText = text.bodyLarge.withColor(ink);
    t.bottomSheet = {white, 1, 28, {}, 0};
    t.snackBar = {0xFF323232, white, 0xFFD4B896, text.bodyMedium.withColor(white), 4};
    t.textField = {text.bodyLarge.withColor(0xFF95A5A6), 0xFF95A5A6, 1, green, 2, AppBorders::borderRadiusMd};
    t.switchSpec = {white, 0xFF636E72, green, 0xFFE0E0E0, 0xFF95A5A6, 2};
    return t;
}

AppTheme AppTheme::darkHighContrast()
{
    constexpr Argb yellow = 0xFFFFEB3B;
    constexpr Argb black = 0xFF000000;
    constexpr Argb white = 0xFFFFFFFF;
    constexpr Argb raised = 0xFF1A1A1A;
    // Coloured once here, so the styles below come out white unless recoloured, as the text
    // field's hint is.
    const AppTextScale text = AppTextScale{}.colored(white);

    AppTheme t{};
    t.colorScheme = {
        ThemeBrightness::dark, yellow, black, yellow, black, 0xFFCF6679, black, black, white, 0xFF121212, white};
    t.scaffoldBackground = black;
    t.dividerColor = white;
    t.dividerThickness = 1.5;
    t.focusColor = yellow;
    t.progressColor = yellow;
    t.text = text;
    t.appBar = {black, white, 28, 64, text.titleLarge};
    t.filledButton = {yellow, black, {}, 0, 56, 24, 14, 12, {18, 500, {}}};
    t.outlinedButton = {{}, white, white, 2, 56, 24, 14, 12, {18, 500, {}}};
    t.textButton = {{}, yellow, {}, 0, 56, 12, 8, 20, {18, 500, {}}};
    t.card = {raised, 0, 16, {}, 0};
    t.listRow = {white, text.bodyLarge, 24, 0, 14};
    t.dialog = {raised, 0, 16, {}, 0};
    t.dialogTitle = text.titleLarge;
    t.dialogContent = text.bodyLarge;
    t.popupMenu = {raised, 0, 12, {}, 0};
    t.popupMenuText = text.bodyLarge;
    // Top corners 24, bottom square: the sheet stands on the window's bottom edge.
    t.bottomSheet = {raised, 0, 24, white, 2};
    t.snackBar = {raised, white, yellow, text.bodyLarge, 12};
    t.textField = {text.bodyLarge.withColor(0xFFCFCFCF), white, 2, yellow, 3, 12};
    t.switchSpec = {black, white, yellow, raised, white, 2};
    return t;
}

} // namespace kivoru
