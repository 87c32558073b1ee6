#include "data/database/app_database.h"

#include "data/database/database_test_helpers.h"
#include "support/legacy_store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace kivoru {
namespace {

using test::await;
using test::failureOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Prepare = std::function<void(const sqlite::Connection &)>;

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DebugLogService::shared().clear();
    }

    QString newPath() { return m_dir.filePath(QStringLiteral("store-%1.sqlite").arg(++m_files)); }

    // A store of `version` with the sample rows, whatever `prepare` adds, then opened (and so
    // upgraded) by the program.
    std::unique_ptr<AppDatabase> upgraded(int version, const Prepare &prepare = {})
    {
        m_path = newPath();
        test::buildLegacyStore(m_path, version);
        if (prepare)
            prepare(sqlite::Connection::open(m_path));
        auto db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(m_path));
        await(db->select(QStringLiteral("SELECT 1")));
        return db;
    }

    static sqlite::ResultSet rows(AppDatabase &db, const QString &sql) { return await(db.select(sql)); }

    QTemporaryDir m_dir;
    QString m_path;
    int m_files = 0;
};

// ---- Every version ----

class UpgradeFromEveryVersion : public MigrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeFromEveryVersion, GivesTheCurrentColumnsAndKeepsTheRows)
{
    const int version = GetParam();
    QHash<QString, QStringList> fresh;
    {
        const QString freshPath = newPath();
        AppDatabase db(DatabaseConnection::atPath(freshPath));
        await(db.select(QStringLiteral("SELECT 1")));
        db.close();
        const sqlite::Connection raw = sqlite::Connection::open(freshPath);
        for (const char *table : {"boards", "tiles", "undo_entries", "user_settings", "word_entries"})
            fresh.insert(QLatin1String(table), test::columnFacts(raw, QLatin1String(table)));
    }
    // Only upgraded files have the column of step 14 that no record uses.
    fresh[QStringLiteral("boards")] << QStringLiteral("show_core_pack INTEGER notnull=1 default=1 pk=0");
    DebugLogService::shared().clear();

    auto db = upgraded(version);
    EXPECT_THAT(test::databaseLogLines(), ElementsAre(QStringLiteral("info [DB] onUpgrade from=%1 to=43").arg(version),
                                                      QStringLiteral("info [DB] onUpgrade complete to=43")));

    // Rows are read by name through the records, so every column they need must be there.
    const Board board = db->boards().map(rows(*db, QStringLiteral("SELECT * FROM boards")).row(0));
    EXPECT_EQ(board.id, "board-1");
    EXPECT_EQ(board.name, "Home");
    EXPECT_EQ(board.syncMode, "synced");
    EXPECT_EQ(board.createdAt.secondsSinceEpoch(), 1700000000);
    const Tile tile = db->tiles().map(rows(*db, QStringLiteral("SELECT * FROM tiles")).row(0));
    EXPECT_EQ(tile.wordHebrew, "אבא");
    EXPECT_EQ(tile.gridColumn, 2);
    EXPECT_EQ(tile.source, "unknown");
    EXPECT_FALSE(tile.deletedAt.has_value());
    const UserSettingsTableData settings =
        db->userSettingsTable().map(rows(*db, QStringLiteral("SELECT * FROM user_settings")).row(0));
    EXPECT_EQ(settings.tileStyle, "kivoru");
    // Steps 33 and 38 fill these only in rows that existed before them.
    EXPECT_EQ(settings.appLanguage, version < 33 ? std::optional<QString>(QStringLiteral("he")) : std::nullopt);
    EXPECT_EQ(settings.activeImagePackId,
              version < 38 ? std::optional<QString>(QStringLiteral("arasaac")) : std::nullopt);
    const WordEntry word = db->wordEntries().map(rows(*db, QStringLiteral("SELECT * FROM word_entries")).row(0));
    EXPECT_EQ(word.wordHebrew, "שלום");
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT COUNT(*) FROM undo_entries")).row(0).columnInt64(0),
              version >= 7 ? 1 : 0);
    db->close();

    const sqlite::Connection raw = sqlite::Connection::open(m_path);
    EXPECT_EQ(test::userVersionOf(raw), 43);
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList expected = it.value();
        QStringList actual = test::columnFacts(raw, it.key());
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
    sqlite::Statement check = raw.prepare(QStringLiteral("PRAGMA integrity_check"));
    check.step();
    EXPECT_EQ(check.columnText(0), "ok");
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeFromEveryVersion,
                         ::testing::Range(test::oldestSchemaVersion, test::newestLegacySchemaVersion + 1));

