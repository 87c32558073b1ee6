#pragma once

// How catalogue words are compared in each language.

#include <QString>

namespace kivoru {

// Trimmed, without the Hebrew marks U+0591..U+05C7, lower-cased.
QString normalizeHebrew(const QString &text);
// Trimmed, without harakat (U+064B..U+0652, U+0670) and tatweel (U+0640); the alef forms
// U+0623, U+0625, U+0622, U+0671 become plain alef, alef maksura becomes yeh.
QString normalizeArabic(const QString &text);
// Trimmed, lower-cased, every run of white space one blank.
QString normalizeEnglish(const QString &text);

using TextNormalizer = QString (*)(const QString &);
// normalizeArabic for "ar", normalizeEnglish for "en", else normalizeHebrew.
TextNormalizer normalizerFor(const QString &language);

} // namespace kivoru
