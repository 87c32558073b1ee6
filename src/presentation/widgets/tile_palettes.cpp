/*
 * Holds the colour and gradient tables for tiles and the lookups that name their entries. Colours
 * carry hex text that color() turns into an opaque value, while gradients carry a word category
 * and a span over a static array of stops. Display names are found by key: first in a table of
 * text getters, then through bgColorName(). Word categories have a lookup of their own, which
 * falls back to the enum's name.
 */
#include "presentation/widgets/tile_palettes.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/background_color_picker.h"

#include <QLatin1String>

#include <utility>

namespace kivoru {

// The rows stand in the order on offer. The count is repeated in the header's declaration, and
// both change with the table; too few rows would still compile and leave null hex and key pointers
// at the end.
const std::array<PaletteColor, 25> tileBackgroundColors = {{
    {"#FFFFFF", "white"},     {"#F5F5F5", "grayishWhite"},   {"#FFF8E1", "lightYellow"}, {"#FFF3E0", "lightOrange"},
    {"#FCE4EC", "lightPink"}, {"#FFCDD2", "lightRed"},       {"#F3E5F5", "lightPurple"}, {"#E8EAF6", "lightBlue"},
    {"#E0F7FA", "lightCyan"}, {"#B2DFDB", "lightTurquoise"}, {"#E8F5E9", "lightGreen"},  {"#EFEBE9", "lightBrown"},
    {"#D7CCC8", "beige"},     {"#ECEFF1", "lightGray"},      {"#CFD8DC", "bluishGray"},  {"#E0E0E0", "gray"},
    {"#FFE082", "yellow"},    {"#A5D6A7", "green"},          {"#90CAF9", "blue"},        {"#CE93D8", "purple"},
    {"#F48FB1", "pink"},      {"#FFE0B2", "orange"},         {"#FFAB91", "peach"},       {"#80CBC4", "turquoise"},
    {"#BCAAA4", "brown"},
}};

namespace {

// The stops are opaque ARGB values. The gradients below keep spans into these arrays, so the
// arrays must have static lifetime; their lengths may differ, as six stops here and three in the
// others show.
constexpr Argb kRainbowStops[] = {0xFFFF8A80, 0xFFFFD180, 0xFFFFF59D, 0xFFA5D6A7, 0xFF81D4FA, 0xFFCE93D8};
constexpr Argb kSunsetStops[] = {0xFFFFCC80, 0xFFFF8A65, 0xFFEF5350};
constexpr Argb kOceanStops[] = {0xFFB2EBF2, 0xFF4FC3F7, 0xFF0288D1};
constexpr Argb kForestStops[] = {0xFFA5D6A7, 0xFF66BB6A, 0xFF2E7D32};
constexpr Argb kCandyStops[] = {0xFFF48FB1, 0xFFCE93D8, 0xFF81D4FA};

} // namespace

// The one list of gradients: isGradientCategory() reads it too, so a category added here is
// recognised there without another change. Its key also needs a row in the name table of
// colorDisplayName() to be translated there.
const std::array<PaletteGradient, 5> tileGradients = {{
    {WordCategory::rainbow, "rainbow", kRainbowStops},
    {WordCategory::sunset, "sunset", kSunsetStops},
    {WordCategory::ocean, "ocean", kOceanStops},
    {WordCategory::forest, "forest", kForestStops},
    {WordCategory::candy, "candy", kCandyStops},
}};

// Keys repeat between the tables with other values: "brown" is #795548 here, #BCAAA4 as a
// background and #5D4037 as a border.
const std::array<PaletteColor, 13> tileTextColors = {{
    {"#2D3436", "dark"},
    {"#FFFFFF", "white"},
    {"#000000", "black"},
    {"#B71C1C", "darkRed"},
    {"#880E4F", "bordeaux"},
    {"#1B5E20", "darkGreen"},
    {"#0D47A1", "darkBlue"},
    {"#4A148C", "darkPurple"},
    {"#E65100", "darkOrange"},
    {"#455A64", "darkGray"},
    {"#424242", "charcoal"},
    {"#795548", "brown"},
    {"#5D4037", "darkBrown"},
}};

// The same value can also carry two keys: #5D4037 is "brown" here and "darkBrown" among the text
// colours. A name can therefore not be found from the hex text without knowing the palette.
const std::array<PaletteColor, 18> tileBorderColors = {{
    {"#000000", "black"},
    {"#FFFFFF", "white"},
    {"#616161", "gray"},
    {"#BDBDBD", "lightGray"},
    {"#D32F2F", "red"},
    {"#388E3C", "green"},
    {"#43A047", "lightGreen"},
    {"#1976D2", "blue"},
    {"#1E88E5", "lightBlue"},
    {"#F57C00", "orange"},
    {"#FB8C00", "lightOrange"},
    {"#7B1FA2", "purple"},
    {"#C2185B", "pink"},
    {"#E91E63", "vividPink"},
    {"#5D4037", "brown"},
    {"#00796B", "turquoise"},
    {"#FBC02D", "gold"},
    {"#F9A825", "mustard"},
}};

Argb PaletteColor::color() const
{
    // The parsed alpha is dropped and FF put in its place, so the result is opaque in every case:
    // 0x00D32F2F becomes 0xFFD32F2F.
    return 0xFF000000u | (colorFromHex(QLatin1String(hex), 0xFF000000u) & 0x00FFFFFFu);
}

bool isGradientCategory(WordCategory category)
{
    // A linear search over the five gradients; word categories such as noun find no match and give
    // false.
    for (const PaletteGradient &gradient : tileGradients)
        if (gradient.category == category)
            return true;
    return false;
}

QString colorDisplayName(const QWidget *context, const QString &key)
{
    // Hebrew is the language passed along when the context has no texts of its own.
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    using Name = QString (AppLocalizations::*)() const;
    // The names the board background colours already have are theirs (bgColorName), and a
    // colour named alike on the collection cards keeps that one wording.
    static const std::pair<const char *, Name> names[] = {
        {"grayishWhite", &AppLocalizations::tileColorGrayishWhite},
        {"lightRed", &AppLocalizations::tileColorLightRed},
        {"lightTurquoise", &AppLocalizations::tileColorLightTurquoise},
        {"beige", &AppLocalizations::tileColorBeige},
        {"bluishGray", &AppLocalizations::tileColorBluishGray},
        {"gray", &AppLocalizations::tileColorGray},
        {"yellow", &AppLocalizations::tileColorYellow},
        {"green", &AppLocalizations::tileColorGreen},
        {"blue", &AppLocalizations::tileColorBlue},
        {"purple", &AppLocalizations::tileColorPurple},
        {"pink", &AppLocalizations::tileColorPink},
        {"orange", &AppLocalizations::tileColorOrange},
        {"peach", &AppLocalizations::tileColorPeach},
        {"turquoise", &AppLocalizations::tileColorTurquoise},
        {"brown", &AppLocalizations::tileColorBrown},
        {"rainbow", &AppLocalizations::tileColorRainbow},
        {"sunset", &AppLocalizations::tileColorSunset},
        {"ocean", &AppLocalizations::tileColorOcean},
        {"forest", &AppLocalizations::tileColorForest},
        {"candy", &AppLocalizations::tileColorCandy},
        {"dark", &AppLocalizations::tileColorDark},
        {"darkRed", &AppLocalizations::tileColorDarkRed},
        {"bordeaux", &AppLocalizations::tileColorBordeaux},
        {"darkGreen", &AppLocalizations::tileColorDarkGreen},
        {"darkBlue", &AppLocalizations::tileColorDarkBlue},
        {"darkPurple", &AppLocalizations::tileColorDarkPurple},
        {"darkOrange", &AppLocalizations::tileColorDarkOrange},
        {"charcoal", &AppLocalizations::collectionColorCharcoal},
        {"darkBrown", &AppLocalizations::tileColorDarkBrown},
        {"red", &AppLocalizations::collectionColorRed},
        {"vividPink", &AppLocalizations::tileColorVividPink},
        {"gold", &AppLocalizations::tileColorGold},
        {"mustard", &AppLocalizations::tileColorMustard},
    };
    // The first exact match wins, case included. The stored getter is called on the texts of this
    // call, so the static table stays right after a change of language.
    for (const auto &[name, text] : names)
        if (key == QLatin1String(name))
            return (texts.*text)();
    // Keys with no row above, such as "black", "white" or "darkGray", are passed on here.
    return bgColorName(context, key);
}

// Translates the six word kinds listed in the switch; functionWord is shown with the text for core
// words.
QString categoryDisplayName(const QWidget *context, WordCategory category)
{
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    switch (category) {
    case WordCategory::noun:
        return texts.categoryNoun();
    case WordCategory::verb:
        return texts.categoryVerb();
    case WordCategory::adjective:
        return texts.categoryAdjective();
    case WordCategory::person:
        return texts.categoryPerson();
    case WordCategory::emotion:
        return texts.categoryEmotion();
    case WordCategory::functionWord:
        return texts.categoryCore();
    // Gradient categories such as rainbow end here with their untranslated enum name. Because of
    // this default the compiler does not point out a newly added category, so one that needs a
    // translation must be given its case by hand.
    default:
        return enumName(category);
    }
}

} // namespace kivoru
