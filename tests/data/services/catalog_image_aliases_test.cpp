/*
 * Covers the lookup of pictures that stand for one another and the rewriting of bundled image
 * paths built on it. The first test fixes the order in which a group is offered. The others give
 * resolveBundledImagePath() a set of shipped ids and check which path comes out, or none.
 */
#include "data/services/catalog_image_aliases.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(CatalogImageAliasesTest, GivesTheIdFirstThenTheRestOfItsGroupInOrder)
{
    struct Case {
        int id;
        std::vector<int> expected;
    };
    // One group order, 13372, 23, 12847, explains the first three rows: the asked id moves to the
    // front and the rest keep their places. An id without a group gives just itself.
    const std::vector<Case> cases = {
        {23, {23, 13372, 12847}},
        {12847, {12847, 13372, 23}},
        {13372, {13372, 23, 12847}},
        {5, {5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogImageAliases::candidates(c.id), c.expected) << c.id;
}

TEST(ResolveBundledImagePathTest, RewritesOnlyArasaacAssetPaths)
{
    const QString arasaac7 = QStringLiteral("assets/images/arasaac/7.png");
    const QString own12847 = QStringLiteral("assets/images/kivoru/12847.png");
    struct Case {
        const char *name;
        int kivoruId;
        QSet<int> shipped;
        bool keepPath;
        QString path;
        std::optional<QString> expected;
    };
    // With 23 asked and 12847 alone shipped, 23 and 13372 are passed over and 12847 is taken.
    // keepPath matters when no candidate is shipped: the old path stays or nullopt is returned. A
    // path that does not match comes back as it is. The directory may stand deeper in the path,
    // but the file name must end it.
    const std::vector<Case> cases = {
        {"first shipped alias", 23, {12847}, false, arasaac7, own12847},
        {"the id itself when shipped", 23, {23, 12847}, false, arasaac7, QStringLiteral("assets/images/kivoru/23.png")},
        {"group order after the id",
         23,
         {12847, 13372},
         false,
         arasaac7,
         QStringLiteral("assets/images/kivoru/13372.png")},
        {"nothing shipped, path kept", 23, {}, true, arasaac7, arasaac7},
        {"nothing shipped, path dropped", 23, {}, false, arasaac7, std::nullopt},
        {"id without aliases",
         40,
         {40},
         false,
         QStringLiteral("x/assets/images/arasaac/1.png"),
         QStringLiteral("assets/images/kivoru/40.png")},
        {"own pictogram path unchanged", 23, {}, false, own12847, own12847},
        {"device file unchanged",
         23,
         {23},
         false,
         QStringLiteral("media/images/a.png"),
         QStringLiteral("media/images/a.png")},
        {"directory part is case-sensitive",
         23,
         {23},
         false,
         QStringLiteral("assets/images/ARASAAC/7.png"),
         QStringLiteral("assets/images/ARASAAC/7.png")},
        {"anchored at the end",
         23,
         {23},
         false,
         QStringLiteral("assets/images/arasaac/7.png?v=1"),
         QStringLiteral("assets/images/arasaac/7.png?v=1")},
        {"empty path unchanged", 23, {23}, false, QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveBundledImagePath(std::nullopt, c.kivoruId, c.shipped, c.keepPath, c.path), c.expected)
            << c.name;
}

TEST(ResolveBundledImagePathTest, TheArasaacIdPlaysNoPart)
{
    const QString path = QStringLiteral("assets/images/arasaac/7.png");
    // 7 is shipped, yet the answer is none, because the candidates come from 23.
    EXPECT_EQ(resolveBundledImagePath(7, 23, {7}, false, path), std::nullopt);
    EXPECT_EQ(resolveBundledImagePath(999, 23, {23}, false, path), QStringLiteral("assets/images/kivoru/23.png"));
}

} // namespace
} // namespace kivoru
