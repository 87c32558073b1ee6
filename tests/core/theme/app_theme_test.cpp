/*
 * Checks the light and the high-contrast dark theme against their own palettes, and the sorting of
 * screen sizes into phone and tablet. The theme tests read finished AppTheme objects, so a colour
 * that is set in the palette but not carried into a button or background shows up here. The screen
 * test runs one table of sizes through both screenClassFor and isLandscapeSize.
 */
#include "core/theme/app_theme.h"
#include "core/theme/screen_class.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(AppTheme, EachLookCarriesItsPalette)
{
    const AppTheme light = AppTheme::light();
    const AppTheme dark = AppTheme::darkHighContrast();
    EXPECT_FALSE(light.isDark());
    EXPECT_TRUE(dark.isDark());
    EXPECT_FALSE(light.palette().isHighContrast);
    EXPECT_TRUE(dark.palette().isHighContrast);
    // Raised controls cast no shadow in high contrast.
    EXPECT_EQ(alphaOf(dark.palette().shadow), 0);
    EXPECT_EQ(dark.card.elevation, 0);
    // Screens paint their background from the theme; the palette agrees with it.
    EXPECT_EQ(light.scaffoldBackground, light.palette().background);
    EXPECT_EQ(dark.scaffoldBackground, dark.palette().background);
    EXPECT_EQ(light.filledButton.background, light.palette().primary);
    EXPECT_EQ(dark.filledButton.background, dark.palette().primary);
}

TEST(AppTheme, HighContrastTextIsWhiteInEveryStyle)
{
    // The text scale is copied out because the theme it comes from is a temporary that ends with
    // this statement.
    const AppTextScale t = AppTheme::darkHighContrast().text;
    for (const TextStyleSpec &s : {t.displayLarge, t.headlineMedium, t.titleLarge, t.titleMedium, t.bodyLarge,
                                   t.bodyMedium, t.bodySmall, t.labelLarge})
        EXPECT_EQ(s.color, std::optional<Argb>(0xFFFFFFFF));
    EXPECT_EQ(t.displayLarge.size, 36);
    EXPECT_EQ(t.displayLarge.weight, 700);
    EXPECT_EQ(t.bodySmall.size, 16);
}

struct ScreenCase {
    double width;
    double height;
    ScreenClass expected;
    bool landscape;
};

// The limit is 600 on the shorter side: 1000x599 is a phone although it is wide, 1000x600 is a
// tablet. Squares count as portrait, since landscape needs the width to be the larger side.
const ScreenCase kScreens[] = {
    {599, 1000, ScreenClass::phone, false},  {1000, 599, ScreenClass::phone, true},
    {600, 1000, ScreenClass::tablet, false}, {1000, 600, ScreenClass::tablet, true},
    {800, 500, ScreenClass::phone, true},    {500, 500, ScreenClass::phone, false},
    {600, 600, ScreenClass::tablet, false},
};

TEST(ScreenClassFor, TheShortestSideDecides)
{
    for (const auto &c : kScreens) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(screenClassFor(c.width, c.height), c.expected);
        EXPECT_EQ(isLandscapeSize(c.width, c.height), c.landscape);
    }
    EXPECT_EQ(densityScaleFor(ScreenClass::phone), 0.6);
    EXPECT_EQ(densityScaleFor(ScreenClass::tablet), 1.0);
}

} // namespace
} // namespace kivoru
