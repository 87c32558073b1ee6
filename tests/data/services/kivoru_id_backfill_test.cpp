/*
 * Runs the repair that gives tiles their own picture ids and checks the ids, the log and the
 * version stored afterwards. The fixture prepares a word list and one board; a test adds tiles,
 * runs the repair with an id map of its choice and reads the tiles back. A successful run stores
 * its version in the preferences, and that version keeps later runs from repeating the work. A run
 * without a map or with a failure stores none, so the repair is tried again.
 */
#include "data/services/kivoru_id_backfill.h"

#include "data/database/database_test_helpers.h"
#include "data/services/debug_log_service.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

using test::await;
using test::runTask;

// ARASAAC 100 -> own 10, 200 -> own 20, 300 -> own 30.
const QHash<int, int> idMap{{100, 10}, {200, 20}, {300, 30}};

// "חתול"/noun has one own id; "בית"/noun two; " תפוח " is trimmed in the index.
const QByteArray wordList = QByteArrayLiteral(R"([
  {"word_hebrew": "חתול", "word_category": "noun", "kivoru_id": 40},
  {"word_hebrew": "בית", "word_category": "noun", "kivoru_id": 41},
  {"word_hebrew": "בית", "word_category": "noun", "kivoru_id": 42},
  {"word_hebrew": " תפוח ", "word_category": "noun", "kivoru_id": 43},
  {"word_hebrew": "ללא", "word_category": "noun", "kivoru_id": null},
  {"word_hebrew": 5, "word_category": "noun", "kivoru_id": 44}
])");

struct TileRow {
    const char *id;
    QString word;
    std::optional<int> arasaacId;
    QString imagePath;
    std::optional<int> kivoruId;
    // The repair reads only tiles with this source, so a tile takes part unless a test says
    // otherwise.
    QString imageSource = QStringLiteral("arasaac");
};

// Binds a missing id as SQL NULL, which keeps "no id" distinct from the number 0.
sqlite::Value optionalValue(const std::optional<int> &value)
{
    return value ? sqlite::Value{std::int64_t{*value}} : sqlite::Value{sqlite::Null{}};
}

class KivoruIdBackfillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bundle->set(QStringLiteral("assets/data/words.json"), wordList);
        // The board is stamped 1 and the tiles 5, so a test can tell whether the repair touched
        // either stamp.
        await(database->execute(
            QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'לוח', 1, 1)")));
    }

    void addTile(const TileRow &tile)
    {
        await(database->execute(
            QStringLiteral(
                "INSERT INTO tiles (id, board_id, word_hebrew, word_category, image_source, image_path, "
                "arasaac_id, kivoru_id, created_at, updated_at) VALUES (?, 'b1', ?, 'noun', ?, ?, ?, ?, 5, 5)"),
            {QString::fromLatin1(tile.id), tile.word, tile.imageSource, tile.imagePath, optionalValue(tile.arasaacId),
             optionalValue(tile.kivoruId)}));
    }
    // The tile must exist, because the first row is read without checking that there is one. A
    // NULL id comes back as nullopt.
    std::optional<int> kivoruIdOf(const char *id)
    {
        const sqlite::ResultSet rows = await(
            database->select(QStringLiteral("SELECT kivoru_id FROM tiles WHERE id = ?"), {QString::fromLatin1(id)}));
        return rows.row(0).isNull(0) ? std::nullopt : std::optional<int>(int(rows.row(0).columnInt64(0)));
    }
    void repair(QHash<int, int> map)
    {
        // A new backfill is built for each run, so only the database, the preferences, the assets
        // and the log carry over between two runs.
        StoreKivoruIdBackfill backfill(
            database, [map]() -> QCoro::Task<QHash<int, int>> { co_return map; }, bundle, &log);
        runTask(backfill.run());
    }
    bool logged(const QString &message, const QString &level) const
    {
        for (const DebugLogEntry &entry : log.entries())
            if (entry.message == message && entry.level == level)
                return true;
        return false;
    }

    // Members are built from top to bottom and released in reverse: the data directory and the
    // preferences are in place before the database object exists and outlast the fixture's hold on
    // it.
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    test::ScopedPreferences scopedPreferences{preferences};
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<AppDatabase> database = std::make_shared<AppDatabase>();
    DebugLogService log;
};

