/*
 * Checks a provider that wraps another catalogue and favours the preferred shipped artwork of a
 * concept. A stub supplies fixed results, and a resolver built from a shared picture fixture
 * decides which artwork is preferred. Searches replace the picture of a hit, choices only reorder,
 * and the remaining lookups pass through.
 */
#include "data/repositories/preferred_catalog_image_provider.h"

#include "../services/picture_catalogue_fixture.h"
#include "data/services/task_result.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::PictureCatalogue;
using test::resultOf;

// Gives the same suggestions to every search and records the limit it was asked for.
class FixedCatalogue : public AacImageProvider {
public:
    std::vector<ImageSuggestion> results;
    // Starts at a value that no test asks for, so a call that never arrived is told apart from one
    // with a real limit.
    int lastLimit = -1;

    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString) override
    {
        std::vector<ImageSuggestion> out = results;
        co_return out;
    }
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString, std::optional<QSet<int>>, int limit) override
    {
        lastLimit = limit;
        std::vector<ImageSuggestion> out = results;
        co_return out;
    }
    QCoro::Task<QString> getImagePath(QString word, QString category, QString language) override
    {
        // Joins the arguments into the path, so an argument that was swapped or lost on the way
        // shows in the result.
        QString path = word + QLatin1Char('/') + category + QLatin1Char('/') + language;
        co_return path;
    }
    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int, QString) override
    {
        std::vector<ImageSuggestion> out = results;
        co_return out;
    }
};

// The category is always verb, so it never explains a difference between two hits.
ImageSuggestion hit(const char *word, std::optional<int> kivoruId, std::optional<int> arasaacId, QString path)
{
    return ImageSuggestion{QString::fromLatin1(word), std::move(path), kivoruId, arasaacId, QStringLiteral("verb")};
}

QString arasaac(int id)
{
    return QStringLiteral("assets/images/arasaac/%1.png").arg(id);
}

QString own(int id)
{
    return QStringLiteral("assets/images/kivoru/%1.png").arg(id);
}

// Holds what the provider borrows: make() hands out the address of the identifier map and a
// callback that captures this object, so it must outlive the provider.
struct Preferred {
    PictureCatalogue catalogue;
    std::shared_ptr<FixedCatalogue> inner = std::make_shared<FixedCatalogue>();
    // Declared after catalogue because the constructor builds it from there. The callback reads it
    // at call time, so a test can put another resolver in its place.
    std::shared_ptr<const CatalogImageResolver> resolver;

    explicit Preferred(QSet<int> shipped)
        : resolver(std::make_shared<const CatalogImageResolver>(catalogue.inputs(std::move(shipped))))
    {
    }

    PreferredCatalogImageProvider make()
    {
        return PreferredCatalogImageProvider(
            inner,
            [this]() -> QCoro::Task<std::shared_ptr<const CatalogImageResolver>> {
                std::shared_ptr<const CatalogImageResolver> current = resolver;
                co_return current;
            },
            &catalogue.idMap);
    }
};

// Own 52 and ARASAAC 16 both lead to own 50, whose ARASAAC identifier is 15, so the path and both
// identifiers change together. The typed words stay, and the two hits that now show the same
// picture are not merged. The photo has no identifier to resolve and comes back as it was.
TEST(PreferredCatalogueTest, SearchResultsShowThePreferredShippedArtwork)
{
    Preferred preferred(QSet<int>{50, 51, 52, 53});
    preferred.inner->results = {
        // The stick figure's ARASAAC picture: the realistic artwork of its concept, with the
        // ARASAAC identifier of that artwork.
        hit("walk", std::nullopt, 16, arasaac(16)),
        // Nothing gives an own identifier.
        hit("photo", std::nullopt, std::nullopt, QStringLiteral("media/images/photo.png")),
        hit("walks", 52, std::nullopt, own(52)),
    };
    auto provider = preferred.make();
    const std::vector<ImageSuggestion> expected{
        hit("walk", 50, 15, own(50)),
        hit("photo", std::nullopt, std::nullopt, QStringLiteral("media/images/photo.png")),
        hit("walks", 50, 15, own(50)),
    };
    EXPECT_EQ(resultOf(provider.searchImages(QStringLiteral("walk"))), expected);
}

