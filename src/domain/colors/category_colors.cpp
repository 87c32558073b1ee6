/*
 * Finds a category's colours in the user's replacement sets first and in the built-in table
 * second; high contrast has its own table and ignores the replacements. The replacements sit
 * behind one shared pointer, which setOverrides exchanges for a new immutable map, so later
 * look-ups see the change at once. overridesFrom only builds such a map from the settings; it
 * takes effect when handed to setOverrides.
 */
#include "domain/colors/category_colors.h"

#include <array>
#include <memory>

namespace kivoru {

namespace {

// Look-ups compare the category, not the position, so the rows need not follow the enum's order.
struct Row {
    WordCategory category;
    CategoryColorSet set;
};

// The table's order decides borderForBackground: noun comes before folder, orange and sunset,
// which share its background.
const std::array<Row, 18> &builtInColors()
{
    // The array size must match the rows: one too many does not compile, while one too few leaves
    // a value-initialised row that the searches also visit. A closing {} means no gradient at all,
    // not an empty list.
    static const std::array<Row, 18> table{{
        {WordCategory::noun, {0xFFFFE0B2, 0xFFFB8C00, 0xFFE65100, {}}},
        {WordCategory::verb, {0xFFA5D6A7, 0xFF43A047, 0xFF1B5E20, {}}},
        {WordCategory::adjective, {0xFFF48FB1, 0xFFE91E63, 0xFF880E4F, {}}},
        {WordCategory::person, {0xFFFFE082, 0xFFF9A825, 0xFF5D4037, {}}},
        {WordCategory::emotion, {0xFFF48FB1, 0xFFE91E63, 0xFF880E4F, {}}},
        {WordCategory::functionWord, {0xFFF5F5F5, 0xFFBDBDBD, 0xFF424242, {}}},
        {WordCategory::folder, {0xFFFFE0B2, 0xFFFF9800, 0xFFE65100, {{0xFFFFA726, 0xFFEF6C47}}}},
        {WordCategory::red, {0xFFFFCDD2, 0xFFE53935, 0xFFB71C1C, {}}},
        {WordCategory::orange, {0xFFFFE0B2, 0xFFFB8C00, 0xFFE65100, {}}},
        {WordCategory::teal, {0xFFB2DFDB, 0xFF00897B, 0xFF004D40, {}}},
        {WordCategory::brown, {0xFFD7CCC8, 0xFF8D6E63, 0xFF3E2723, {}}},
        {WordCategory::gray, {0xFFCFD8DC, 0xFF78909C, 0xFF263238, {}}},
        {WordCategory::white, {0xFFFFFFFF, 0xFFBDBDBD, 0xFF424242, {}}},
        {WordCategory::rainbow,
         {0xFFFFE0E0,
          0xFFE040FB,
          0xFF4A148C,
          {{0xFFFF8A80, 0xFFFFD180, 0xFFFFF59D, 0xFFA5D6A7, 0xFF81D4FA, 0xFFCE93D8}}}},
        {WordCategory::sunset, {0xFFFFE0B2, 0xFFFF7043, 0xFFBF360C, {{0xFFFFCC80, 0xFFFF8A65, 0xFFEF5350}}}},
        {WordCategory::ocean, {0xFFB3E5FC, 0xFF0288D1, 0xFF01579B, {{0xFFB2EBF2, 0xFF4FC3F7, 0xFF0288D1}}}},
        {WordCategory::forest, {0xFFC8E6C9, 0xFF388E3C, 0xFF1B5E20, {{0xFFA5D6A7, 0xFF66BB6A, 0xFF2E7D32}}}},
        {WordCategory::candy, {0xFFF8BBD0, 0xFFEC407A, 0xFF880E4F, {{0xFFF48FB1, 0xFFCE93D8, 0xFF81D4FA}}}},
    }};
    return table;
}

const std::array<Row, 18> &highContrast()
{
    static const std::array<Row, 18> table{{
        {WordCategory::noun, {0xFFFF6D00, 0xFFFFD180, 0xFF000000, {}}},
        {WordCategory::verb, {0xFF00C853, 0xFFB9F6CA, 0xFF000000, {}}},
        {WordCategory::adjective, {0xFFC2185B, 0xFFFF80AB, 0xFFFFFFFF, {}}},
        {WordCategory::person, {0xFFFFD600, 0xFFFFFF8D, 0xFF000000, {}}},
        {WordCategory::emotion, {0xFFC2185B, 0xFFFF80AB, 0xFFFFFFFF, {}}},
        {WordCategory::functionWord, {0xFF546E7A, 0xFFB0BEC5, 0xFFFFFFFF, {}}},
        {WordCategory::folder, {0xFFFF6D00, 0xFFFFD180, 0xFF000000, {}}},
        {WordCategory::red, {0xFFD50000, 0xFFFF8A80, 0xFFFFFFFF, {}}},
        {WordCategory::orange, {0xFFFF6D00, 0xFFFFD180, 0xFF000000, {}}},
        {WordCategory::teal, {0xFF00796B, 0xFF80CBC4, 0xFFFFFFFF, {}}},
        {WordCategory::brown, {0xFF795548, 0xFFBCAAA4, 0xFFFFFFFF, {}}},
        {WordCategory::gray, {0xFF546E7A, 0xFFB0BEC5, 0xFFFFFFFF, {}}},
        {WordCategory::white, {0xFFFAFAFA, 0xFFFFFFFF, 0xFF000000, {}}},
        {WordCategory::rainbow, {0xFFC2185B, 0xFFFF80AB, 0xFFFFFFFF, {}}},
        {WordCategory::sunset, {0xFFFF6D00, 0xFFFFD180, 0xFF000000, {}}},
        {WordCategory::ocean, {0xFF1565C0, 0xFF82B1FF, 0xFFFFFFFF, {}}},
        {WordCategory::forest, {0xFF00C853, 0xFFB9F6CA, 0xFF000000, {}}},
        {WordCategory::candy, {0xFFC2185B, 0xFFFF80AB, 0xFFFFFFFF, {}}},
    }};
    return table;
}

// The result points into a static table and stays valid; it is null when no row has the category.
const CategoryColorSet *lookup(const std::array<Row, 18> &table, WordCategory category)
{
    for (const Row &row : table) {
        if (row.category == category)
            return &row.set;
    }
    return nullptr;
}

// Replaced whole, never changed in place, so a reader never sees half an update.
std::shared_ptr<const CategoryColorSets> &currentOverrides()
{
    // Starts as an empty map, not a null pointer, so readers can dereference it unchecked.
    static std::shared_ptr<const CategoryColorSets> overrides = std::make_shared<const CategoryColorSets>();
    return overrides;
}

} // namespace

CategoryColorSet CategoryColors::forCategory(WordCategory category)
{
    // The set is copied out here because the pointer leads into the current map, which a later
    // setOverrides may release.
    if (const CategoryColorSet *own = currentOverrides()->find(category))
        return *own;
    return defaultForCategory(category);
}

CategoryColorSet CategoryColors::defaultForCategory(WordCategory category)
{
    if (const CategoryColorSet *set = lookup(builtInColors(), category))
        return *set;
    // Dereferenced without a check, so the functionWord row must stay in the table.
    return *lookup(builtInColors(), WordCategory::functionWord);
}

std::optional<Argb> CategoryColors::borderForBackground(Argb background)
{
    // This copy of the pointer keeps the map alive for the whole loop.
    const std::shared_ptr<const CategoryColorSets> own = currentOverrides();
    for (const auto &[category, set] : *own) {
        if (set.background == background)
            return set.border;
    }
    // For 0xFFFFE0B2 the noun row matches first and gives 0xFFFB8C00; folder's own border
    // 0xFFFF9800 is not reached.
    for (const Row &row : builtInColors()) {
        if (row.set.background == background)
            return row.set.border;
    }
    return std::nullopt;
}

CategoryColorSets CategoryColors::overrides()
{
    return *currentOverrides();
}

void CategoryColors::setOverrides(CategoryColorSets overrides)
{
    // Replaces the whole map and merges nothing: a category missing from the new one falls back to
    // its built-in set.
    currentOverrides() = std::make_shared<const CategoryColorSets>(std::move(overrides));
}

CategoryColorSets CategoryColors::overridesFrom(const CategoryColorMap &map)
{
    CategoryColorSets sets;
    for (const auto &[category, colors] : map) {
        // forCategory returns a user's set whole, so replacing rainbow this way also drops its
        // six-colour gradient.
        sets.set(category, {colorFromHex(colors.background), colorFromHex(colors.border), colorFromHex(colors.text),
                            std::nullopt});
    }
    return sets;
}

CategoryColorSet HighContrastColors::forCategory(WordCategory category)
{
    if (const CategoryColorSet *set = lookup(highContrast(), category))
        return *set;
    // The same fallback as in the built-in table, so this table needs its functionWord row too.
    return *lookup(highContrast(), WordCategory::functionWord);
}

} // namespace kivoru
