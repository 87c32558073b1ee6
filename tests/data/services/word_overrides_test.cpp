/*
 * Checks the lookups that let configured entries replace a word's vowel marks or picture. The
 * entries come from word_overrides inside the kivoru_app_config preference, or from the shipped
 * asset when that holds no usable list, and are kept until invalidate(). Vowel marks fall back to
 * the dictionary asset, and pictures use the identifier map to fill in whichever identifier an
 * entry lacks.
 */
#include "data/services/word_overrides.h"

#include "data/services/kivoru_id_map.h"
#include "data/services/task_result.h"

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

    // Changes the preference behind the object's back: the first overrideList() call has already
    // kept its one entry, so only invalidate() makes the new empty list visible.
    preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(R"({"word_overrides": []})");
    EXPECT_EQ(overrides.overrideList().size(), 1u) << "kept until invalidated";
    overrides.invalidate();
    EXPECT_EQ(overrides.overrideList(), Json::array());
}

TEST(WordOverridesTest, AConfigurationWithoutAUsableListFallsBackToTheShippedOne)
{
    auto bundle = std::make_shared<test::InMemoryAssetBundle>();
    bundle->set(QStringLiteral("assets/data/word_overrides.json"), QByteArray(R"([{"word": "shipped"}])"));
    // The WordOverrides objects here are built without a bundle, so the shipped list has to come
    // from the shared instance.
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
        // A new object for each case, since a list once read is kept.
        WordOverrides overrides(preferences);
        EXPECT_EQ(overrides.overrideList(), Json::parse(R"([{"word": "shipped"}])")) << c.name;
    }

    bundle->remove(QStringLiteral("assets/data/word_overrides.json"));
    WordOverrides withoutShippedList(std::make_shared<InMemoryPreferences>());
    EXPECT_EQ(withoutShippedList.overrideList(), Json::array());
    // The instance outlives this test, so it is reset to keep later tests from seeing this bundle.
    AssetBundle::setInstance(nullptr);
}

// Overrides and the vowel-mark dictionary of the lookups below; the identifier map gives
// ARASAAC 7 -> own 23, 9 -> 10 and 4000 -> 40.
struct OverrideFixture {
    // Declaration order matters: idMap takes the bundle, and overrides takes all three members
    // before it, including the address of idMap. The constructor body fills the bundle and
    // preferences only afterwards, which works because they are read at lookup, not at
    // construction.
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    KivoruIdMap idMap{bundle};
    WordOverrides overrides{preferences, bundle, &idMap};

    OverrideFixture()
    {
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"7": 23, "9": 10, "4000": 40})");
        bundle->set(QStringLiteral("assets/data/nikud_dictionary.json"), R"({
            "חתול": {"noun": "חָתוּל"},
            "בית": {"noun": "בַּיִת", "verb": "שָׁלוֹם"}})");
        // The entries mix both spellings of the keys, such as word_hebrew and word or kivoru_id
        // and kivoruId. An entry without a category serves every category, but one naming the
        // requested category wins: the verb lookup of the first word takes the second entry
        // although the first also fits.
        preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(R"({"word_overrides": [
            {"word_hebrew": "כלב", "nikud": "כֶּלֶב", "arasaac_id": 7},
            {"word": "כלב", "category": "verb", "nikud": "כִּלֵּב", "kivoruId": 40},
            {"word": "חתול", "nikud": "כֶּלֶב"},
            {"word": "בית", "nikud": "בית"},
            {"word": "ספר", "word_category": "noun", "imagePath": "", "arasaac_id": 9},
            {"word": "עט", "kivoru_id": 77, "arasaac_id": "3"},
            {"word": "דג", "imagePath": "media/images/fish.png"}]})");
    }
};

TEST(WordOverridesTest, VowelMarksMustSpellTheWord)
{
    OverrideFixture fixture;
    // The third case shows that the requested word is matched without its surrounding spaces and
    // vowel marks.
    const std::tuple<const char *, const char *, std::optional<QString>> cases[] = {
        {"כלב", "noun", QStringLiteral("כֶּלֶב")},
        {"כלב", "verb", QStringLiteral("כִּלֵּב")},
        {" כֶּלֶב ", "verb", QStringLiteral("כִּלֵּב")},
        // The override spells another word: the dictionary's form.
        {"חתול", "noun", QStringLiteral("חָתוּל")},
        // The override has no marks: the dictionary's form.
        {"בית", "noun", QStringLiteral("בַּיִת")},
        // The dictionary's form spells another word too.
        {"בית", "verb", std::nullopt},
        {"חתול", "verb", std::nullopt},
        {"", "noun", std::nullopt},
    };
    for (const auto &[word, category, expected] : cases) {
        EXPECT_EQ(test::resultOf(fixture.overrides.nikudFor(QString::fromUtf8(word), QString::fromLatin1(category))),
                  expected)
            << word << " " << category;
    }
}

TEST(WordOverridesTest, PicturesFillTheMissingIdentifierFromTheMap)
{
    OverrideFixture fixture;
    const auto arasaac = [](int id) { return QStringLiteral("assets/images/arasaac/%1.png").arg(id); };
    // The map is used in both directions: 7 gives 23, and an entry with only the own identifier 40
    // gives 4000. An empty imagePath counts as none, so the path is built from identifier 9. An
    // entry limited to nouns does not answer for a verb, and a path of its own is enough without
    // identifiers.
    const std::tuple<const char *, const char *, std::optional<OverrideImage>> cases[] = {
        {"כלב", "noun", OverrideImage{7, 23, arasaac(7)}},
        {"כלב", "verb", OverrideImage{4000, 40, arasaac(4000)}},
        {"ספר", "noun", OverrideImage{9, 10, arasaac(9)}},
        {"ספר", "verb", std::nullopt},
        // No ARASAAC identifier (a text one counts as absent) and none in the map.
        {"עט", "", std::nullopt},
        {"דג", "noun", OverrideImage{std::nullopt, std::nullopt, QStringLiteral("media/images/fish.png")}},
    };
    for (const auto &[word, category, expected] : cases) {
        EXPECT_EQ(test::resultOf(fixture.overrides.imageFor(QString::fromUtf8(word), QString::fromLatin1(category))),
                  expected)
            << word << " " << category;
    }
    EXPECT_EQ(test::resultOf(fixture.overrides.imagePathFor(QStringLiteral("כלב"), QStringLiteral("noun"))),
              arasaac(7));
}

TEST(WordOverridesTest, AMalformedEntryFailsOnlyTheLookupsThatReachIt)
{
    OverrideFixture fixture;
    // The first entry already fits the noun lookup, yet it has no category and does not end the
    // search, so the malformed entries behind it are still reached.
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] =
        QStringLiteral(R"({"word_overrides": [{"word": "כלב", "nikud": "כֶּלֶב"}, 5, {"word": 3}]})");
    EXPECT_THROW(test::resultOf(fixture.overrides.nikudFor(QStringLiteral("כלב"), QStringLiteral("noun"))),
                 std::runtime_error);
    // An empty word is answered before any entry is examined, so the same list does not throw
    // here.
    EXPECT_EQ(test::resultOf(fixture.overrides.nikudFor(QString(), QStringLiteral("noun"))), std::nullopt);
}

} // namespace
} // namespace kivoru
