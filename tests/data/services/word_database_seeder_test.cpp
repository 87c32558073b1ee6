/*
 * Runs the word list seeder against an AppDatabase, with the JSON asset and the preferences held
 * in memory. Seeding depends on the version stored under words_db_version: an absent or lower one
 * replaces the rows of word_entries and stores 12, while 12 or higher leaves table and version
 * alone. The fixture supplies the two-word asset and helpers that plant old rows and read the
 * table back. Failing runs must leave rows and version as they were, so that a later start can try
 * again.
 */
#include "data/services/word_database_seeder.h"

#include "data/database/database_test_helpers.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kivoru {
namespace {

using test::await;
using test::resultOf;
using test::runTask;

// The second element has null identifiers and no tags, categories, plural or meaning, so one list
// covers both filled and absent columns.
const QByteArray twoWords = QByteArrayLiteral(R"([
  {"word_hebrew": "כלב", "word_category": "noun", "kivoru_id": 5, "arasaac_id": 2, "image_path": "assets/images/kivoru/5.png",
   "tags": ["x", "y"], "categories": ["z"], "plural": "", "meaning": "m"},
  {"word_hebrew": "לאכול", "word_category": "verb", "kivoru_id": null, "arasaac_id": null, "image_path": null}
])");

// Members are destroyed in reverse order, so the database goes before the data directory. The
// preferences must be declared before scopedPreferences, whose initializer uses them. The seeder
// receives only the database and the bundle, and the tests watch the stored version through the
// preferences member.
class WordDatabaseSeederTest : public ::testing::Test {
protected:
    // Also called by hand in the failure test, to put back an asset that a case has replaced or
    // removed.
    void SetUp() override { bundle->set(QString::fromLatin1(AssetWordDatabaseSeeder::assetKey), twoWords); }

    AssetWordDatabaseSeeder seeder() { return AssetWordDatabaseSeeder(database, bundle); }

    // Both timestamps are 1 and a deleted row is stamped 2. The word is the same for every planted
    // row, so the id is what tells two of them apart.
    void insertOldWord(const QString &id, bool deleted = false)
    {
        await(database->execute(QStringLiteral("INSERT INTO word_entries (id, word_hebrew, category, created_at, "
                                               "updated_at, deleted_at) VALUES (?, 'ישן', 'noun', 1, 1, ?)"),
                                {id, deleted ? sqlite::Value{std::int64_t{2}} : sqlite::Value{sqlite::Null{}}}));
    }
    // There is no filter on deleted_at, so rows stamped as deleted are returned too. Ordering by
    // rowid gives the order of insertion.
    QStringList words()
    {
        const sqlite::ResultSet rows =
            await(database->select(QStringLiteral("SELECT word_hebrew FROM word_entries ORDER BY rowid")));
        QStringList out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            out << rows.row(i).columnText(0);
        return out;
    }

    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    test::ScopedPreferences scopedPreferences{preferences};
    std::shared_ptr<test::InMemoryAssetBundle> bundle = std::make_shared<test::InMemoryAssetBundle>();
    std::shared_ptr<AppDatabase> database = std::make_shared<AppDatabase>();
};

TEST_F(WordDatabaseSeederTest, AFirstStartSeedsTheListWithItsColumnsAndStoresTheVersion)
{
    auto words = seeder();
    EXPECT_TRUE(resultOf(words.isEmpty()));
    runTask(words.seedIfEmpty());
    EXPECT_FALSE(resultOf(words.isEmpty()));
    EXPECT_EQ(preferences->getString(QStringLiteral("words_db_version")), QStringLiteral("12"));

    const sqlite::ResultSet rows = await(database->select(QStringLiteral(
        "SELECT id, word_hebrew, category, kivoru_id, arasaac_id, image_path, tags, word_english, created_at, "
        "updated_at, deleted_at FROM word_entries ORDER BY rowid")));
    ASSERT_EQ(rows.size(), 2u);
    const auto dog = rows.row(0);
    EXPECT_EQ(dog.columnText(1), QStringLiteral("כלב"));
    EXPECT_EQ(dog.columnText(2), QStringLiteral("noun"));
    EXPECT_EQ(dog.columnInt64(3), 5);
    EXPECT_EQ(dog.columnInt64(4), 2);
    EXPECT_EQ(dog.columnText(5), QStringLiteral("assets/images/kivoru/5.png"));
    // Tags x and y come first, then category z, then the meaning m.
    EXPECT_EQ(dog.columnText(6), QStringLiteral("x,y,z,m")) << "an empty plural is left out";
    EXPECT_TRUE(dog.isNull(7));
    // Creation and update time of a seeded row are the same value.
    EXPECT_EQ(dog.columnInt64(8), dog.columnInt64(9));
    EXPECT_TRUE(dog.isNull(10));
    const auto eat = rows.row(1);
    EXPECT_TRUE(eat.isNull(3));
    EXPECT_TRUE(eat.isNull(4));
    EXPECT_EQ(eat.columnText(5), QString());
    EXPECT_EQ(eat.columnText(6), QString());
    EXPECT_NE(dog.columnText(0), eat.columnText(0));
    EXPECT_EQ(QUuid::fromString(dog.columnText(0)).version(), QUuid::Random);
}

