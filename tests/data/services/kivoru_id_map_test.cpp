/*
 * Feeds small JSON files to KivoruIdMap through an in-memory bundle and checks the lookups between
 * ARASAAC ids and own ids in both directions. A map starts out unloaded, and ensureLoaded must
 * have run before a lookup finds anything; a failed load leaves it unloaded and can be repeated.
 * Beside the map stand the functions that read ids out of image paths, and canonicalKivoruId,
 * which settles on one own id from an ARASAAC id, a path and a stored own id. effectiveKivoruId
 * must give the same answers with named arguments.
 */
#include "data/services/kivoru_id_map.h"

#include "data/services/id_map_asset_key.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

using test::InMemoryAssetBundle;
using test::kMapKey;
using test::resultOf;
using test::runTask;

// The bytes are stored as they stand, so a test can also pass text that does not parse.
std::shared_ptr<InMemoryAssetBundle> bundleWithMap(const QByteArray &json)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(kMapKey, json);
    return bundle;
}

TEST(ArasaacIdFromLegacyPathTest, MatchesAnArasaacSegmentWithANumberedPng)
{
    struct Case {
        std::optional<QString> path;
        std::optional<int> expected;
    };
    // The folder must be a whole path segment and the name digits plus .png, in either case, with
    // a query or fragment ignored: "media/ARASAAC/12.PNG?v=2" gives 12, "myarasaac/12.png"
    // nothing. A regular expression ending in a plain $ also matches before a final newline, which
    // the "\n" row would expose.
    const std::vector<Case> cases = {
        {QStringLiteral("assets/images/arasaac/2345.png"), 2345},
        {QStringLiteral("arasaac/12.png"), 12},
        {QStringLiteral("media/ARASAAC/12.PNG?v=2"), 12},
        {QStringLiteral("https://cdn.example/arasaac/77.png#top"), 77},
        {QStringLiteral("/arasaac/5.png"), 5},
        {QStringLiteral("myarasaac/12.png"), std::nullopt},
        {QStringLiteral("arasaac/12.png.bak"), std::nullopt},
        {QStringLiteral("arasaac/12.png\n"), std::nullopt},
        {QStringLiteral("arasaac/x12.png"), std::nullopt},
        {QStringLiteral("arasaac/.png"), std::nullopt},
        {QStringLiteral("arasaac/12.jpg"), std::nullopt},
        {QStringLiteral("assets/images/kivoru/12.png"), std::nullopt},
        {QStringLiteral("arasaac/99999999999999.png"), std::nullopt}, // does not fit an int
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(arasaacIdFromLegacyPath(c.path), c.expected)
            << c.path.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(KivoruIdMapTest, LoadsGoodEntriesSkipsBadOnesAndTheLastEntryOfAnOwnIdWins)
{
    // The good keys are 2, 3, -6 and 9. The other entries are dropped singly without failing the
    // load: a key that is not a number, values that are text or a fraction, and a key and a value
    // too large for an int.
    KivoruIdMap map(bundleWithMap(R"({"2": 10, "x": 5, "7": "8", "3": 10, "4": 1.5, "-6": 12,
                                       "99999999999": 13, "8": 99999999999, "9": 14})"));
    EXPECT_FALSE(map.isLoaded());
    runTask(map.ensureLoaded());
    ASSERT_TRUE(map.isLoaded());

    EXPECT_EQ(map.kivoruForArasaac(2), 10);
    EXPECT_EQ(map.kivoruForArasaac(3), 10);
    // 2 and 3 both map to 10, so the reverse lookup can return just one of them, and the later
    // entry, 3, wins.
    EXPECT_EQ(map.arasaacForKivoru(10), 3);
    EXPECT_EQ(map.kivoruForArasaac(9), 14);
    EXPECT_EQ(map.kivoruForArasaac(-6), 12);
    EXPECT_EQ(map.kivoruForArasaac(7), std::nullopt);
    EXPECT_EQ(map.kivoruForArasaac(4), std::nullopt);
    EXPECT_EQ(map.kivoruForArasaac(8), std::nullopt);
    EXPECT_FALSE(map.containsKivoruId(5));
    // 8 occurs as a key and as the text "8", but not as an accepted value, and this check goes by
    // values.
    EXPECT_FALSE(map.containsKivoruId(8));
    EXPECT_TRUE(map.containsKivoruId(14));
    EXPECT_EQ(map.arasaacForKivoru(99), std::nullopt);

    const QHash<int, int> all = resultOf(map.arasaacToKivoru());
    EXPECT_EQ(all, (QHash<int, int>{{2, 10}, {3, 10}, {-6, 12}, {9, 14}}));
}

TEST(KivoruIdMapTest, AnUnreadableFileLeavesTheMapUnloaded)
{
    // Valid JSON that is not an object fails the load just as text that breaks off does.
    const std::vector<QByteArray> files = {"[1, 2]", "{\"1\": 2", "\"text\"", ""};
    for (const auto &file : files) {
        KivoruIdMap map(bundleWithMap(file));
        runTask(map.ensureLoaded());
        EXPECT_FALSE(map.isLoaded()) << file.toStdString();
        // 1 and 2 are the pair in the cut-off object, so an entry kept from a half-finished parse
        // would show up here.
        EXPECT_EQ(map.kivoruForArasaac(1), std::nullopt);
        EXPECT_FALSE(map.containsKivoruId(2));
        EXPECT_TRUE(resultOf(map.arasaacToKivoru()).isEmpty());
    }
}

TEST(KivoruIdMapTest, ConcurrentCallersShareOneReadAndAFailedLoadIsRetried)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    KivoruIdMap map(bundle);

    // The bundle holds no map file yet. The attempt still counts as a read, and it must not stop a
    // later one.
    runTask(map.ensureLoaded());
    EXPECT_EQ(bundle->reads(), 1);
    EXPECT_FALSE(map.isLoaded());

    bundle->set(kMapKey, R"({"1": 100})");
    // Both tasks are created before either is awaited, and together they add one read: the count
    // goes from 1 to 2, not 3.
    auto first = map.ensureLoaded();
    auto second = map.ensureLoaded();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(bundle->reads(), 2);
    EXPECT_EQ(map.kivoruForArasaac(1), 100);

    // Loaded for good: no further reads, even when the file changes.
    bundle->set(kMapKey, R"({"1": 200})");
    runTask(map.ensureLoaded());
    EXPECT_EQ(bundle->reads(), 2);
    EXPECT_EQ(map.kivoruForArasaac(1), 100);
}

class CanonicalKivoruIdTest : public ::testing::Test {
protected:
    void SetUp() override { runTask(loaded.ensureLoaded()); }

    KivoruIdMap loaded{bundleWithMap(R"({"2": 10, "3": 11})")};
    // Stays unloaded because SetUp loads just the other map; the rule treats a stored own id
    // differently in that state.
    KivoruIdMap unloaded{std::make_shared<InMemoryAssetBundle>()};
};

TEST(KivoruIdFromOwnAssetPathTest, ReadsTheIdOfAnOwnPictogramPathOnly)
{
    // Folders in front of assets/images/kivoru/ are accepted, but the name has to be a number and
    // the path has to end in .png.
    const std::vector<std::pair<std::optional<QString>, std::optional<int>>> cases = {
        {QStringLiteral("assets/images/kivoru/10.png"), 10},
        {QStringLiteral("/opt/kivoru/assets/images/kivoru/7.png"), 7},
        {QStringLiteral("images/kivoru/10.png.bak"), std::nullopt},
        {QStringLiteral("assets/images/arasaac/3.png"), std::nullopt},
        {QStringLiteral("assets/images/kivoru/x.png"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(kivoruIdFromOwnAssetPath(path), expected) << path.value_or(QStringLiteral("(none)")).toStdString();
}

TEST_F(CanonicalKivoruIdTest, FollowsTheRuleInOrder)
{
    const QString pathOf3 = QStringLiteral("assets/images/arasaac/3.png");
    struct Case {
        const char *name;
        const KivoruIdMap *map;
        std::optional<int> arasaacId;
        std::optional<int> kivoruId;
        std::optional<QString> imagePath;
        std::optional<int> expected;
    };
    // The mapped ARASAAC id comes first, then the id in a legacy path, then the stored own id.
    // With ARASAAC id 5, which is unmapped, and the path of picture 3, the answer is 11. A loaded
    // map accepts a stored own id if it is one of its values, so 10 stays and 99 is dropped; an
    // unloaded map has nothing to check against and keeps 99.
    const std::vector<Case> cases = {
        {"arasaac id beats path and own id", &loaded, 2, 99, pathOf3, 10},
        {"legacy path when the arasaac id is absent", &loaded, std::nullopt, 99, pathOf3, 11},
        {"legacy path when the arasaac id is unmapped", &loaded, 5, 99, pathOf3, 11},
        {"own id unknown to a loaded map", &loaded, std::nullopt, 99, std::nullopt, std::nullopt},
        {"own id known as a value survives an unmapped arasaac id", &loaded, 5, 10, std::nullopt, 10},
        {"nothing without an own id", &loaded, 5, std::nullopt, QStringLiteral("arasaac/7.png"), std::nullopt},
        {"unloaded map keeps the own id", &unloaded, 2, 99, pathOf3, 99},
        {"unloaded map and no own id", &unloaded, 2, std::nullopt, pathOf3, std::nullopt},
        {"path that is not legacy", &loaded, std::nullopt, 11, QStringLiteral("media/images/a.png"), 11},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(canonicalKivoruId(*c.map, c.arasaacId, c.kivoruId, c.imagePath), c.expected) << c.name;
        EXPECT_EQ(
            effectiveKivoruId(*c.map, {.arasaacId = c.arasaacId, .kivoruId = c.kivoruId, .imagePath = c.imagePath}),
            c.expected)
            << c.name;
    }
}

TEST_F(CanonicalKivoruIdTest, NamedFormDefaultsToAbsentArguments)
{
    // Fields left out of the braces count as absent, so the path alone decides here: picture 2
    // maps to 10.
    EXPECT_EQ(effectiveKivoruId(loaded, {.imagePath = QStringLiteral("ARASAAC/2.png")}), 10);
    EXPECT_EQ(effectiveKivoruId(loaded, {.kivoruId = 11}), 11);
    EXPECT_EQ(effectiveKivoruId(loaded, {}), std::nullopt);
}

} // namespace
} // namespace kivoru