TEST_F(KivoruIdBackfillTest, EachTileGetsTheIdOfItsStrongestClueAndTheCountsAreLogged)
{
    struct Case {
        TileRow tile;
        std::optional<int> expected;
    };
    // The clues are tried in this order: the ARASAAC id through the map, the number in the legacy
    // path through the map, the stored id if it is one of the map's own ids, and last the word if
    // it has exactly one own id. Thus a stored 20 is kept, being a value of the map, while 77 is
    // not and gives way to 40.
    const std::vector<Case> cases{
        // The ARASAAC id wins over the stored id, the path and the word.
        {{"arasaac", QStringLiteral("חתול"), 100, QStringLiteral("assets/images/arasaac/200.png"), 11}, 10},
        // The legacy path wins over a stored id that the map knows.
        {{"path", QStringLiteral("חתול"), std::nullopt, QStringLiteral("assets/images/arasaac/200.png"), 30}, 20},
        // An ARASAAC id the map does not know falls through to the path.
        {{"unknownArasaac", QStringLiteral("x"), 999, QStringLiteral("assets/images/arasaac/300.png"), std::nullopt},
         30},
        // A known stored id is kept and counted neither way.
        {{"stored", QStringLiteral("חתול"), std::nullopt, QString(), 20}, 20},
        // An unknown stored id gives way to the word's one own id.
        {{"word", QStringLiteral("חתול"), std::nullopt, QString(), 77}, 40},
        {{"trimmedWord", QStringLiteral("  תפוח"), std::nullopt, QString(), std::nullopt}, 43},
        // A word with two own ids is unresolved and left alone.
        {{"ambiguous", QStringLiteral("בית"), std::nullopt, QString(), 77}, 77},
        {{"unknown", QStringLiteral("אין"), std::nullopt, QStringLiteral("assets/images/custom/1.png"), std::nullopt},
         std::nullopt},
        // Tiles with pictures from elsewhere are not read.
        {{"custom", QStringLiteral("חתול"), 100, QString(), 5, QStringLiteral("custom")}, 5},
    };
    for (const Case &c : cases)
        addTile(c.tile);
    // The deleted tile must still be repaired to 20, and it is among the eight scanned.
    await(database->execute(QStringLiteral("UPDATE tiles SET deleted_at = 9 WHERE id = 'path'")));

    repair(idMap);

    for (const Case &c : cases)
        EXPECT_EQ(kivoruIdOf(c.tile.id), c.expected) << c.tile.id;
    // Updated are "arasaac", "path", "unknownArasaac", "word" and "trimmedWord"; unresolved are
    // "ambiguous" and "unknown". "stored" is scanned but in neither count, and "custom" is not
    // scanned at all, which leaves 8 of the 9 tiles.
    EXPECT_TRUE(
        logged(QStringLiteral("[KivoruIdBackfill:v6] updated=5 unresolved=2 scanned=8"), QStringLiteral("info")));
    EXPECT_EQ(preferences->getString(QStringLiteral("kivoru_id_repair_version")), QStringLiteral("6"));

    const sqlite::ResultSet stamps = await(
        database->select(QStringLiteral("SELECT DISTINCT updated_at FROM tiles UNION SELECT updated_at FROM boards")));
    ASSERT_EQ(stamps.size(), 2u) << "tile and board stamps stay as they were";
    EXPECT_EQ(stamps.row(0).columnInt64(0), 1);
    EXPECT_EQ(stamps.row(1).columnInt64(0), 5);
}

TEST_F(KivoruIdBackfillTest, RunsOncePerVersion)
{
    // The map would turn 11 into 10, so the id shows whether the repair ran. A stored version 6
    // stops it, an older 5 does not.
    addTile({"t", QStringLiteral("חתול"), 100, QString(), 11});
    preferences->setString(QStringLiteral("kivoru_id_repair_version"), QStringLiteral("6"));
    repair(idMap);
    EXPECT_EQ(kivoruIdOf("t"), 11);

    preferences->setString(QStringLiteral("kivoru_id_repair_version"), QStringLiteral("5"));
    repair(idMap);
    EXPECT_EQ(kivoruIdOf("t"), 10);
}

TEST_F(KivoruIdBackfillTest, AnEmptyMapChangesNothingAndTheNextStartTriesAgain)
{
    addTile({"t", QStringLiteral("חתול"), 100, QString(), 11});
    // An empty map is taken as unavailable, not as a map that knows no ids. Storing the version
    // here would lock the tiles out of the later repair with the real map.
    repair({});
    EXPECT_EQ(kivoruIdOf("t"), 11);
    EXPECT_TRUE(logged(QStringLiteral("[KivoruIdBackfill:v6] id map unavailable"), QStringLiteral("warn")));
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("kivoru_id_repair_version")));

    repair(idMap);
    EXPECT_EQ(kivoruIdOf("t"), 10);
}

TEST_F(KivoruIdBackfillTest, AFailureUndoesEveryChangeAndStoresNoVersion)
{
    addTile({"t", QStringLiteral("חתול"), 100, QString(), 11});
    // Only the word list is broken. The tile could be resolved by its ARASAAC id alone, 100 to 10,
    // yet it must keep 11, because the run succeeds or fails as a whole.
    bundle->set(QStringLiteral("assets/data/words.json"), QByteArrayLiteral("{not json"));
    StoreKivoruIdBackfill backfill(
        database, []() -> QCoro::Task<QHash<int, int>> { co_return idMap; }, bundle, &log);
    EXPECT_THROW(runTask(backfill.run()), std::exception);
    EXPECT_EQ(kivoruIdOf("t"), 11);
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("kivoru_id_repair_version")));
}

} // namespace
} // namespace kivoru
