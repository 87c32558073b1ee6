/*
 * Checks the settings store end to end: reading, watching and updating the user's record, and
 * setting or clearing its default board. The fixture puts a real DAO and repository on the test
 * database and fixes the device language to Arabic, so default records are predictable. The
 * helpers run the repository's coroutines to their end, which lets a test write, read back and
 * count rows in plain sequence. A read on an empty table creates a row, so tests about an empty
 * store must count rows before they read.
 */
#include "data/repositories/settings_repository.h"

#include "core/uuid.h"
#include "data/database/board_store_fixture.h"
#include "data/models/user_settings_mapper.h"
#include "support/bounded_task.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace kivoru::test {
namespace {

// Runs the read to its end and hands the result out through a local. The lambda takes both
// references as parameters because parameters are kept in the coroutine frame, while captures
// would live in the closure object.
UserSettingsPtr readSettings(SettingsRepository &repository)
{
    UserSettingsPtr result;
    runTask([](SettingsRepository &repo, UserSettingsPtr &out) -> QCoro::Task<> {
        out = co_await repo.getSettings();
    }(repository, result));
    return result;
}

void writeSettings(SettingsRepository &repository, UserSettings settings)
{
    runTask(repository.updateSettings(std::move(settings)));
}

class SettingsRepositoryTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since the DAO is built on the database it provides.
        BoardStoreTest::SetUp();
        settingsDao = std::make_shared<UserSettingsDao>(*db);
        // The locale comes from a callback, so the default language is Arabic whatever machine
        // runs the tests.
        repository = std::make_unique<SettingsRepository>(settingsDao, [] { return QLocale(QStringLiteral("ar_EG")); });
    }
    void TearDown() override
    {
        // Taken down in reverse order: the repository shares the DAO, and the DAO was built on the
        // database that the base class tears down last.
        repository.reset();
        settingsDao.reset();
        BoardStoreTest::TearDown();
    }

    std::shared_ptr<UserSettingsDao> settingsDao;
    std::unique_ptr<SettingsRepository> repository;
};

TEST_F(SettingsRepositoryTest, FirstReadStoresTheDefaultRecordOnce)
{
    // Cut to the whole second because the time columns hold seconds. With a start at 100.7 s the
    // row may say 100, which would fail against 100.7 but passes against 100.
    const DateTime before = DateTime::fromSecondsSinceEpoch(DateTime::now().secondsSinceEpoch());
    const UserSettingsPtr first = readSettings(*repository);
    ASSERT_TRUE(first);
    // The id differs from run to run, so its form is checked and not its value.
    EXPECT_TRUE(isUuidV4(first->id));
    EXPECT_EQ(first->appLanguage, AppLanguage::ar);
    EXPECT_EQ(first->activeImagePackId, QStringLiteral("kivoru"));
    EXPECT_EQ(first->tileStyle, TileStyle::kivoru);
    EXPECT_EQ(first->defaultGridColumns, 4);
    EXPECT_DOUBLE_EQ(first->defaultTtsSpeed, 0.4);
    EXPECT_TRUE(first->imagePackConsents.empty());
    EXPECT_GE(first->createdAt.microsecondsSinceEpoch(), before.microsecondsSinceEpoch());
    // A record that has not been changed since its creation carries one and the same stamp in both
    // fields.
    EXPECT_EQ(first->createdAt, first->updatedAt);

    const UserSettingsPtr second = readSettings(*repository);
    // Another default record would have another id, so equal ids show that the second read took
    // the stored row.
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(second->createdAt, first->createdAt);
    EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 1u);
    // The built-in pack in both columns, although the legacy column defaults to "arasaac".
    EXPECT_EQ(column(QStringLiteral("user_settings"), QStringLiteral("pictogram_set")),
              std::vector<std::string>{"kivoru"});
    EXPECT_EQ(column(QStringLiteral("user_settings"), QStringLiteral("active_image_pack_id")),
              std::vector<std::string>{"kivoru"});
    // Empty maps are stored as NULL.
    const sqlite::ResultSet maps = await(db->select(
        QStringLiteral("SELECT image_pack_consents_json IS NULL, category_colors_json IS NULL FROM user_settings")));
    EXPECT_EQ(maps.row(0).columnInt64(0), 1);
    EXPECT_EQ(maps.row(0).columnInt64(1), 1);
}