// Own 50 is shipped here as well, and the pack has a path for every identifier, yet the hit keeps
// its bundled path and identifiers: with a pack selected, nothing is replaced.
TEST(PreferredCatalogueTest, ADownloadedPackKeepsEveryResult)
{
    Preferred preferred(QSet<int>{50});
    CatalogImageResolver::Inputs inputs = preferred.catalogue.inputs({50});
    inputs.packId = QStringLiteral("arasaac");
    inputs.packImagePath = [](QString, int id) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> path = QStringLiteral("/packs/arasaac/%1.png").arg(id);
        co_return path;
    };
    // Replaces the resolver from the constructor, which has no pack identifier set by this test.
    preferred.resolver = std::make_shared<const CatalogImageResolver>(std::move(inputs));
    preferred.inner->results = {hit("walk", std::nullopt, 16, arasaac(16))};
    auto provider = preferred.make();
    EXPECT_EQ(resultOf(provider.searchImages(QStringLiteral("walk"))), preferred.inner->results);
}

// Compares only identifiers, which shows that choices keep their own artwork: 23 is not turned
// into 10, as a search result would be. In the first case 10 moves from third place to the front
// and the others keep their order. If 10 is not among the choices, it is not added.
TEST(PreferredCatalogueTest, ChoicesBringThePreferredArtworkToTheFront)
{
    struct Case {
        const char *name;
        std::vector<std::optional<int>> ids;
        std::vector<std::optional<int>> expected;
    };
    // Own 23 belongs to the concept whose preferred shipped artwork is 10.
    const Case cases[] = {
        {"moved to the front", {23, 11, 10, 12}, {10, 23, 11, 12}},
        {"already first", {10, 23}, {10, 23}},
        {"not among the choices", {23, 11}, {23, 11}},
        {"no identifier resolves to none", {std::nullopt, 23, std::nullopt}, {std::nullopt, 23, std::nullopt}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        Preferred preferred(QSet<int>{10, 23});
        // A choice without an identifier gets a media path, so the path gives the resolver no
        // identifier either.
        for (const std::optional<int> id : c.ids)
            preferred.inner->results.push_back(
                hit("x", id, std::nullopt, id ? own(*id) : QStringLiteral("media/images/x.png")));
        auto provider = preferred.make();
        std::vector<std::optional<int>> order;
        for (const ImageSuggestion &s : resultOf(provider.searchImageChoices(QStringLiteral("x"), std::nullopt)))
            order.push_back(s.kivoruId);
        EXPECT_EQ(order, c.expected) << c.name;
        // The call above leaves the limit out, so 30 is the provider's default, handed on to the
        // wrapped catalogue even when the choices are empty.
        EXPECT_EQ(preferred.inner->lastLimit, 30) << c.name;
    }
}

// The result is the same hit that a search would change to own 50; here it must come back
// untouched, because these calls skip the resolver's choice.
TEST(PreferredCatalogueTest, LookupsPassThroughUnchanged)
{
    Preferred preferred(QSet<int>{50, 51, 52, 53});
    preferred.inner->results = {hit("walk", std::nullopt, 16, arasaac(16))};
    auto provider = preferred.make();
    EXPECT_EQ(resultOf(provider.getImagePath(QStringLiteral("w"), QStringLiteral("verb"), QStringLiteral("en"))),
              QStringLiteral("w/verb/en"));
    EXPECT_EQ(resultOf(provider.wordsForKivoruId(52, QStringLiteral("he"))), preferred.inner->results);
}

} // namespace
} // namespace kivoru
