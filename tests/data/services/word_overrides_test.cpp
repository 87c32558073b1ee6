#include "data/services/word_overrides.h"

#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

using test::InMemoryPreferences;

TEST(WordOverridesTest, TheStoredListIsKeptUntilInvalidated)
{
    auto preferences = std::make_shared<InMemoryPreferences>();
    preferences->values[QStringLiteral("kivoru_app_config")] =
        QStringLiteral(R"({"word_overrides": [{"word": "כלב", "nikud": "כֶּלֶב"}]})");
    WordOverrides overrides(preferences);
    EXPECT_EQ(overrides.overrideList(), Json::parse(R"([{"word": "כלב", "nikud": "כֶּלֶב"}])"));

    preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(R"({"word_overrides": []})");
    EXPECT_EQ(overrides.overrideList().size(), 1u) << "kept until invalidated";
    overrides.invalidate();
    EXPECT_EQ(overrides.overrideList(), Json::array());
}

TEST(WordOverridesTest, AConfigurationWithoutAUsableListFallsBackToTheShippedOne)
{
    auto bundle = std::make_shared<test::InMemoryAssetBundle>();
    bundle->set(QStringLiteral("assets/data/word_overrides.json"), QByteArray(R"([{"word": "shipped"}])"));
    AssetBundle::setInstance(bundle);
    struct Case {
        const char *name;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt},
        {"not JSON", QStringLiteral("{")},
        {"not an object", QStringLiteral("[1]")},
        {"no list", QStringLiteral(R"({"word_replacements": []})")},
        {"list of another kind", QStringLiteral(R"({"word_overrides": {"word": "x"}})")},
    };
    for (const Case &c : cases) {
        auto preferences = std::make_shared<InMemoryPreferences>();
        if (c.stored)
            preferences->values[QStringLiteral("kivoru_app_config")] = *c.stored;
        WordOverrides overrides(preferences);
        EXPECT_EQ(overrides.overrideList(), Json::parse(R"([{"word": "shipped"}])")) << c.name;
    }

    bundle->remove(QStringLiteral("assets/data/word_overrides.json"));
    WordOverrides withoutShippedList(std::make_shared<InMemoryPreferences>());
    EXPECT_EQ(withoutShippedList.overrideList(), Json::array());
    AssetBundle::setInstance(nullptr);
}

} // namespace
} // namespace kivoru
