#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace kivoru {

// The CLDR plural categories.
enum class PluralCategory { zero, one, two, few, many, other };

// The CLDR plural category of an integer count in a language ("ar", "he", "en"; any other
// language has only one and other).
PluralCategory pluralCategoryOf(QStringView languageCode, std::int64_t count);

// The wordings of one count text; null for a form the language does not word.
struct PluralWordings {
    const char16_t *zero = nullptr;
    const char16_t *one = nullptr;
    const char16_t *two = nullptr;
    const char16_t *few = nullptr;
    const char16_t *many = nullptr;
    const char16_t *other = nullptr;
};

// The wording for the count, with {count} replaced by the count in decimal digits without
// grouping. Exact 0, 1 and 2 take their own wording when there is one; otherwise the CLDR
// category decides, and a category without a wording takes the other wording.
QString pluralMessage(const PluralWordings &wordings, QStringView languageCode, std::int64_t count);

} // namespace kivoru
