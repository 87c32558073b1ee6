#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QApplication;
class QWidget;

namespace kivoru {

QColor toQColor(Argb color);
// The colour for a style sheet: "#RRGGBB" when opaque, else "rgba(r, g, b, alpha 0-255)".
QString cssColor(Argb color);

// The palette of the active look for a widget: the high-contrast palette when the nearest
// themed ancestor (or else the application) carries the dark look, the light one otherwise.
// Dialogs and sheets parented to a themed window therefore follow it.
const AppPalette &colors(const QWidget *context);
// The look of the nearest themed ancestor, or of the application; the light look when none.
AppTheme themeOf(const QWidget *context);

enum class ButtonVariant { filled, outlined, text };

// Turns an AppTheme into Qt palettes, fonts and a style sheet. Screens mark their buttons,
// cards and texts through these helpers instead of styling them one by one.
class AppStyle {
public:
    static QPalette paletteFor(const AppTheme &theme);
    static QString styleSheetFor(const AppTheme &theme);

    // Applies the look to a window and everything parented to it.
    static void applyTheme(QWidget *root, const AppTheme &theme);
    // Applies the look to the whole application (the root view's choice).
    static void applyTheme(QApplication &app, const AppTheme &theme);

    static void setButtonVariant(QAbstractButton *button, ButtonVariant variant);
    // A card: the look's card colour and corners.
    static void markCard(QWidget *widget);
    // Font of the style; its colour, when the style has one, as the widget's text colour.
    static void setTextStyle(QWidget *widget, const TextStyleSpec &style);
};

} // namespace kivoru
