#include "presentation/theme/app_style.h"

#include "presentation/theme/app_fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>

namespace kivoru {

namespace {

constexpr char kDarkThemeProperty[] = "kivoruThemeDark";
constexpr char kButtonProperty[] = "kivoruButton";
constexpr char kSurfaceProperty[] = "kivoruSurface";

QString px(double v)
{
    return QString::number(v, 'g', 4) + QStringLiteral("px");
}

QString fontRules(const TextStyleSpec &s)
{
    return QStringLiteral("font-size: %1; font-weight: %2;").arg(px(s.size)).arg(s.weight);
}

QString buttonRules(const QString &variant, const ButtonSpec &b, const AppTheme &t)
{
    const QString selector = QStringLiteral("QAbstractButton[kivoruButton=\"%1\"]").arg(variant);
    const QString border = b.outline
                               ? QStringLiteral("border: %1 solid %2;").arg(px(b.outlineWidth), cssColor(*b.outline))
                               : QStringLiteral("border: none;");
    const QString background = b.background ? cssColor(*b.background) : QStringLiteral("transparent");
    // Pressed: the foreground at 12 % over the fill, as the toolkit's overlay does.
    const Argb pressed = b.background ? lerpArgb(*b.background, b.foreground, 0.12) : withAlpha(b.foreground, 31);
    const Argb disabledFg = withAlpha(t.colorScheme.onSurface, 97);
    QString out;
    out += QStringLiteral("%1 { background-color: %2; color: %3; %4 border-radius: %5; "
                          "padding: %6 %7; %8 }\n")
               .arg(selector, background, cssColor(b.foreground), border, px(b.cornerRadius), px(b.paddingVertical),
                    px(b.paddingHorizontal), fontRules(b.label));
    out += QStringLiteral("%1:pressed { background-color: %2; }\n").arg(selector, cssColor(pressed));
    out += QStringLiteral("%1:disabled { color: %2; %3 }\n")
               .arg(selector, cssColor(disabledFg),
                    b.background
                        ? QStringLiteral("background-color: %1;").arg(cssColor(withAlpha(t.colorScheme.onSurface, 31)))
                        : QString());
    return out;
}

} // namespace

QColor toQColor(Argb color)
{
    return QColor::fromRgba(color);
}

QString cssColor(Argb color)
{
    if (alphaOf(color) == 0xFF)
        return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(redOf(color))
        .arg(greenOf(color))
        .arg(blueOf(color))
        .arg(alphaOf(color));
}

const AppPalette &colors(const QWidget *context)
{
    return themeOf(context).palette();
}

AppTheme themeOf(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant dark = w->property(kDarkThemeProperty);
        if (dark.isValid())
            return dark.toBool() ? AppTheme::darkHighContrast() : AppTheme::light();
    }
    if (qApp) {
        const QVariant dark = qApp->property(kDarkThemeProperty);
        if (dark.isValid() && dark.toBool())
            return AppTheme::darkHighContrast();
    }
    return AppTheme::light();
}

QPalette AppStyle::paletteFor(const AppTheme &t)
{
    const AppPalette &p = t.palette();
    const ColorSchemeSpec &s = t.colorScheme;
    QPalette pal;
    const auto set = [&pal](QPalette::ColorRole role, Argb c) { pal.setColor(QPalette::All, role, toQColor(c)); };
    set(QPalette::Window, t.scaffoldBackground);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, s.surface);
    set(QPalette::AlternateBase, p.surfaceRaised);
    set(QPalette::Text, s.onSurface);
    set(QPalette::Button, p.surfaceRaised);
    set(QPalette::ButtonText, s.onSurface);
    set(QPalette::BrightText, p.error);
    set(QPalette::Highlight, s.primary);
    set(QPalette::HighlightedText, s.onPrimary);
    set(QPalette::Link, s.primary);
    set(QPalette::LinkVisited, p.primaryDark);
    set(QPalette::PlaceholderText, *t.textField.hint.color);
    set(QPalette::ToolTipBase, p.surfaceRaised);
    set(QPalette::ToolTipText, p.textPrimary);
    set(QPalette::Light, p.surfaceRaised);
    set(QPalette::Midlight, p.divider);
    set(QPalette::Mid, p.border);
    set(QPalette::Dark, p.textMuted);
    set(QPalette::Shadow, t.isDark() ? 0xFF000000 : 0xFF636E72);
    const QColor disabled = toQColor(withAlpha(s.onSurface, 97));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabled);
    return pal;
}