// ---- Data repairs ----

TEST_F(MigrationTest, Step8RetiresCategoryAndChildTilesAndResetsActions)
{
    for (const int version : {1, 7}) {
        SCOPED_TRACE(version);
        const std::int64_t before = QDateTime::currentSecsSinceEpoch();
        auto db = upgraded(version, [&](const sqlite::Connection &c) {
            const QString insert = QStringLiteral(
                "INSERT INTO tiles (id, board_id, word_hebrew, word_category, is_category, parent_tile_id, "
                "tile_action, navigation_board_id, is_anchored, is_core_pack, grid_column, grid_row, sort_order, "
                "deleted_at, created_at, updated_at) VALUES (?, 'board-1', ?, 'people', ?, ?, ?, ?, ?, ?, 3, 4, 5, ?, "
                "1600000000, 1600000001)");
            c.execute(insert, {QStringLiteral("category"), QStringLiteral("אנשים"), std::int64_t{1}, sqlite::Null{},
                               QStringLiteral("openCategory"), sqlite::Null{}, std::int64_t{0}, std::int64_t{0},
                               sqlite::Null{}});
            c.execute(insert,
                      {QStringLiteral("child"), QStringLiteral("אמא"), std::int64_t{0}, QStringLiteral("category"),
                       QStringLiteral("addWord"), sqlite::Null{}, std::int64_t{0}, std::int64_t{0}, sqlite::Null{}});
            c.execute(insert, {QStringLiteral("navigator"), QStringLiteral("עוד"), std::int64_t{0}, sqlite::Null{},
                               QStringLiteral("navigate"), QStringLiteral("board-2"), std::int64_t{1}, std::int64_t{1},
                               sqlite::Null{}});
            c.execute(insert, {QStringLiteral("gone"), QStringLiteral("ישן"), std::int64_t{0}, sqlite::Null{},
                               QStringLiteral("addWord"), sqlite::Null{}, std::int64_t{0}, std::int64_t{0},
                               std::int64_t{1650000000}});
        });
        const std::int64_t after = QDateTime::currentSecsSinceEpoch();

        QHash<QString, Tile> tiles;
        const auto result = rows(*db, QStringLiteral("SELECT * FROM tiles"));
        for (std::size_t i = 0; i < result.size(); ++i) {
            const Tile tile = db->tiles().map(result.row(i));
            tiles.insert(tile.id, tile);
        }
        ASSERT_EQ(tiles.size(), 5);
        for (const char *retired : {"category", "child"}) {
            SCOPED_TRACE(retired);
            const Tile &tile = tiles[QLatin1String(retired)];
            ASSERT_TRUE(tile.deletedAt.has_value());
            EXPECT_GE(tile.deletedAt->secondsSinceEpoch(), before - 1);
            EXPECT_LE(tile.deletedAt->secondsSinceEpoch(), after + 1);
        }
        const Tile &navigator = tiles[QStringLiteral("navigator")];
        EXPECT_FALSE(navigator.deletedAt.has_value());
        EXPECT_EQ(navigator.tileAction, "addWord");
        EXPECT_FALSE(navigator.navigationBoardId.has_value());
        EXPECT_FALSE(navigator.isAnchored);
        EXPECT_FALSE(navigator.isCorePack);
        EXPECT_EQ(navigator.wordHebrew, "עוד");
        EXPECT_EQ(navigator.gridColumn, 3);
        EXPECT_EQ(navigator.gridRow, 4);
        EXPECT_EQ(navigator.sortOrder, 5);
        EXPECT_EQ(navigator.createdAt.secondsSinceEpoch(), 1600000000);
        EXPECT_EQ(navigator.updatedAt.secondsSinceEpoch(), 1600000001);
        EXPECT_EQ(tiles[QStringLiteral("gone")].deletedAt->secondsSinceEpoch(), 1650000000);

        const auto stamps = rows(*db, QStringLiteral("SELECT DISTINCT typeof(deleted_at) FROM tiles "
                                                     "WHERE deleted_at IS NOT NULL"));
        ASSERT_EQ(stamps.size(), 1u);
        EXPECT_EQ(stamps.row(0).columnText(0), "integer");
        db->close();
        const QStringList columns = test::columnNamesOf(sqlite::Connection::open(m_path), QStringLiteral("tiles"));
        EXPECT_FALSE(columns.contains(QStringLiteral("is_category")));
        EXPECT_FALSE(columns.contains(QStringLiteral("parent_tile_id")));
    }
}

