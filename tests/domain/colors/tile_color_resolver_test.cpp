#include "domain/colors/tile_color_resolver.h"

#include <gtest/gtest.h>

#include <string>

namespace kivoru {
namespace {

TileEntity tileInCategory(WordCategory category, bool corePack, bool ownColors)
{
    TileEntity t{.id = QStringLiteral("t1"),
                 .boardId = QStringLiteral("b1"),
                 .wordHebrew = QStringLiteral("מים"),
                 .wordCategory = category,
                 .createdAt = DateTime::fromSecondsSinceEpoch(0),
                 .updatedAt = DateTime::fromSecondsSinceEpoch(0)};
    t.isCorePack = corePack;
    if (ownColors) {
        t.backgroundColor = QStringLiteral("#010203");
        t.textColor = QStringLiteral("#040506");
        t.borderColor = QStringLiteral("#070809");
    }
    return t;
}

class TileColorResolverTest : public ::testing::Test {
protected:
    void SetUp() override { CategoryColors::setOverrides({}); }
    void TearDown() override { CategoryColors::setOverrides({}); }
};

struct ModeCase {
    const char *name;
    bool corePack;
    bool ownColors;
    bool adult;
    bool highContrast;
    ResolvedTileColors expected;
};

// A verb tile: normal set A5D6A7/43A047/1B5E20, high-contrast set 00C853/B9F6CA/000000.
// Core-pack tiles without an own background take the function-word sets
// (F5F5F5/BDBDBD/424242, high contrast 546E7A/B0BEC5/FFFFFF).
const ModeCase kModes[] = {
    {"plain", false, false, false, false, {0xFFA5D6A7, 0xFF1B5E20, 0xFF43A047}},
    {"own colours", false, true, false, false, {0xFF010203, 0xFF040506, 0xFF070809}},
    {"adult", false, false, true, false, {0xFFFFFFFF, 0xFF2D3436, 0xFFA5D6A7}},
    {"adult, own colours", false, true, true, false, {0xFFFFFFFF, 0xFF2D3436, 0xFF010203}},
    {"high contrast", false, false, false, true, {0xFF00C853, 0xFF000000, 0xFFB9F6CA}},
    {"high contrast ignores own colours", false, true, false, true, {0xFF00C853, 0xFF000000, 0xFFB9F6CA}},
    {"high contrast and adult", false, true, true, true, {0xFF1A1A1A, 0xFFFFFFFF, 0xFF00C853}},
    {"core pack", true, false, false, false, {0xFFF5F5F5, 0xFF424242, 0xFFBDBDBD}},
    {"core pack, high contrast", true, false, false, true, {0xFF546E7A, 0xFFFFFFFF, 0xFFB0BEC5}},
    {"core pack, high contrast and adult", true, false, true, true, {0xFF1A1A1A, 0xFFFFFFFF, 0xFF546E7A}},
    // An own background puts a core-pack tile back in its category.
    {"core pack, own colours, high contrast", true, true, false, true, {0xFF00C853, 0xFF000000, 0xFFB9F6CA}},
    {"core pack, own colours", true, true, false, false, {0xFF010203, 0xFF040506, 0xFF070809}},
};

TEST_F(TileColorResolverTest, ModeMatrix)
{
    for (const auto &c : kModes) {
        SCOPED_TRACE(c.name);
        const TileEntity t = tileInCategory(WordCategory::verb, c.corePack, c.ownColors);
        EXPECT_EQ(TileColorResolver::resolve(t, c.adult, c.highContrast), c.expected);
    }
}

TEST_F(TileColorResolverTest, PartialOwnColoursFallBackToTheSetOneByOne)
{
    TileEntity t = tileInCategory(WordCategory::noun, false, false);
    t.textColor = QStringLiteral("#ABCDEF");
    EXPECT_EQ(TileColorResolver::resolve(t), (ResolvedTileColors{0xFFFFE0B2, 0xFFABCDEF, 0xFFFB8C00}));
    // An unreadable own colour gives the default fallback, not the category's.
    t.backgroundColor = QStringLiteral("oops");
    EXPECT_EQ(TileColorResolver::resolve(t).background, 0xFF2D3436u);
}

TEST_F(TileColorResolverTest, UserOverridesApplyOutsideHighContrastOnly)
{
    CategoryColorSets own;
    own.set(WordCategory::verb, {0xFF111111, 0xFF222222, 0xFF333333, std::nullopt});
    CategoryColors::setOverrides(own);
    const TileEntity t = tileInCategory(WordCategory::verb, false, false);
    EXPECT_EQ(TileColorResolver::resolve(t), (ResolvedTileColors{0xFF111111, 0xFF333333, 0xFF222222}));
    EXPECT_EQ(TileColorResolver::resolve(t, false, true), (ResolvedTileColors{0xFF00C853, 0xFF000000, 0xFFB9F6CA}));
    EXPECT_EQ(TileColorResolver::categoryColorsFor(t).background, 0xFF111111u);
}

} // namespace
} // namespace kivoru
