/*
 * Checks with tables of cases how the editor's look follows from a board and the high contrast
 * switch, and how much room the batch slot takes. Each board is built from just the fields under
 * test, and the rest comes from the helper's defaults. The luminance limit is tested first on its
 * own and then through real colours on both sides of it. The tests share constants but no state,
 * so cases can be added or reordered freely.
 */
#include "presentation/board_edit/board_edit_look.h"

#include "core/theme/app_palette.h"
#include "support/boards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

// Written as alpha, red, green, blue. This value is expected in two roles: as the foreground on
// light boards and as the background when the colour text cannot be read.
constexpr Argb kInk = 0xFF2D3436;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kStripeOnLight = 0x14000000; // black at alpha 20
constexpr Argb kStripeOnDark = 0x23FFFFFF;  // white at alpha 35

TEST(BoardEditLookTest, TheThresholdOfALightBackgroundIsAboveFourTenths)
{
    struct Case {
        double luminance;
        bool light;
    };
    // std::nextafter gives the closest double on either side of 0.4, so the cases fix the
    // comparison as strictly greater: 0.4 itself still counts as dark.
    const Case cases[] = {
        {0.4, false}, {std::nextafter(0.4, 1.0), true}, {std::nextafter(0.4, 0.0), false}, {0.0, false}, {1.0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLightLuminance(c.luminance), c.light) << c.luminance;
}

TEST(BoardEditLookTest, TheColoursFollowTheBackgroundAndHighContrast)
{
    struct Case {
        const char *name;
        QString backgroundColor;
        bool highContrast;
        Argb background;
        bool light;
        Argb foreground;
        Argb stripe;
        bool stripes;
    };
    // By the sRGB formula the two greys have a luminance of about 0.402 and 0.397. The high
    // contrast cases use a white and a black board and expect the same result, so the board's
    // colour has no influence there. The last case shows that surrounding spaces are ignored and
    // that the alpha does not count towards lightness: half-transparent white is still light.
    const Case cases[] = {
        // Grey 170 is just above 0.4 relative luminance, grey 169 just below.
        {"just above the threshold", QStringLiteral("#AAAAAA"), false, 0xFFAAAAAA, true, kInk, kStripeOnLight, true},
        {"just below the threshold", QStringLiteral("#A9A9A9"), false, 0xFFA9A9A9, false, kWhite, kStripeOnDark, true},
        {"the default cream", QStringLiteral("#FAF8F5"), false, 0xFFFAF8F5, true, kInk, kStripeOnLight, true},
        {"a dark board", QStringLiteral("#1E3A5F"), false, 0xFF1E3A5F, false, kWhite, kStripeOnDark, true},
        {"high contrast over a light board", QStringLiteral("#FFFFFF"), true, AppPalette::highContrast.background,
         false, kWhite, kStripeOnDark, false},
        {"high contrast over a dark board", QStringLiteral("#000000"), true, AppPalette::highContrast.background, false,
         kWhite, kStripeOnDark, false},
        // An empty or unreadable colour text reads as the dark fallback #2D3436.
        {"empty colour text", QString(), false, kInk, false, kWhite, kStripeOnDark, true},
        {"unreadable colour text", QStringLiteral("#GG0000"), false, kInk, false, kWhite, kStripeOnDark, true},
        {"eight digits keep their alpha", QStringLiteral(" #80FFFFFF "), false, 0x80FFFFFF, true, kInk, kStripeOnLight,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BoardEditLook look = boardEditLook(
            test::boardValue(QStringLiteral("b"), {.backgroundColor = c.backgroundColor}), c.highContrast);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.lightBackground, c.light);
        EXPECT_EQ(look.foreground, c.foreground);
        EXPECT_EQ(look.stripeColor, c.stripe);
        EXPECT_EQ(look.stripes, c.stripes);
    }
}

TEST(BoardEditLookTest, ProtectionAndVisibleColumnsComeFromTheBoard)
{
    struct Case {
        const char *name;
        BoardEntityChanges changes;
        bool isProtected;
        int visibleColumns;
    };
    // A visible count from 1 up to the number of columns is taken as it is. With 6 columns, 0, -2
    // and 9 each fall back to 6. The cases about protection set no columns, so their 4 comes from
    // the helper's default board. Among the remote roles listed, "managed" is the one that leaves
    // the board editable.
    const Case cases[] = {
        {"own board, all columns", {.gridColumns = 6, .visibleColumns = 0}, false, 6},
        {"four of six shown", {.gridColumns = 6, .visibleColumns = 4}, false, 4},
        {"one of six shown", {.gridColumns = 6, .visibleColumns = 1}, false, 1},
        {"as many as the columns", {.gridColumns = 6, .visibleColumns = 6}, false, 6},
        {"more than the columns", {.gridColumns = 6, .visibleColumns = 9}, false, 6},
        {"negative", {.gridColumns = 6, .visibleColumns = -2}, false, 6},
        {"locked", {.isLocked = true}, true, 4},
        {"pack board", {.description = QStringLiteral("kivoru_pack")}, true, 4},
        {"built-in mirror", {.remoteRole = QStringLiteral("builtin")}, true, 4},
        {"received mirror", {.remoteRole = QStringLiteral("received")}, true, 4},
        {"inspected mirror", {.remoteRole = QStringLiteral("inspect")}, true, 4},
        {"managed board", {.remoteRole = QStringLiteral("managed")}, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BoardEditLook look = boardEditLook(test::boardValue(QStringLiteral("b"), c.changes), false);
        EXPECT_EQ(look.isProtected, c.isProtected);
        EXPECT_EQ(look.visibleColumns, c.visibleColumns);
    }
}

TEST(BoardEditLookTest, TheBatchSlotOpensBelowOnPhonesInPortraitAndBesideElsewhere)
{
    struct Case {
        const char *name;
        bool phone;
        bool portrait;
        double width;
        double height;
        double extent;
    };
    // Portrait phones take half the height up to 360: 700 gives 350, while 844 would give 422 and
    // is capped. Landscape phones take 45 % of the width up to 320: 640 gives 288, while 844 would
    // give 379.8 and is capped.
    const Case cases[] = {
        {"desktop", false, false, 1280, 800, 320},
        {"phone portrait, half the height", true, true, 390, 700, 350},
        {"phone portrait, capped at 360", true, true, 390, 844, 360},
        {"phone landscape, 45 % of the width", true, false, 640, 360, 288},
        {"phone landscape, capped at 320", true, false, 844, 390, 320},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares with a tolerance of a few units in the last place, as 0.45 has no exact binary
        // form.
        EXPECT_DOUBLE_EQ(batchPanelSlotExtent(c.phone, c.portrait, c.width, c.height), c.extent);
    }
}

} // namespace
} // namespace kivoru
