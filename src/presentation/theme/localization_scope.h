#pragma once

#include "core/l10n/app_localizations.h"
#include "domain/enums.h"

#include <QLocale>
#include <QString>

#include <optional>

class QWidget;

namespace kivoru {

// Makes a widget the localisation scope of itself and everything parented to it, dialogs
// included: texts are taken in the locale's language, standard controls get the locale,
// and the layout runs right to left for Hebrew and Arabic. The locale must have texts.
// Every widget of the scope then receives QEvent::LanguageChange, its cue to retranslate.
void setLocalizationScope(QWidget *scope, const QLocale &locale);

// The normalised language code of the nearest scope, or none outside every scope.
std::optional<QString> scopeLanguageOf(const QWidget *context);

// Same as AppLocalizations::of.
const AppLocalizations &l10n(const QWidget *context);

// The texts of a language, for code that holds the interface language rather than a widget.
// One object per language serves every caller.
const AppLocalizations &l10nFor(AppLanguage language);

// The texts of the nearest scope; outside every scope (a widget not yet placed, a test's
// bare widget) those of `fallback`.
const AppLocalizations &l10nOr(const QWidget *context, AppLanguage fallback);

// The language of the product name and its title font: that of the context's locale, with
// every language but Arabic and English counting as Hebrew.
AppLanguage brandLanguageOf(const QWidget *context);

} // namespace kivoru
