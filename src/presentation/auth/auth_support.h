#pragma once

// Helpers shared by the sign-in screens and their controls.

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"

#include <QColor>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kivoru {

// The fixed colours of the sign-in screens: they keep the brand's (light) look in both themes.
inline constexpr Argb kAuthBrandGreen = kLightPalette.primary;
inline constexpr Argb kAuthErrorRed = kLightPalette.error;
inline constexpr Argb kAuthGrey = kLightPalette.textSecondary;
inline constexpr Argb kAuthLightGrey = kLightPalette.border;

// A text chosen in whatever language is current when it is shown, so that a message stays
// right after the interface language changes.
using LocalizedText = std::function<QString(const AppLocalizations &)>;

// The texts of the widget's localisation scope; the Hebrew texts while the widget is not yet
// placed in any scope (a page the router has just built).
const AppLocalizations &authTexts(const QWidget *widget);

// Sends QEvent::LanguageChange to the widget and everything in it: a page that has just
// been placed in its scope takes the scope's texts.
void retranslateTree(QWidget *root);

// Button texts are painted in the application's direction, not the widget's; a closing
// right-to-left mark keeps trailing punctuation at the end of a Hebrew or Arabic label.
QString directedLabel(const QString &text, const QWidget *widget);

// The text for a failed sign-in, sign-up or other backend request: no connection, a refusal
// of the backend (authBackendError), or anything else.
LocalizedText authFailureText(const std::exception_ptr &error);

// True for a refusal of the backend saying that no account has the e-mail address.
bool isUnknownAccount(const std::exception_ptr &error);

} // namespace kivoru