struct PictureRow {
    const char *id;
    const char *word;
    const char *source;
    std::int64_t arasaacId;
    const char *path;
    bool deleted;
};

void insertPictureRows(const sqlite::Connection &c, std::span<const PictureRow> tiles)
{
    for (const PictureRow &t : tiles) {
        c.execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, image_source, "
                                 "arasaac_id, image_path, deleted_at, created_at, updated_at) "
                                 "VALUES (?, 'board-1', ?, 'verbs', ?, ?, ?, ?, 1, 1)"),
                  {QString::fromLatin1(t.id), QString::fromUtf8(t.word), QString::fromLatin1(t.source), t.arasaacId,
                   QString::fromLatin1(t.path), t.deleted ? sqlite::Value(std::int64_t{1690000000}) : sqlite::Null{}});
    }
}

// id -> "arasaac_id path source"
QHash<QString, QString> pictures(AppDatabase &db)
{
    QHash<QString, QString> out;
    const auto result = await(db.select(QStringLiteral("SELECT id, arasaac_id, image_path, image_source FROM tiles")));
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto row = result.row(i);
        out.insert(row.columnText(0),
                   row.columnText(1) + QLatin1Char(' ') + row.columnText(2) + QLatin1Char(' ') + row.columnText(3));
    }
    return out;
}

TEST_F(MigrationTest, Step15RemapsReplacedPictogramsOfArasaacTiles)
{
    const PictureRow tiles[] = {
        {"r5441", "x", "arasaac", 5441, "old.png", false},   {"r21917", "x", "arasaac", 21917, "old.png", false},
        {"r31141", "x", "arasaac", 31141, "old.png", false}, {"r32816", "x", "arasaac", 32816, "old.png", false},
        {"r36518", "x", "arasaac", 36518, "old.png", false}, {"r5896", "x", "arasaac", 5896, "old.png", false},
        {"r34467", "x", "arasaac", 34467, "old.png", false}, {"deleted", "x", "arasaac", 21917, "old.png", true},
        {"custom", "x", "custom", 21917, "mine.png", false}, {"other", "x", "arasaac", 1234, "old.png", false},
    };
    auto db = upgraded(14, [&](const sqlite::Connection &c) { insertPictureRows(c, tiles); });
    const auto after = pictures(*db);
    const QString to90003 = QStringLiteral("90003 assets/images/arasaac/90003.png arasaac");
    const QString to6028 = QStringLiteral("6028 assets/images/arasaac/6028.png arasaac");
    for (const char *id : {"r5441", "r21917", "r31141", "r32816", "r36518", "deleted"})
        EXPECT_EQ(after.value(QLatin1String(id)), to90003) << id;
    EXPECT_EQ(after.value(QStringLiteral("r5896")), to6028);
    EXPECT_EQ(after.value(QStringLiteral("r34467")), to6028);
    EXPECT_EQ(after.value(QStringLiteral("custom")), "21917 mine.png custom");
    EXPECT_EQ(after.value(QStringLiteral("other")), "1234 old.png arasaac");

    // A file that already went through the step keeps its pictures.
    auto later = upgraded(15, [&](const sqlite::Connection &c) { insertPictureRows(c, tiles); });
    EXPECT_EQ(pictures(*later).value(QStringLiteral("r21917")), "21917 old.png arasaac");
}

