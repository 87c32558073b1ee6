/*
 * Checks how KivoruPictogramSet turns a JSON array of numbers into the set of own ids that ship
 * with the app. Loading the set also loads the id map it was given, and the first good result is
 * kept while a failed one is not. The last test reads both files from a real folder and follows a
 * tile from its stored ids through canonicalKivoruId to the picture path that is shown.
 */
#include "data/services/kivoru_pictogram_set.h"

#include "data/services/catalog_image_aliases.h"
#include "data/services/id_map_asset_key.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::InMemoryAssetBundle;
using test::kMapKey;
using test::resultOf;

const QString kSetKey = QStringLiteral("assets/data/kivoru_pictograms.json");

TEST(KivoruPictogramSetTest, TruncatesNumbersCollapsesRepeatsAndLoadsTheIdMapFirst)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(kSetKey, "[3, 3.9, 7, 7, -2.5, 1e3]");
    bundle->set(kMapKey, R"({"1": 3})");
    KivoruIdMap map(bundle);
    KivoruPictogramSet set(bundle, map);

    // Fractions are cut towards zero, so 3.9 falls together with 3, and -2.5 gives -2 where
    // rounding down would give -3.
    EXPECT_EQ(resultOf(set.load()), (QSet<int>{3, 7, -2, 1000}));
    EXPECT_TRUE(map.isLoaded());
}

TEST(KivoruPictogramSetTest, KeepsTheFirstGoodLoad)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(kSetKey, "[1]");
    KivoruIdMap map(bundle);
    KivoruPictogramSet set(bundle, map);
    ASSERT_EQ(resultOf(set.load()), QSet<int>{1});

    bundle->set(kSetKey, "[2]");
    EXPECT_EQ(resultOf(set.load()), QSet<int>{1});
}

TEST(KivoruPictogramSetTest, AFailedLoadGivesAnEmptySetThatIsNotKept)
{
    // One bad element spoils the whole list: "[1, null]" gives an empty set, not {1}. The id map
    // differs here, as it skips bad entries. 1e20 is a number but does not fit an int.
    const std::vector<QByteArray> badFiles = {"", "{\"ids\": [1]}", "[1, \"2\"]", "[1, null]", "[1e20]", "[1,"};
    for (const auto &bad : badFiles) {
        auto bundle = std::make_shared<InMemoryAssetBundle>();
        bundle->set(kSetKey, bad);
        KivoruIdMap map(bundle);
        KivoruPictogramSet set(bundle, map);
        EXPECT_TRUE(resultOf(set.load()).isEmpty()) << bad.toStdString();

        // The same set object is asked again, so an empty result that had been kept would show.
        bundle->set(kSetKey, "[4]");
        EXPECT_EQ(resultOf(set.load()), QSet<int>{4}) << bad.toStdString();
    }
}

TEST(KivoruPictogramSetTest, AnAssetsFolderDrivesAWordTilesPicture)
{
    QTemporaryDir assets;
    QDir(assets.path()).mkpath(QStringLiteral("data"));
    const auto write = [&](const char *name, const QByteArray &json) {
        // The file is flushed and closed when the lambda returns, before the bundle reads it.
        QFile file(assets.path() + QStringLiteral("/data/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    };
    write("kivoru_id_map.json", R"({"7": 23, "8": 40})");
    write("kivoru_pictograms.json", "[12847, 40]");
    // The folder itself stands for the leading "assets/" of a key, so "assets/data/..." is found
    // under its data folder.
    auto bundle = std::make_shared<FileSystemAssetBundle>(assets.path());
    KivoruIdMap map(bundle);
    KivoruPictogramSet set(bundle, map);
    const QSet<int> shipped = resultOf(set.load());

    // A tile of ARASAAC picture 7 whose stored own id is stale: the map gives 23, which does
    // not ship, so its shipped alias 12847 is shown.
    const QString legacyPath = QStringLiteral("assets/images/arasaac/7.png");
    const auto kivoruId = canonicalKivoruId(map, 7, 999, legacyPath);
    // Has to be fatal, because the optional is dereferenced next.
    ASSERT_EQ(kivoruId, 23);
    EXPECT_EQ(resolveBundledImagePath(7, *kivoruId, shipped, false, legacyPath),
              QStringLiteral("assets/images/kivoru/12847.png"));
    // 8 maps to 40, which ships under its own number, so no alias is needed.
    EXPECT_EQ(resolveBundledImagePath(8, *canonicalKivoruId(map, 8, std::nullopt, QString()), shipped, false,
                                      QStringLiteral("assets/images/arasaac/8.png")),
              QStringLiteral("assets/images/kivoru/40.png"));
}

} // namespace
} // namespace kivoru
