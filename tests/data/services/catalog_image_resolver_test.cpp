/*
 * Checks how CatalogImageResolver turns a key into a picture's place and that place into bytes.
 * The built-in pack walks the artworks of a concept and the aliases of each until it meets a
 * shipped one; a downloaded pack is asked through a function for the identifier and its aliases
 * alone. The table rows build their own resolvers, because the shipped set, the preferences and
 * the pack are handed over at construction.
 */
#include "data/services/catalog_image_resolver.h"

#include "data/services/picture_catalogue_fixture.h"
#include "data/services/task_result.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::PictureCatalogue;
using test::resultOf;
using test::shippedPicture;

// Runs the coroutine to its end, so that the tables below can compare plain values.
std::optional<ResolvedCatalogImage> resolve(const CatalogImageResolver &resolver, CatalogImageKey key)
{
    return resultOf(resolver.resolveKey(std::move(key)));
}

CatalogImageKey ownKey(int kivoruId, bool pinned = false)
{
    return {.kivoruId = kivoruId, .imagePinned = pinned};
}

TEST(CatalogImageResolverTest, TheBuiltInPackWalksTheConceptThenTheAliasesOfEachCandidate)
{
    PictureCatalogue catalogue;
    struct Case {
        const char *name;
        CatalogImageKey key;
        QSet<int> shipped;
        std::optional<int> expected;
    };
    // The rows for ownKey(10) take away one shipped picture at a time, which exposes the whole
    // order: 10, 23, 13372, 12847. arasaacId 7 leads to 23, and with 13372 alone shipped that
    // alias is given. A pinned key skips the concept's ranking but still uses aliases. The legacy
    // path is matched although ARASAAC is in capitals, whereas a path under kivoru/ gives no
    // identifier.
    const Case cases[] = {
        {"an exact key is widened by its aliases", {.arasaacId = 7, .imagePinned = true}, {13372}, 13372},
        {"a legacy path gives the identifier", {.imagePath = QStringLiteral("media/ARASAAC/7.png")}, {23}, 23},
        {"the ARASAAC identifier beats the own one",
         {.arasaacId = 7, .kivoruId = 10, .imagePinned = true},
         {10, 23},
         23},
        {"the concept's best shipped artwork, not the key's own",
         {.arasaacId = 8, .conceptId = QStringLiteral("ranked")},
         {31, 32},
         31},
        {"pinned: the key's own picture",
         {.arasaacId = 8, .conceptId = QStringLiteral("ranked"), .imagePinned = true},
         {31, 32},
         32},
        {"concept order first: 10", ownKey(10), {10, 23, 13372, 12847}, 10},
        {"then 23", ownKey(10), {23, 13372, 12847}, 23},
        {"then 23's aliases in their order", ownKey(10), {13372, 12847}, 13372},
        {"the last alias", ownKey(10), {12847}, 12847},
        {"nothing shipped", ownKey(10), {}, std::nullopt},
        {"an own identifier the loaded map does not know",
         {.kivoruId = 999, .imagePath = QStringLiteral("/home/dana/photo.jpg")},
         {999},
         std::nullopt},
        {"no identifier at all", {.imagePath = QStringLiteral("assets/images/kivoru/10.png")}, {10}, std::nullopt},
    };
    for (const Case &c : cases) {
        const CatalogImageResolver resolver(catalogue.inputs(c.shipped));
        const std::optional<ResolvedCatalogImage> expected =
            c.expected ? std::optional(shippedPicture(*c.expected)) : std::nullopt;
        EXPECT_EQ(resolve(resolver, c.key), expected) << c.name;
    }
}

TEST(CatalogImageResolverTest, ThePreferencesPickTheArtworkOfAConcept)
{
    PictureCatalogue catalogue;
    struct Case {
        const char *name;
        QString style;
        UserGender gender;
        bool accessible;
        int expected;
    };
    // All four pictures are shipped, so the choice rests on the preferences: identifier 16 stands
    // for 52, and unpinned it gives 52 just in the stick row.
    const Case cases[] = {
        {"realistic, no gender given", QStringLiteral("realistic"), UserGender::doNotMention, false, 50},
        {"female", QStringLiteral("realistic"), UserGender::female, false, 51},
        {"stick figures", QStringLiteral("stick"), UserGender::doNotMention, false, 52},
        {"accessible pictures first", QStringLiteral("realistic"), UserGender::male, true, 53},
        {"adult mode prefers realistic over stick", QStringLiteral("adult"), UserGender::male, false, 50},
    };
    for (const Case &c : cases) {
        CatalogImageResolver::Inputs inputs = catalogue.inputs({50, 51, 52, 53});
        inputs.preferredStyle = c.style;
        inputs.gender = c.gender;
        inputs.accessibleFirst = c.accessible;
        const CatalogImageResolver resolver(std::move(inputs));
        // The stick figure's own key, so that the preferences alone decide.
        EXPECT_EQ(resolve(resolver, {.arasaacId = 16}), shippedPicture(c.expected)) << c.name;
        EXPECT_EQ(resolve(resolver, {.arasaacId = 16, .imagePinned = true}), shippedPicture(52))
            << c.name << ": a pinned picture is never exchanged";
    }
}

