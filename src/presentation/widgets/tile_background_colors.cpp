/*
 * Holds the table of tile background colours and turns its entries into what the screen needs:
 * color() makes an opaque paint value from the hex text, and colorDisplayName() makes a localised
 * name from the key. Names missing from the local table are left to bgColorName().
 */
#include "presentation/widgets/tile_background_colors.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_palette.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/background_color_picker.h"

#include <QLatin1String>

#include <utility>

namespace kivoru {

// The array's order is the order on offer. The count is part of the type here and in the header;
// too few rows would still compile and leave null text pointers at the end.
const std::array<PaletteColor, 25> tileBackgroundColors = {{
    {"#FFFFFF", "white"},     {"#F5F5F5", "grayishWhite"},   {"#FFF8E1", "lightYellow"}, {"#FFF3E0", "lightOrange"},
    {"#FCE4EC", "lightPink"}, {"#FFCDD2", "lightRed"},       {"#F3E5F5", "lightPurple"}, {"#E8EAF6", "lightBlue"},
    {"#E0F7FA", "lightCyan"}, {"#B2DFDB", "lightTurquoise"}, {"#E8F5E9", "lightGreen"},  {"#EFEBE9", "lightBrown"},
    {"#D7CCC8", "beige"},     {"#ECEFF1", "lightGray"},      {"#CFD8DC", "bluishGray"},  {"#E0E0E0", "gray"},
    {"#FFE082", "yellow"},    {"#A5D6A7", "green"},          {"#90CAF9", "blue"},        {"#CE93D8", "purple"},
    {"#F48FB1", "pink"},      {"#FFE0B2", "orange"},         {"#FFAB91", "peach"},       {"#80CBC4", "turquoise"},
    {"#BCAAA4", "brown"},
}};

Argb PaletteColor::color() const
{
    // The alpha byte is masked off and set to FF, whatever the parser returned: 0x00FFE082 becomes
    // 0xFFFFE082.
    return 0xFF000000u | (colorFromHex(QLatin1String(hex), 0xFF000000u) & 0x00FFFFFFu);
}

QString colorDisplayName(const QWidget *context, const QString &key)
{
    // Hebrew is the language passed along for a context that provides no texts of its own.
    const AppLocalizations &texts = l10nOr(context, AppLanguage::he);
    using Name = QString (AppLocalizations::*)() const;
    // The names the board background colours already have are theirs (bgColorName).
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
    };
    // The table holds member function pointers and not strings, so it can be static while each
    // call reads the text from the current language's object.
    for (const auto &[name, text] : names)
        if (key == QLatin1String(name))
            return (texts.*text)();
    // Keys such as "white" or "lightBlue" are not in the table and get their name here.
    return bgColorName(context, key);
}

} // namespace kivoru
