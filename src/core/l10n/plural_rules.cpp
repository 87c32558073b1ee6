/*
 * Picks the plural wording for a count and writes the count into it. pluralMessage tries up to
 * three sources in order: the wording for exactly 0, 1 or 2, the wording of the language's
 * category, and the general wording. A null wording means that the form is absent and moves the
 * choice on to the next source.
 */
#include "core/l10n/plural_rules.h"

#include "core/l10n/message_format.h"

namespace kivoru {

PluralCategory pluralCategoryOf(QStringView languageCode, std::int64_t count)
{
    // CLDR rules read the absolute value; unsigned arithmetic keeps the lowest count sound.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    if (languageCode == u"ar") {
        if (n == 0)
            return PluralCategory::zero;
        if (n == 1)
            return PluralCategory::one;
        if (n == 2)
            return PluralCategory::two;
        // For example, 103 leaves 3 and is few, 111 leaves 11 and is many, and 100 to 102 leave 0
        // to 2 and are other.
        const std::uint64_t mod100 = n % 100;
        if (mod100 >= 3 && mod100 <= 10)
            return PluralCategory::few;
        if (mod100 >= 11)
            return PluralCategory::many;
        return PluralCategory::other;
    }
    if (languageCode == u"he") {
        if (n == 1)
            return PluralCategory::one;
        if (n == 2)
            return PluralCategory::two;
        return PluralCategory::other;
    }
    return n == 1 ? PluralCategory::one : PluralCategory::other;
}

namespace {

const char16_t *wordingFor(const PluralWordings &w, PluralCategory category)
{
    switch (category) {
    case PluralCategory::zero:
        return w.zero;
    case PluralCategory::one:
        return w.one;
    case PluralCategory::two:
        return w.two;
    case PluralCategory::few:
        return w.few;
    case PluralCategory::many:
        return w.many;
    case PluralCategory::other:
        return w.other;
    }
    return nullptr;
}

} // namespace

QString pluralMessage(const PluralWordings &wordings, QStringView languageCode, std::int64_t count)
{
    const char16_t *chosen = nullptr;
    // The signed count is compared here, so -1 matches nothing and gets its wording through the
    // category, which is one for the absolute value 1.
    if (count == 0)
        chosen = wordings.zero;
    else if (count == 1)
        chosen = wordings.one;
    else if (count == 2)
        chosen = wordings.two;
    if (!chosen)
        chosen = wordingFor(wordings, pluralCategoryOf(languageCode, count));
    if (!chosen)
        chosen = wordings.other;
    if (!chosen)
        return {};
    // The temporary string made from the count lives until the end of this statement, so the view
    // of it stays valid during the call. A negative count keeps its sign in the text.
    return fillPlaceholders(QStringView(chosen), {{u"count", QString::number(count)}});
}

} // namespace kivoru