TEST_F(SettingsRepositoryTest, RacingFirstReadsMakeOneRow)
{
    // Both reads find the table empty before either inserts; the second ensure must give the
    // row the first one stored.
    UserSettingsPtr a;
    UserSettingsPtr b;
    runTask([](SettingsRepository &repo, UserSettingsPtr &first, UserSettingsPtr &second) -> QCoro::Task<> {
        // A QCoro task starts running when it is called, so both reads are under way before the
        // first co_await. Awaiting the first call before making the second would remove the race.
        QCoro::Task<UserSettingsPtr> one = repo.getSettings();
        QCoro::Task<UserSettingsPtr> two = repo.getSettings();
        first = co_await std::move(one);
        second = co_await std::move(two);
    }(*repository, a, b));
    ASSERT_TRUE(a && b);
    // The two reads would hold different ids if the one that lost the race returned the record it
    // had generated itself.
    EXPECT_EQ(a->id, b->id);
    EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 1u);
}

TEST_F(SettingsRepositoryTest, EnsureKeepsAnExistingRow)
{
    const UserSettingsPtr stored = readSettings(*repository);
    // A default record gets an id of its own, so the row that comes back shows which of the two
    // records was kept.
    UserSettings other = repository->defaultSettings();
    other.userName = QStringLiteral("other");
    // Goes to the DAO directly to offer a second record while a row exists. The offered record is
    // dropped and the stored row is returned.
    const UserSettingsTableData row = await(settingsDao->ensureSettings(UserSettingsEntityMapper::toCompanion(other)));
    EXPECT_EQ(row.id, stored->id);
    EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 1u);
}

TEST(DeviceDefaultLanguage, FollowsTheLanguageOnly)
{
    // The country plays no part: ar_EG and ar_SA both give Arabic. Hebrew is also the fallback, so
    // fr_FR, ru_RU and the C locale end there, as does iw, the older language code for Hebrew.
    const struct {
        const char *locale;
        AppLanguage expected;
    } cases[] = {
        {"ar_EG", AppLanguage::ar}, {"ar_SA", AppLanguage::ar}, {"en_GB", AppLanguage::en}, {"en_US", AppLanguage::en},
        {"he_IL", AppLanguage::he}, {"iw", AppLanguage::he},    {"iw_IL", AppLanguage::he}, {"fr_FR", AppLanguage::he},
        {"ru_RU", AppLanguage::he}, {"C", AppLanguage::he},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviceDefaultLanguage(QLocale(QString::fromLatin1(c.locale))), c.expected) << c.locale;
}

TEST_F(SettingsRepositoryTest, StreamOnANewStoreCreatesTheRecordThenDeliversItAgain)
{
    Recorder<UserSettingsPtr> recorder(repository->watchSettings());
    // Two values are due before any update is made. The checks below show that the second is the
    // same stored record and not another default one.
    ASSERT_TRUE(recorder.waitForValues(2));
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(recorder.values[0]->id, recorder.values[1]->id);
    EXPECT_EQ(recorder.values[0]->createdAt, recorder.values[1]->createdAt);
    EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 1u);

    // Starts from the delivered record to keep its id, so the write changes the existing row and
    // the watch has a third value to deliver.
    UserSettings changed = recorder.last()->copyWith({.userName = QStringLiteral("Dana")});
    writeSettings(*repository, changed);
    ASSERT_TRUE(recorder.waitForValues(3));
    EXPECT_EQ(recorder.last()->userName, std::optional<QString>(QStringLiteral("Dana")));
}