TEST_F(WordDatabaseSeederTest, TheStoredVersionDecidesWhetherAFilledTableIsSeededAgain)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QStringList expected;
        QString versionAfter;
    };
    const QStringList reseeded{QStringLiteral("כלב"), QStringLiteral("לאכול")};
    // Two equal words are expected because the deleted-stamped row counts as well: a current
    // version must leave it in place.
    const QStringList kept{QStringLiteral("ישן"), QStringLiteral("ישן")};
    const std::vector<Case> cases{
        {"no version", std::nullopt, reseeded, QStringLiteral("12")},
        {"the version of the previous word list", QStringLiteral("11"), reseeded, QStringLiteral("12")},
        {"current version, some rows deleted-stamped", QStringLiteral("12"), kept, QStringLiteral("12")},
        {"newer version", QStringLiteral("13"), kept, QStringLiteral("13")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(database->execute(QStringLiteral("DELETE FROM word_entries")));
        insertOldWord(QStringLiteral("old1"));
        insertOldWord(QStringLiteral("old2"), true);
        // The case without a version needs the key to be absent, not left over from an earlier
        // run.
        preferences->values.clear();
        if (c.stored)
            preferences->setString(QStringLiteral("words_db_version"), *c.stored);
        auto words = seeder();
        runTask(words.seedIfEmpty());
        // The local seeder hides the fixture's words(), hence this->. In the reseeded cases the
        // old word is gone, so seeding replaces the rows and does not append to them.
        EXPECT_EQ(this->words(), c.expected);
        EXPECT_EQ(preferences->getString(QStringLiteral("words_db_version")), c.versionAfter);
    }
}

TEST_F(WordDatabaseSeederTest, AFailedSeedingKeepsTheOldTableAndTheStoredVersion)
{
    struct Case {
        const char *name;
        std::function<void()> breakIt;
    };
    const std::vector<Case> cases{
        {"a row that the store refuses",
         [this] {
             // The refused word is the second of the list, so the failure comes part way through.
             // The old row can survive only if the removal of old rows and the inserts before the
             // failure do not take effect.
             await(database->execute(QStringLiteral(
                 "CREATE TRIGGER refuse_eat BEFORE INSERT ON word_entries WHEN NEW.word_hebrew = 'לאכול' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
         }},
        {"a malformed element",
         [this] {
             // The identifier is the text "5" where a number or null is required.
             bundle->set(QString::fromLatin1(AssetWordDatabaseSeeder::assetKey),
                         QByteArrayLiteral(R"([{"word_hebrew": "כלב", "word_category": "noun", "kivoru_id": "5"}])"));
         }},
        {"a missing list", [this] { bundle->remove(QString::fromLatin1(AssetWordDatabaseSeeder::assetKey)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A trigger stays in the database until it is dropped, so the one from the first case
        // would otherwise still refuse inserts in the later ones.
        await(database->execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_eat")));
        await(database->execute(QStringLiteral("DELETE FROM word_entries")));
        insertOldWord(QStringLiteral("old1"));
        // 6 is below 12, so seeding is attempted. With 12 stored the seeder would keep the table
        // and nothing would throw.
        preferences->setString(QStringLiteral("words_db_version"), QStringLiteral("6"));
        // Must come after SetUp() and the DROP TRIGGER, which would undo the fault.
        c.breakIt();

        auto words = seeder();
        EXPECT_THROW(runTask(words.seedIfEmpty()), std::exception);
        EXPECT_EQ(this->words(), QStringList{QStringLiteral("ישן")});
        EXPECT_EQ(preferences->getString(QStringLiteral("words_db_version")), QStringLiteral("6"));
    }

    // Once the fault is gone, the next start seeds.
    await(database->execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_eat")));
    SetUp();
    auto words = seeder();
    // The version is still 6 after the failures, and that is what makes this run seed again.
    runTask(words.seedIfEmpty());
    EXPECT_EQ(this->words(), (QStringList{QStringLiteral("כלב"), QStringLiteral("לאכול")}));
    EXPECT_EQ(preferences->getString(QStringLiteral("words_db_version")), QStringLiteral("12"));
}

} // namespace
} // namespace kivoru
