/*
 * Decides by the normalised language code alone whether a locale has texts, so its country and
 * script play no part, and leaves building the texts to lookupAppLocalizations.
 */
#include "core/l10n/app_localizations_delegate.h"

#include "core/l10n/language_code.h"

namespace kivoru {

bool AppLocalizationsDelegate::isSupported(const QLocale &locale) const
{
    return appLocalizationLanguages().contains(languageCodeOf(locale));
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale &locale) const
{
    return lookupAppLocalizations(locale);
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate &) const
{
    return false;
}

} // namespace kivoru