QString AppStyle::styleSheetFor(const AppTheme &t)
{
    const AppPalette &p = t.palette();
    QString out;
    out += buttonRules(QStringLiteral("filled"), t.filledButton, t);
    out += buttonRules(QStringLiteral("outlined"), t.outlinedButton, t);
    out += buttonRules(QStringLiteral("text"), t.textButton, t);

    // The toolkit's elevation 1 shadow is drawn as a hairline in the shadow colour.
    const Argb cardEdge = t.card.elevation > 0 ? 0x26000000 : p.border;
    out += QStringLiteral("QWidget[kivoruSurface=\"card\"] { background-color: %1; "
                          "border-radius: %2; border: 1px solid %3; }\n")
               .arg(cssColor(t.card.color), px(t.card.cornerRadius), cssColor(cardEdge));
    out += QStringLiteral("QDialog { background-color: %1; }\n").arg(cssColor(t.dialog.color));
    out += QStringLiteral("QMenu { background-color: %1; color: %2; %3 border-radius: %4; "
                          "border: 1px solid %5; }\n"
                          "QMenu::item { padding: 8px 24px; }\n"
                          "QMenu::item:selected { background-color: %6; }\n")
               .arg(cssColor(t.popupMenu.color), cssColor(*t.popupMenuText.color), fontRules(t.popupMenuText),
                    px(t.popupMenu.cornerRadius), cssColor(p.border), cssColor(withAlpha(t.colorScheme.primary, 51)));
    const TextFieldSpec &f = t.textField;
    out += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background-color: transparent; "
                          "color: %1; border: %2 solid %3; border-radius: %4; padding: 10px 12px; "
                          "%5 selection-background-color: %6; selection-color: %7; }\n"
                          "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus "
                          "{ border: %8 solid %9; }\n")
               .arg(cssColor(t.colorScheme.onSurface), px(f.enabledOutlineWidth), cssColor(f.enabledOutline),
                    px(f.cornerRadius), fontRules(t.text.bodyLarge), cssColor(t.colorScheme.primary),
                    cssColor(t.colorScheme.onPrimary), px(f.focusedOutlineWidth), cssColor(f.focusedOutline));
    out += QStringLiteral("QProgressBar { border: none; background-color: %1; border-radius: 2px; "
                          "max-height: 4px; }\n"
                          "QProgressBar::chunk { background-color: %2; border-radius: 2px; }\n")
               .arg(cssColor(p.divider), cssColor(t.progressColor));
    out += QStringLiteral("QToolTip { background-color: %1; color: %2; border: 1px solid %3; "
                          "padding: 6px; }\n")
               .arg(cssColor(p.surfaceRaised), cssColor(p.textPrimary), cssColor(p.border));
    return out;
}

void AppStyle::applyTheme(QWidget *root, const AppTheme &theme)
{
    loadAppFonts();
    root->setProperty(kDarkThemeProperty, theme.isDark());
    root->setPalette(paletteFor(theme));
    root->setFont(appFont(theme.text.bodyMedium));
    root->setAutoFillBackground(true);
    root->setStyleSheet(styleSheetFor(theme));
}

void AppStyle::applyTheme(QApplication &app, const AppTheme &theme)
{
    loadAppFonts();
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    app.setProperty(kDarkThemeProperty, theme.isDark());
    QApplication::setPalette(paletteFor(theme));
    QApplication::setFont(appFont(theme.text.bodyMedium));
    app.setStyleSheet(styleSheetFor(theme));
}

void AppStyle::setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    static const char *const names[] = {"filled", "outlined", "text"};
    button->setProperty(kButtonProperty, QString::fromLatin1(names[static_cast<int>(variant)]));
    button->setMinimumHeight(56);
    button->setCursor(Qt::PointingHandCursor);
    // A property change is seen by the style sheet only after a new polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

void AppStyle::markCard(QWidget *widget)
{
    widget->setProperty(kSurfaceProperty, QStringLiteral("card"));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void AppStyle::setTextStyle(QWidget *widget, const TextStyleSpec &style)
{
    widget->setFont(appFont(style));
    if (style.color) {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::WindowText, toQColor(*style.color));
        pal.setColor(QPalette::Text, toQColor(*style.color));
        widget->setPalette(pal);
    }
}

} // namespace kivoru