TEST_F(SettingsRepositoryTest, UpdateInsertsOrOverwritesByIdAndStampsTheWrite)
{
    const UserSettingsPtr stored = readSettings(*repository);

    UserSettings changed = *stored;
    changed.userName = QStringLiteral("Noa");
    changed.userGender = UserGender::female;
    changed.defaultGridColumns = 6;
    changed.tileStyle = TileStyle::simple;
    changed.appLanguage = AppLanguage::en;
    changed.defaultBoardId = QStringLiteral("b1");
    changed.imagePackConsents.set(QStringLiteral("pack"), QStringLiteral("true"));
    // A stale stamp on purpose: if the write stored it as passed, the updatedAt check below would
    // see 1000 seconds, far before the start of the test.
    changed.updatedAt = DateTime::fromSecondsSinceEpoch(1'000);
    const DateTime before = DateTime::fromSecondsSinceEpoch(DateTime::now().secondsSinceEpoch());
    writeSettings(*repository, changed);

    const UserSettingsPtr read = readSettings(*repository);
    EXPECT_EQ(read->id, stored->id);
    EXPECT_EQ(read->userName, changed.userName);
    EXPECT_EQ(read->userGender, UserGender::female);
    EXPECT_EQ(read->defaultGridColumns, 6);
    EXPECT_EQ(read->tileStyle, TileStyle::simple);
    EXPECT_EQ(read->appLanguage, AppLanguage::en);
    EXPECT_EQ(read->defaultBoardId, changed.defaultBoardId);
    EXPECT_EQ(read->imagePackConsents.size(), 1u);
    // An overwrite renews updatedAt but leaves createdAt alone, which matters because reads pick
    // the row with the earliest createdAt.
    EXPECT_EQ(read->createdAt, stored->createdAt);
    EXPECT_GE(read->updatedAt.microsecondsSinceEpoch(), before.microsecondsSinceEpoch());

    // Clearing a field writes the absence too.
    UserSettings cleared = *read;
    cleared.userName.reset();
    writeSettings(*repository, cleared);
    EXPECT_FALSE(readSettings(*repository)->userName.has_value());

    // A record whose id has no row is inserted.
    UserSettings fresh = repository->defaultSettings();
    fresh.createdAt = DateTime::fromSecondsSinceEpoch(2'000'000'000);
    writeSettings(*repository, fresh);
    EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 2u);
}

TEST_F(SettingsRepositoryTest, WithTwoRowsReadsTakeTheEarliestAndWritesGoById)
{
    // The later record is written first, so a read that went by order of insertion would return
    // the wrong one.
    UserSettings later = repository->defaultSettings();
    later.createdAt = DateTime::fromSecondsSinceEpoch(1'800'000'000);
    later.userName = QStringLiteral("later");
    UserSettings earlier = repository->defaultSettings();
    earlier.createdAt = DateTime::fromSecondsSinceEpoch(1'700'000'000);
    earlier.userName = QStringLiteral("earlier");
    writeSettings(*repository, later);
    writeSettings(*repository, earlier);

    EXPECT_EQ(readSettings(*repository)->id, earlier.id);
    // The watch has to choose the same row as the plain read, or a screen could show other
    // settings than the code beside it uses.
    EXPECT_EQ(firstValueOf(repository->watchSettings())->id, earlier.id);

    // Changes the row that reads do not return. The write must find it by id and leave the
    // earliest row as it is.
    later.userName = QStringLiteral("renamed");
    writeSettings(*repository, later);
    EXPECT_EQ(readSettings(*repository)->userName, std::optional<QString>(QStringLiteral("earlier")));
    // Asks the table by id, because the repository's read keeps returning the earlier record.
    const sqlite::ResultSet result =
        await(db->select(QStringLiteral("SELECT user_name FROM user_settings WHERE id = ?"), {later.id}));
    EXPECT_EQ(result.row(0).columnText(0), QStringLiteral("renamed"));
}

TEST_F(SettingsRepositoryTest, StoreErrorsReachTheCaller)
{
    // With the database closed, a plain read throws to its caller, while a watch reports the
    // failure as an error on the stream and delivers no value.
    db->close();
    EXPECT_THROW(readSettings(*repository), std::exception);
    Recorder<UserSettingsPtr> recorder(repository->watchSettings());
    EXPECT_TRUE(recorder.waitForErrors(1));
    EXPECT_TRUE(recorder.values.empty());
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

TEST_F(SettingsRepositoryTest, TheOpeningBoardOnAnEmptyStoreCreatesTheDefaultRecord)
{
    // Clearing counts as a write too: with no row to change, both a board id and no board create
    // the default record first.
    const struct {
        const char *name;
        std::optional<QString> board;
    } cases[] = {
        {"set", QStringLiteral("b1")},
        {"cleared", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table for each case, as the case before it left a row behind.
        await(db->execute(QStringLiteral("DELETE FROM user_settings")));
        runTask(repository->setDefaultBoardId(c.board));
        // Must come before the read below, which would create the missing row itself and hide a
        // failure here.
        EXPECT_EQ(column(QStringLiteral("user_settings")).size(), 1u);
        const UserSettingsPtr stored = readSettings(*repository);
        EXPECT_EQ(stored->defaultBoardId, c.board);
        EXPECT_TRUE(isUuidV4(stored->id));
        // The defaults of the device's record.
        EXPECT_EQ(stored->appLanguage, AppLanguage::ar);
        EXPECT_EQ(stored->activeImagePackId, QStringLiteral("kivoru"));
    }
}

TEST_F(SettingsRepositoryTest, TheOpeningBoardIsWrittenAloneWithTheStamp)
{
    UserSettings other = *readSettings(*repository);
    other.userName = QStringLiteral("Noa");
    writeSettings(*repository, other);
    // Set by SQL because a write through the repository would put the current time there. From
    // 1000 a new stamp is easy to tell.
    await(db->execute(QStringLiteral("UPDATE user_settings SET updated_at = 1000")));
    const std::int64_t startedAt = DateTime::now().secondsSinceEpoch();

    runTask(repository->setDefaultBoardId(QStringLiteral("b2")));
    const UserSettingsPtr stored = readSettings(*repository);
    EXPECT_EQ(stored->defaultBoardId, std::optional<QString>(QStringLiteral("b2")));
    // The name was stored before the call and is not passed to it, so it survives only if the
    // other columns are left untouched.
    EXPECT_EQ(stored->userName, std::optional<QString>(QStringLiteral("Noa")));
    EXPECT_GE(stored->updatedAt.secondsSinceEpoch(), startedAt);
}

TEST_F(SettingsRepositoryTest, ClearingTheOpeningBoardIfAmongIdsWritesOnlyWhenItIsOneOfThem)
{
    // The board is cleared when one is stored and the list holds it: b1 against x, b1 is cleared,
    // while b1 against x, y or an empty list stays. With none stored there is nothing to clear,
    // even if the list is not empty.
    const struct {
        const char *name;
        std::optional<QString> stored;
        std::vector<QString> ids;
        bool cleared;
    } cases[] = {
        {"among the ids", QStringLiteral("b1"), {QStringLiteral("x"), QStringLiteral("b1")}, true},
        {"not among the ids", QStringLiteral("b1"), {QStringLiteral("x"), QStringLiteral("y")}, false},
        {"no ids", QStringLiteral("b1"), {}, false},
        {"none stored", std::nullopt, {QStringLiteral("b1")}, false},
    };
    // Creates the row that the UPDATE in the loop changes; on an empty table that statement would
    // match nothing.
    readSettings(*repository);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets both the board and the stamp, since a case that clears changes the two of them.
        await(db->execute(QStringLiteral("UPDATE user_settings SET default_board_id = ?, updated_at = 1000"),
                          {table_record::toSqlValue(c.stored)}));
        const std::int64_t startedAt = DateTime::now().secondsSinceEpoch();
        EXPECT_EQ(valueWithin(repository->clearDefaultBoardIdIfAmong(c.ids)), c.cleared);
        const UserSettingsPtr stored = readSettings(*repository);
        if (c.cleared) {
            EXPECT_FALSE(stored->defaultBoardId);
            EXPECT_GE(stored->updatedAt.secondsSinceEpoch(), startedAt);
        } else {
            EXPECT_EQ(stored->defaultBoardId, c.stored);
            // Exactly the old stamp: a call that clears nothing must not mark the record as
            // changed.
            EXPECT_EQ(stored->updatedAt.secondsSinceEpoch(), 1000);
        }
    }
}

TEST_F(SettingsRepositoryTest, ClearingTheOpeningBoardOnAnEmptyStoreMakesNoRecord)
{
    // No read goes before this call, as a read would create the record. Unlike setting the board,
    // this call leaves an empty store empty.
    EXPECT_FALSE(valueWithin(repository->clearDefaultBoardIdIfAmong({QStringLiteral("b1")})));
    EXPECT_TRUE(column(QStringLiteral("user_settings")).empty());
}

} // namespace
} // namespace kivoru::test
