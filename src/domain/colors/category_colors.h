#pragma once

#include "core/theme/argb.h"
#include "domain/enums.h"
#include "domain/ordered_map.h"
#include "domain/user_settings.h"

#include <optional>
#include <vector>

namespace kivoru {

// Background, border and text colour of one word category; multi-colour categories also
// carry the colours of their gradient.
struct CategoryColorSet {
    Argb background;
    Argb border;
    Argb text;
    std::optional<std::vector<Argb>> gradient;

    friend bool operator==(const CategoryColorSet &, const CategoryColorSet &) = default;
};

using CategoryColorSets = OrderedMap<WordCategory, CategoryColorSet>;

// The built-in colours of the word categories and the user's replacements for some of them.
// The replacements are swapped whole by the root view from the settings record; everything
// runs on the interface thread.
class CategoryColors {
public:
    // The user's set of the category when there is one, else the built-in set.
    static CategoryColorSet forCategory(WordCategory category);
    // The built-in set, whatever the user chose.
    static CategoryColorSet defaultForCategory(WordCategory category);
    // The border of the first set whose background is the colour: the user's sets in their
    // order first, then the built-in table in its order. None when no set has it.
    static std::optional<Argb> borderForBackground(Argb background);

    static CategoryColorSets overrides();
    static void setOverrides(CategoryColorSets overrides);
    // The sets of the settings' colour map: each entry's colour texts read with the default
    // fallback, without a gradient.
    static CategoryColorSets overridesFrom(const CategoryColorMap &map);
};

// The strong sets of high-contrast mode; no gradients, no user replacements.
class HighContrastColors {
public:
    static CategoryColorSet forCategory(WordCategory category);
};

} // namespace kivoru
