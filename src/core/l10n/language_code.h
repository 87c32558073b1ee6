#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

namespace kivoru {

// The language code with a deprecated subtag of the IANA language subtag registry replaced
// by its preferred value ("iw" becomes "he", "in" becomes "id"); other codes unchanged.
QString normalizeLanguageCode(QStringView code);

// The normalised language code of a locale ("he" for a Hebrew locale, also one made
// from "iw").
QString languageCodeOf(const QLocale &locale);

} // namespace kivoru
