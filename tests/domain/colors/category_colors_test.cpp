#include "domain/colors/category_colors.h"
#include "domain/colors/collection_style.h"
#include "domain/colors/tile_style.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The overrides are process-wide; every test starts and ends without any.
class CategoryColorsTest : public ::testing::Test {
protected:
    void SetUp() override { CategoryColors::setOverrides({}); }
    void TearDown() override { CategoryColors::setOverrides({}); }
};

const CategoryColorSet kVerbDefault{0xFFA5D6A7, 0xFF43A047, 0xFF1B5E20, std::nullopt};

TEST_F(CategoryColorsTest, OverrideReplacesTheSetButNotTheDefault)
{
    const CategoryColorMap settings{
        {WordCategory::verb, {QStringLiteral("#112233"), QStringLiteral("445566"), QStringLiteral("not a colour")}}};
    CategoryColors::setOverrides(CategoryColors::overridesFrom(settings));

    EXPECT_EQ(CategoryColors::forCategory(WordCategory::verb),
              (CategoryColorSet{0xFF112233, 0xFF445566, 0xFF2D3436, std::nullopt}));
    EXPECT_EQ(CategoryColors::defaultForCategory(WordCategory::verb), kVerbDefault);
    EXPECT_EQ(HighContrastColors::forCategory(WordCategory::verb),
              (CategoryColorSet{0xFF00C853, 0xFFB9F6CA, 0xFF000000, std::nullopt}));
    // Other categories keep their built-in set, gradient included.
    const CategoryColorSet folder = CategoryColors::forCategory(WordCategory::folder);
    ASSERT_TRUE(folder.gradient.has_value());
    EXPECT_EQ(*folder.gradient, (std::vector<Argb>{0xFFFFA726, 0xFFEF6C47}));
}

TEST_F(CategoryColorsTest, BorderForBackgroundWalksOverridesThenTheTableInOrder)
{
    // noun, folder, orange and sunset share this background; noun comes first.
    EXPECT_EQ(CategoryColors::borderForBackground(0xFFFFE0B2), std::optional<Argb>(0xFFFB8C00));
    EXPECT_EQ(CategoryColors::borderForBackground(0xFFB3E5FC), std::optional<Argb>(0xFF0288D1));
    EXPECT_EQ(CategoryColors::borderForBackground(0xFF123456), std::nullopt);

    CategoryColorSets own;
    own.set(WordCategory::teal, {0xFF000001, 0xFF0000AA, 0xFF000000, std::nullopt});
    own.set(WordCategory::red, {0xFFFFE0B2, 0xFF0000BB, 0xFF000000, std::nullopt});
    own.set(WordCategory::gray, {0xFFFFE0B2, 0xFF0000CC, 0xFF000000, std::nullopt});
    CategoryColors::setOverrides(own);
    EXPECT_EQ(CategoryColors::borderForBackground(0xFFFFE0B2), std::optional<Argb>(0xFF0000BB));
    EXPECT_EQ(CategoryColors::borderForBackground(0xFF000001), std::optional<Argb>(0xFF0000AA));
}

TEST(HighContrastColors, HaveNoGradients)
{
    for (std::size_t i = 0; i < enumCount<WordCategory>(); ++i) {
        const auto category = enumAt<WordCategory>(i);
        EXPECT_FALSE(HighContrastColors::forCategory(category).gradient.has_value())
            << enumName(category).toStdString();
    }
    EXPECT_EQ(HighContrastColors::forCategory(WordCategory::functionWord).background, 0xFF546E7Au);
}

struct RadiusCase {
    TileShape shape;
    TileStyle style;
    double radius;
};

const RadiusCase kRadii[] = {
    {TileShape::square, TileStyle::kivoru, 0},    {TileShape::square, TileStyle::simple, 0},
    {TileShape::circle, TileStyle::kivoru, 999},  {TileShape::circle, TileStyle::simple, 999},
    {TileShape::ellipse, TileStyle::simple, 999}, {TileShape::rounded, TileStyle::kivoru, 16},
    {TileShape::rounded, TileStyle::simple, 4},   {TileShape::folder, TileStyle::kivoru, 16},
    {TileShape::folder, TileStyle::simple, 4},
};

TEST(TileStyleSpec, BorderRadiusByShapeAndStyle)
{
    for (const auto &c : kRadii)
        EXPECT_EQ(TileStyleSpec::borderRadiusFor(c.shape, c.style), c.radius)
            << enumName(c.shape).toStdString() << " " << enumName(c.style).toStdString();
}

TEST(TileStyleSpec, SimpleColorsAreFlatAndDarker)
{
    const CategoryColorSet flat = TileStyleSpec::simpleColors(kVerbDefault);
    // A5→43: 165 + (67-165)·0.35 = 130.7 → 131 (0x83); D6→A0: 214 + (160-214)·0.35 = 195.1 → 195;
    // A7→47: 167 + (71-167)·0.35 = 133.4 → 133.
    EXPECT_EQ(flat.background, 0xFF83C385u);
    EXPECT_EQ(flat.border, 0xFF1B5E20u);
    // 1B·0.55 = 14.85 → 15; 5E·0.55 = 51.7 → 52; 20·0.55 = 17.6 → 18.
    EXPECT_EQ(flat.text, 0xFF0F3412u);
    EXPECT_FALSE(flat.gradient.has_value());
    EXPECT_FALSE(
        TileStyleSpec::simpleColors(CategoryColors::defaultForCategory(WordCategory::rainbow)).gradient.has_value());
}

TEST(CollectionStyle, HexAndBoardBorder)
{
    EXPECT_EQ(CollectionStyle::hex(0xFF7CB67C), QStringLiteral("#7CB67C"));
    EXPECT_EQ(CollectionStyle::hex(0x000A0B0C), QStringLiteral("#0A0B0C"));
    EXPECT_EQ(CollectionStyle::boardBorder(std::nullopt), std::nullopt);
    EXPECT_EQ(CollectionStyle::boardBorder(QStringLiteral("#FF0000")),
              (std::optional<BorderLine>(BorderLine{5, 0xFFFF0000})));
    EXPECT_EQ(CollectionStyle::boardBorder(QStringLiteral("garbage")),
              (std::optional<BorderLine>(BorderLine{5, 0xFF7CB67C})));
}

} // namespace
} // namespace kivoru
