/*
 * These tests pin how WordReplacements turns stored JSON into entries keyed by kivoru id. A stored
 * app configuration in the preferences comes first, and the bundled asset list is used when the
 * configuration yields no list. Each test drives the real class through in-memory preferences and
 * an in-memory asset bundle. A result is kept after the first read, so a change to either source
 * shows only after invalidate().
 */
#include "data/services/word_replacements.h"

#include "data/services/kivoru_id_map.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The order of the members matters, because idMap and replacements are built from the pointers
// declared above them.
struct ReplacementFixture {
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    KivoruIdMap idMap{bundle};
    WordReplacements replacements{preferences, bundle, &idMap};

    ReplacementFixture()
    {
        // The only mapping known here is 5 to 23, so an entry that names arasaac id 6 finds no
        // kivoru id.
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"5": 23})");
        bundle->set(QStringLiteral("assets/data/word_replacements.json"),
                    R"([{"kivoru_id": 1, "display_word": "shipped"}])");
    }
};

TEST(WordReplacementsTest, EntriesAreCheckedAndCleaned)
{
    ReplacementFixture fixture;
    // Both snake_case and camelCase keys are accepted. Entries are taken in order, and one that
    // fails a check is left out without spoiling the rest.
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(R"({"word_replacements": [
        {"kivoru_id": 10, "display_word": " first "},
        {"kivoruId": 11, "displayWord": "camel", "aliases": [" a ", "", 3, null, "b"]},
        {"arasaac_id": 5, "display_word": "mapped"},
        {"arasaacId": 6, "display_word": "unmapped"},
        {"kivoru_id": "12", "display_word": "text id"},
        {"kivoru_id": 13, "display_word": "   "},
        {"kivoru_id": 14, "display_word": 7},
        "not an object",
        {"kivoru_id": 10, "display_word": "later wins"}]})");
    // Id 10 occurs twice and the later entry wins. For id 11 the alias " a " is trimmed, while the
    // blank one, the number and the null are dropped. Arasaac id 5 becomes 23. The text id "12",
    // the blank word of 13 and the numeric word of 14 drop their entries.
    const QHash<int, WordReplacementEntry> expected{
        {10, {10, QStringLiteral("later wins"), {}}},
        {11, {11, QStringLiteral("camel"), {QStringLiteral("a"), QStringLiteral("b")}}},
        {23, {23, QStringLiteral("mapped"), {}}},
    };
    EXPECT_EQ(test::resultOf(fixture.replacements.byKivoruId()), expected);
}

TEST(WordReplacementsTest, FallsBackToTheShippedListAndRereadsAfterInvalidation)
{
    ReplacementFixture fixture;
    const QHash<int, WordReplacementEntry> shipped{{1, {1, QStringLiteral("shipped"), {}}}};
    // None of these yields a list: broken JSON, an array at the top, or an object where the list
    // belongs. Each case gets its own fixture, since a kept result would hide the next one.
    for (const char *stored : {"", "{", "[]", R"({"word_replacements": {}})"}) {
        ReplacementFixture each;
        if (*stored)
            each.preferences->values[QStringLiteral("kivoru_app_config")] = QString::fromUtf8(stored);
        EXPECT_EQ(test::resultOf(each.replacements.byKivoruId()), shipped) << stored;
    }

    EXPECT_EQ(test::resultOf(fixture.replacements.byKivoruId()), shipped);
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] =
        QStringLiteral(R"({"word_replacements": [{"kivoru_id": 2, "display_word": "new"}]})");
    EXPECT_EQ(test::resultOf(fixture.replacements.byKivoruId()), shipped) << "kept until invalidated";
    fixture.replacements.invalidate();
    EXPECT_EQ(fixture.replacements.generation(), 1);
    EXPECT_EQ(test::resultOf(fixture.replacements.byKivoruId()),
              (QHash<int, WordReplacementEntry>{{2, {2, QStringLiteral("new"), {}}}}));

    // With neither a stored list nor the asset, the result is an empty hash and not an error.
    fixture.bundle->remove(QStringLiteral("assets/data/word_replacements.json"));
    fixture.preferences->values.erase(QStringLiteral("kivoru_app_config"));
    fixture.replacements.invalidate();
    EXPECT_TRUE(test::resultOf(fixture.replacements.byKivoruId()).isEmpty());
}

} // namespace
} // namespace kivoru
