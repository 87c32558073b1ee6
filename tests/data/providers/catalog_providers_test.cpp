/*
 * Checks that aacImageProvider combines the word list of the current asset bundle with the image
 * resolver found in the container. A search gives the preferred artwork for a word, while the
 * lookup of a single word keeps the original picture. The services around it are overridden with
 * fixture objects, so the result depends on the catalogue built here.
 */
#include "data/providers/catalog_providers.h"

#include "data/providers/picture_providers.h"
#include "data/providers/settings_providers.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/kivoru_pictogram_set.h"
#include "data/services/picture_catalogue_fixture.h"
#include "data/services/task_result.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::PictureCatalogue;
using test::resultOf;

TEST(CatalogProvidersTest, TheProgramsCatalogueShowsThePreferredArtworkOfTheCurrentResolver)
{
    PictureCatalogue catalogue;
    catalogue.bundle->set(QStringLiteral("assets/data/words.json"),
                          R"([{"word_hebrew": "הליכה", "word_category": "verb", "arasaac_id": 16}])");
    // Set before the container is used, so the provider finds this word list and not real assets.
    AssetBundle::setInstance(catalogue.bundle);
    auto preferences = std::make_shared<test::InMemoryPreferences>();
    auto resolver = std::make_shared<const CatalogImageResolver>(catalogue.inputs({50, 52}));
    {
        // Several overrides hold a pointer or reference to the fixture's id map. The catalogue is
        // declared outside this scope and so outlives the container.
        ProviderContainer container{{
            catalogImageResolverProvider.overrideWithValue(resolver),
            kivoruIdMapProvider.overrideWithValue(&catalogue.idMap),
            kivoruPictogramSetServiceProvider.overrideWithValue(
                std::make_shared<KivoruPictogramSet>(catalogue.bundle, catalogue.idMap)),
            wordOverridesProvider.overrideWithValue(
                std::make_shared<WordOverrides>(preferences, catalogue.bundle, &catalogue.idMap)),
            wordReplacementsProvider.overrideWithValue(
                std::make_shared<WordReplacements>(preferences, catalogue.bundle, &catalogue.idMap)),
            userSettingsRepositoryProvider.overrideWithValue(std::make_shared<test::FakeUserSettingsRepository>()),
        }};
        const std::shared_ptr<AacImageProvider> provider = container.read(aacImageProvider);
        ASSERT_TRUE(provider);
        // The word list gives picture 16, and the search result shows picture 50 in its place, one
        // of the two ids passed to the resolver's inputs.
        const std::vector<ImageSuggestion> expected{
            {QStringLiteral("הליכה"), QStringLiteral("assets/images/kivoru/50.png"), 50, 15, QStringLiteral("verb")}};
        EXPECT_EQ(resultOf(provider->searchImages(QStringLiteral("הליכה"))), expected);
        EXPECT_EQ(resultOf(provider->getImagePath(QStringLiteral("הליכה"), QStringLiteral("verb"))),
                  QStringLiteral("assets/images/arasaac/16.png"))
            << "the lookup of one word is not upgraded";
    }
    // Clears the global bundle once the container is gone, so later tests do not see this word
    // list.
    AssetBundle::setInstance(nullptr);
}

} // namespace
} // namespace kivoru
