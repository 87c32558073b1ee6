#pragma once

#include "core/l10n/app_localizations.h"

#include <QLocale>

#include <memory>

namespace kivoru {

// Hands the application its localisation objects. Registered before the toolkit's own
// translations, which cover the standard controls for the same languages.
class AppLocalizationsDelegate {
public:
    // True when the locale's normalised language code has texts ("ar", "en", "he").
    bool isSupported(const QLocale &locale) const;
    // The object of lookupAppLocalizations, ready at once.
    std::unique_ptr<AppLocalizations> load(const QLocale &locale) const;
    // The objects hold no state, so an unchanged locale is never reloaded.
    bool shouldReload(const AppLocalizationsDelegate &previous) const;
};

} // namespace kivoru