TEST_F(MigrationTest, Step17GivesHebrewVerbsTheirPictures)
{
    const PictureRow tiles[] = {
        {"walks", "הולכת", "arasaac", 1, "old.png", false},
        {"blank", "הולכת ", "arasaac", 1, "old.png", false},
        {"marked", "הוֹלֶכֶת", "arasaac", 1, "old.png", false},
        {"custom", "הולכת", "custom", 1, "old.png", false},
        {"already", "הולכת", "arasaac", 999, "assets/images/arasaac/2432.png", false},
        {"sees", "רואה", "arasaac", 1, "old.png", true},
        {"looks", "מסתכלת", "arasaac", 1, "old.png", false},
        {"stops", "מפסיקה", "arasaac", 1, "old.png", false},
        {"okay", "בסדר", "arasaac", 1, "old.png", false},
    };
    auto db = upgraded(16, [&](const sqlite::Connection &c) { insertPictureRows(c, tiles); });
    const auto after = pictures(*db);
    EXPECT_EQ(after.value(QStringLiteral("walks")), "2432 assets/images/arasaac/2432.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("blank")), "1 old.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("marked")), "1 old.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("custom")), "1 old.png custom");
    EXPECT_EQ(after.value(QStringLiteral("already")), "999 assets/images/arasaac/2432.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("sees")), "2474 assets/images/arasaac/2474.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("looks")), "2474 assets/images/arasaac/2474.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("stops")), "7195 assets/images/arasaac/7195.png arasaac");
    EXPECT_EQ(after.value(QStringLiteral("okay")), "4581 assets/images/arasaac/4581.png arasaac");

    auto later = upgraded(17, [&](const sqlite::Connection &c) { insertPictureRows(c, tiles); });
    EXPECT_EQ(pictures(*later).value(QStringLiteral("walks")), "1 old.png arasaac");
}

TEST_F(MigrationTest, Step23TurnsTextDeletionStampsIntoSeconds)
{
    auto addStamps = [](const sqlite::Connection &c) {
        const QString insert =
            QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, "
                           "deleted_at, created_at, updated_at) VALUES (?, 'board-1', 'w', 'c', ?, 1, 1)");
        c.execute(insert, {QStringLiteral("text"), QStringLiteral("2024-05-01 10:00:00")});
        c.execute(insert, {QStringLiteral("number"), std::int64_t{1700000000}});
    };
    auto db = upgraded(22, addStamps);
    auto stamps = [&](AppDatabase &database) {
        QHash<QString, QString> out;
        const auto result = rows(database, QStringLiteral("SELECT id, typeof(deleted_at), deleted_at FROM tiles"));
        for (std::size_t i = 0; i < result.size(); ++i)
            out.insert(result.row(i).columnText(0),
                       result.row(i).columnText(1) + QLatin1Char(' ') + result.row(i).columnText(2));
        return out;
    };
    const auto after = stamps(*db);
    EXPECT_EQ(after.value(QStringLiteral("text")), "integer 1714557600");
    EXPECT_EQ(after.value(QStringLiteral("number")), "integer 1700000000");
    EXPECT_EQ(after.value(QStringLiteral("tile-1")), "null ");

    auto later = upgraded(23, addStamps);
    EXPECT_EQ(stamps(*later).value(QStringLiteral("text")), "text 2024-05-01 10:00:00");
}