// A downloaded pack whose pictures the test lists; every question is recorded.
struct ListedPack {
    std::map<int, QString> pictures;
    std::vector<std::pair<QString, int>> asked;

    PackImagePathFunction function()
    {
        // The lambda keeps a bare pointer, so the pack must outlive the resolver. The coroutine is
        // a static function whose arguments are copied into its frame; a coroutine lambda would
        // instead depend on captures that could be gone when it resumes.
        return [this](QString packId, int id) { return answer(this, std::move(packId), id); };
    }
    static QCoro::Task<std::optional<QString>> answer(ListedPack *pack, QString packId, int id)
    {
        // Recorded before the lookup, so questions without a picture are listed too.
        pack->asked.emplace_back(packId, id);
        const auto it = pack->pictures.find(id);
        std::optional<QString> path = it == pack->pictures.end() ? std::nullopt : std::optional(it->second);
        co_return path;
    }
};

TEST(CatalogImageResolverTest, ADownloadedPackGivesItsFileForTheIdentifierOrAnAlias)
{
    PictureCatalogue catalogue;
    struct Case {
        const char *name;
        CatalogImageKey key;
        std::map<int, QString> pictures;
        std::vector<int> asked;
        std::optional<QString> expected;
    };
    // asked fixes both the order and the stop: with 23 found, 12847 is not asked for. For the
    // concept "ranked" just 32 is asked, although the pack holds 31, and key 10 stays without a
    // picture although it is shipped.
    const Case cases[] = {
        {"the identifier's own picture",
         {.arasaacId = 7},
         {{23, "/p/23.png"}, {12847, "/p/12847.png"}},
         {23},
         QStringLiteral("/p/23.png")},
        {"the aliases in their order",
         {.arasaacId = 7},
         {{12847, "/p/12847.png"}},
         {23, 13372, 12847},
         QStringLiteral("/p/12847.png")},
        {"no concept alternatives",
         {.arasaacId = 8, .conceptId = QStringLiteral("ranked")},
         {{31, "/p/31.png"}},
         {32},
         std::nullopt},
        {"the shipped pictures play no part", ownKey(10), {}, {10}, std::nullopt},
        {"no identifier, no question",
         {.imagePath = QStringLiteral("photo.jpg")},
         {{10, "/p/10.png"}},
         {},
         std::nullopt},
    };
    for (const Case &c : cases) {
        // Declared before the resolver, which calls back into it, and so destroyed after it.
        ListedPack pack{c.pictures, {}};
        CatalogImageResolver::Inputs inputs = catalogue.inputs({10, 23, 31, 32});
        inputs.packId = QStringLiteral("arasaac");
        inputs.packImagePath = pack.function();
        const CatalogImageResolver resolver(std::move(inputs));

        const std::optional<ResolvedCatalogImage> expected =
            c.expected ? std::optional(ResolvedCatalogImage{*c.expected, CatalogImageLocation::file}) : std::nullopt;
        EXPECT_EQ(resolve(resolver, c.key), expected) << c.name;
        std::vector<std::pair<QString, int>> asked;
        for (int id : c.asked)
            asked.emplace_back(QStringLiteral("arasaac"), id);
        EXPECT_EQ(pack.asked, asked) << c.name;
    }
}

TEST(CatalogImageResolverTest, BytesComeFromTheAssetsOrTheDevice)
{
    PictureCatalogue catalogue;
    // 10 alone is given bytes, so 11 can play the missing asset below.
    catalogue.bundle->set(QStringLiteral("assets/images/kivoru/10.png"), "shipped bytes");
    const CatalogImageResolver resolver(catalogue.inputs({10}));

    EXPECT_EQ(resultOf(resolver.loadResolvedBytes(shippedPicture(10))), QByteArray("shipped bytes"));
    EXPECT_THROW(resultOf(resolver.loadResolvedBytes(shippedPicture(11))), AssetNotFoundError)
        << "a missing asset reaches the caller";

    QTemporaryDir device;
    const QString path = device.filePath(QStringLiteral("12.png"));
    {
        // The inner scope closes the file, which flushes the bytes to disk before the resolver
        // reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pack bytes");
    }
    const ResolvedCatalogImage packPicture{path, CatalogImageLocation::file};
    EXPECT_EQ(resultOf(resolver.loadResolvedBytes(packPicture)), QByteArray("pack bytes"));
    ASSERT_TRUE(QFile::remove(path));
    // A file on the device can disappear after its path was resolved, so its absence gives
    // nullopt, while a missing asset throws.
    EXPECT_EQ(resultOf(resolver.loadResolvedBytes(packPicture)), std::nullopt) << "a deleted file is no picture";
}

TEST(CatalogImageResolverTest, LocationsHaveTheirTextForm)
{
    EXPECT_EQ(toString(CatalogImageLocation::asset), u"CatalogImageLocation.asset");
    EXPECT_EQ(toString(CatalogImageLocation::file), u"CatalogImageLocation.file");
}

} // namespace
} // namespace kivoru
