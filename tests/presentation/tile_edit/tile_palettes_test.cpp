/*
 * Checks the colour tables of the tile palettes and the lookup that turns a colour key into a name
 * for the reader. The first two tests read constant data and a classification function directly.
 * The other two go through a widget: setLocalizationScope gives it a locale, and colorDisplayName
 * then answers in that language for the key it is handed. No state passes between the tests.
 */
#include "presentation/widgets/tile_palettes.h"

#include "core/l10n/app_localizations.h"
#include "presentation/theme/localization_scope.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(TilePalettes, HexTextsAreUpperCaseAndPaintTheirOwnValue)
{
    const QRegularExpression stored(QStringLiteral("^#[0-9A-F]{6}$"));
    // Taking a span lets the three palettes share one check whatever their lengths.
    auto check = [&](std::span<const PaletteColor> palette) {
        for (const PaletteColor &color : palette) {
            const QString hex = QLatin1String(color.hex);
            EXPECT_TRUE(stored.match(hex).hasMatch()) << color.hex;
            // The stored text has no alpha, so full opacity is added: "#FF8A80" loses its "#",
            // parses to 0x00FF8A80 and becomes 0xFF FF8A80 as 0xFFFF8A80.
            EXPECT_EQ(color.color(), 0xFF000000u | hex.mid(1).toUInt(nullptr, 16)) << color.hex;
        }
    };
    check(tileBackgroundColors);
    check(tileTextColors);
    check(tileBorderColors);
    // A key names a colour, not a value.
    EXPECT_EQ(QLatin1String(tileBackgroundColors[15].key), u"gray");
    EXPECT_EQ(QLatin1String(tileBorderColors[2].key), u"gray");
    // Both entries have the key "gray" yet paint differently, so a key alone cannot give back a
    // value. The indexes 15 and 2 are positions: a colour inserted before them shifts these
    // checks.
    EXPECT_NE(tileBackgroundColors[15].color(), tileBorderColors[2].color());
    EXPECT_EQ(tileGradients[0].colors.size(), 6U);
    EXPECT_EQ(tileGradients[0].colors.front(), Argb(0xFFFF8A80));
}

TEST(TilePalettes, GradientCategoriesAreTheFiveGradients)
{
    struct Case {
        WordCategory category;
        bool gradient;
    };
    // The list is written by hand, so a new category is tested only once it has a row here.
    const Case cases[] = {
        {WordCategory::rainbow, true}, {WordCategory::sunset, true}, {WordCategory::ocean, true},
        {WordCategory::forest, true},  {WordCategory::candy, true},  {WordCategory::noun, false},
        {WordCategory::folder, false}, {WordCategory::teal, false},  {WordCategory::white, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isGradientCategory(c.category), c.gradient) << int(c.category);
}

TEST(TilePalettes, EveryKeyHasOneNameInEachLanguage)
{
    // The set merges keys that several palettes use; "gray" is in two of them and counts once.
    QSet<QString> keys;
    for (const PaletteColor &color : tileBackgroundColors)
        keys.insert(QLatin1String(color.key));
    for (const PaletteGradient &gradient : tileGradients)
        keys.insert(QLatin1String(gradient.key));
    for (const PaletteColor &color : tileTextColors)
        keys.insert(QLatin1String(color.key));
    for (const PaletteColor &color : tileBorderColors)
        keys.insert(QLatin1String(color.key));
    for (const char *boardKey : {"cream", "darkBlueGray", "almostBlack"})
        keys.insert(QLatin1String(boardKey));
    // Counts distinct keys, not palette entries: a colour with a new key changes the number, one
    // that reuses a key does not.
    EXPECT_EQ(keys.size(), 48);
    for (const char *language : {"en", "he", "ar"}) {
        QWidget scope;
        setLocalizationScope(&scope, QLocale(QLatin1String(language)));
        QSet<QString> names;
        for (const QString &key : keys) {
            const QString name = colorDisplayName(&scope, key);
            // An unknown key comes back unchanged, so a name equal to its key reveals a missing
            // text. This works in English too, where "red" becomes "Red".
            EXPECT_NE(name, key) << language << " " << key.toStdString();
            names.insert(name);
        }
        // No two keys share a name.
        EXPECT_EQ(names.size(), keys.size()) << language;
    }
}

TEST(TilePalettes, NamesFollowTheKeyExactly)
{
    // Both scopes stay alive for the whole test because the cases hold pointers to them.
    QWidget english;
    setLocalizationScope(&english, QLocale(QStringLiteral("en")));
    QWidget hebrew;
    setLocalizationScope(&hebrew, QLocale(QStringLiteral("he")));
    const AppLocalizations &he = l10nFor(AppLanguage::he);
    const AppLocalizations &englishTexts = l10nFor(AppLanguage::en);
    struct Case {
        const QWidget *context;
        QString key;
        QString expected;
    };
    // "Rainbow" under English would read the same whether matched or returned as is. "GOLD", and
    // "Gray" under Hebrew, tell the two apart: a match that ignored case would give a translated
    // name instead.
    const Case cases[] = {
        {&english, QStringLiteral("rainbow"), QStringLiteral("Rainbow")},
        {&english, QStringLiteral("darkBrown"), QStringLiteral("Dark brown")},
        {&english, QStringLiteral("charcoal"), QStringLiteral("Charcoal")},
        {&english, QStringLiteral("vividPink"), QStringLiteral("Vivid pink")},
        {&english, QStringLiteral("red"), QStringLiteral("Red")},
        {&hebrew, QStringLiteral("mustard"), he.tileColorMustard()},
        {&english, QStringLiteral("Rainbow"), QStringLiteral("Rainbow")},
        {&english, QStringLiteral("GOLD"), QStringLiteral("GOLD")},
        {&english, QStringLiteral("teal"), QStringLiteral("teal")},
        // "gray" names a colour of the background and the border palettes alike; a key is
        // matched exactly, so "Gray" is not a key.
        {&english, QStringLiteral("gray"), QStringLiteral("Gray")},
        {&hebrew, QStringLiteral("Gray"), QStringLiteral("Gray")},
        {&english, QStringLiteral("candy"), QStringLiteral("Candy")},
        {&english, QStringLiteral("cream"), englishTexts.bgColorCream()},
        {&english, QStringLiteral("darkBlueGray"), englishTexts.bgColorDarkBlueGray()},
        {&english, QStringLiteral("almostBlack"), englishTexts.bgColorAlmostBlack()},
        {&hebrew, QStringLiteral("gray"), he.tileColorGray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorDisplayName(c.context, c.key), c.expected) << c.key.toStdString();
}

} // namespace
} // namespace kivoru