TEST_F(MigrationTest, Step16ShowsTheCorePackOnEveryBoard)
{
    auto db = upgraded(
        15, [](const sqlite::Connection &c) { c.execute(QStringLiteral("UPDATE boards SET show_core_pack = 0")); });
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT show_core_pack FROM boards")).row(0).columnInt64(0), 1);
}

TEST_F(MigrationTest, Step33GivesExistingSettingsTheHebrewInterface)
{
    auto db = upgraded(32);
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT app_language FROM user_settings")).row(0).columnText(0), "he");

    auto later = upgraded(33, [](const sqlite::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO user_settings (id, app_language, created_at, updated_at) "
                                 "VALUES ('s2', 'en', 2, 2)"));
    });
    // settings-1 was made at version 33 without a language.
    const auto result = rows(*later, QStringLiteral("SELECT app_language FROM user_settings ORDER BY id = 's2'"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(result.row(0).isNull(0));
    EXPECT_EQ(result.row(1).columnText(0), "en");
}

TEST_F(MigrationTest, Step38ChoosesThePicturePackFromThePictogramSet)
{
    auto settingsRows = [](const sqlite::Connection &c) {
        c.execute(QStringLiteral("DELETE FROM user_settings"));
        for (const char *set : {"arasaac", "kivoru", "sclera"}) {
            c.execute(QStringLiteral("INSERT INTO user_settings (id, pictogram_set, created_at, updated_at) "
                                     "VALUES (?, ?, 1, 1)"),
                      {QLatin1String(set), QLatin1String(set)});
        }
    };
    auto packs = [](AppDatabase &db) {
        QHash<QString, QString> out;
        const auto result = rows(db, QStringLiteral("SELECT id, active_image_pack_id FROM user_settings"));
        for (std::size_t i = 0; i < result.size(); ++i)
            out.insert(result.row(i).columnText(0),
                       result.row(i).isNull(1) ? QStringLiteral("<null>") : result.row(i).columnText(1));
        return out;
    };

    auto db = upgraded(37, settingsRows);
    EXPECT_EQ(packs(*db),
              (QHash<QString, QString>{{"arasaac", "arasaac"}, {"kivoru", "kivoru"}, {"sclera", "kivoru"}}));

    // A column that is already there is kept, with its values.
    auto handAdded = upgraded(37, [&](const sqlite::Connection &c) {
        settingsRows(c);
        c.executeScript(QStringLiteral("ALTER TABLE user_settings ADD COLUMN active_image_pack_id TEXT"));
        c.execute(QStringLiteral("UPDATE user_settings SET active_image_pack_id = 'mine' WHERE id = 'sclera'"));
    });
    EXPECT_EQ(packs(*handAdded),
              (QHash<QString, QString>{{"arasaac", "arasaac"}, {"kivoru", "kivoru"}, {"sclera", "mine"}}));

    auto later = upgraded(38, settingsRows);
    EXPECT_EQ(packs(*later),
              (QHash<QString, QString>{{"arasaac", "<null>"}, {"kivoru", "<null>"}, {"sclera", "<null>"}}));
}

// ---- Columns added only when missing ----

TEST_F(MigrationTest, ColumnsAddedWhenMissingAreLeftAloneWhenPresent)
{
    struct Case {
        int step;
        const char *table;
        const char *column;
    };
    const Case cases[] = {
        {14, "boards", "core_pack_columns"},
        {14, "boards", "show_core_pack"},
        {35, "user_settings", "default_board_id"},
        {36, "boards", "server_revision_us"},
        {37, "tiles", "kivoru_id"},
        {37, "word_entries", "kivoru_id"},
        {38, "user_settings", "image_pack_consents_json"},
        {39, "tiles", "concept_id"},
        {39, "tiles", "image_pinned"},
        {39, "user_settings", "preferred_image_style"},
        {40, "user_settings", "tile_spacing_scale"},
        {41, "boards", "is_folder"},
        {41, "boards", "card_border_color"},
        {42, "tiles", "action_target"},
        {42, "boards", "sync_mode"},
        {42, "user_settings", "local_only_device"},
        {42, "user_settings", "tile_style"},
        {43, "user_settings", "accessible_images"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        DebugLogService::shared().clear();
        const QString table = QLatin1String(c.table);
        const QString column = QLatin1String(c.column);
        // Added by hand, as an older program might have, with a default the step would not give.
        auto db = upgraded(c.step - 1, [&](const sqlite::Connection &raw) {
            raw.executeScript(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 7").arg(table, column));
        });
        EXPECT_EQ(db->state(), DatabaseState::open);
        db->close();
        const sqlite::Connection raw = sqlite::Connection::open(m_path);
        EXPECT_EQ(test::columnNamesOf(raw, table).count(column), 1);
        EXPECT_THAT(test::columnFacts(raw, table),
                    ::testing::Contains(QStringLiteral("%1 INTEGER notnull=1 default=7 pk=0").arg(column)));
        EXPECT_EQ(test::userVersionOf(raw), 43);
        EXPECT_EQ(test::databaseLogLines().last(), "info [DB] onUpgrade complete to=43");
    }
}

// ---- A failing upgrade ----

TEST_F(MigrationTest, AFailingStepLeavesTheFileExactlyAsItWas)
{
    const QString file = newPath();
    test::buildLegacyStore(file, 2);
    {
        // Step 9 adds this column and fails when it exists.
        const sqlite::Connection raw = sqlite::Connection::open(file);
        raw.executeScript(QStringLiteral("ALTER TABLE boards ADD COLUMN default_text_scale REAL"));
    }
    const QByteArray before = test::fileBytes(file);

    AppDatabase db(DatabaseConnection::atPath(file));
    const std::exception_ptr failure = failureOf(db.select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), sqlite::Error);
    EXPECT_THAT(test::messageOf(failure).toStdString(), HasSubstr("duplicate column name: default_text_scale"));
    EXPECT_EQ(db.state(), DatabaseState::failed);
    EXPECT_EQ(test::fileBytes(file), before);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));

    const auto entries = DebugLogService::shared().entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.front().level, "error");
    EXPECT_THAT(entries.front().message.toStdString(), ::testing::StartsWith("[DB] onUpgrade failed (from=2 to=43)"));
    EXPECT_THAT(entries.front().message.toStdString(), HasSubstr("duplicate column name"));
    EXPECT_EQ(test::databaseLogLines().size(), 2);

    // Later work fails with the same error and nothing is tried again.
    const std::exception_ptr again = failureOf(db.select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(again);
    EXPECT_EQ(test::messageOf(again), test::messageOf(failure));
    EXPECT_EQ(test::databaseLogLines().size(), 2);
    db.close();
    EXPECT_EQ(test::fileBytes(file), before);

    // Put right, the same file upgrades from version 2.
    {
        const sqlite::Connection raw = sqlite::Connection::open(file);
        EXPECT_EQ(test::userVersionOf(raw), 2);
        raw.executeScript(QStringLiteral("ALTER TABLE boards DROP COLUMN default_text_scale"));
    }
    DebugLogService::shared().clear();
    AppDatabase repaired(DatabaseConnection::atPath(file));
    EXPECT_EQ(await(repaired.select(QStringLiteral("SELECT COUNT(*) FROM boards"))).row(0).columnInt64(0), 1);
    EXPECT_THAT(test::databaseLogLines(),
                ElementsAre("info [DB] onUpgrade from=2 to=43", "info [DB] onUpgrade complete to=43"));
}

} // namespace
} // namespace kivoru
