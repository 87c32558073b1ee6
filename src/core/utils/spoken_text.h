#pragma once

// Which text is spoken for a word that may carry a vowel-marked (nikud) form. Texts are taken as
// sequences of Unicode code points.

#include <QString>

#include <optional>

namespace kivoru {

// A Hebrew vowel or cantillation mark: U+0591 to U+05C7, the points, dagesh, the shin and sin
// dots, and the punctuation inside that block (maqaf, sof pasuq).
bool isNikudMark(char32_t codePoint);

// The text without its nikud marks.
QString stripNikud(const QString &text);

// True when `nikud` is present, not empty, and without its marks reads as `plain`; both sides
// are compared trimmed, with every run of inner whitespace taken as one blank.
bool nikudBelongsTo(const std::optional<QString> &nikud, const QString &plain);

// `nikud` exactly as given when it belongs to `plain`, else `plain`.
QString vocalizedOrPlain(const std::optional<QString> &nikud, const QString &plain);

} // namespace kivoru
