/*
 * Exercises the database object on real files in a temporary directory: creation, opening,
 * relabelling, refusal, closing, work order, transactions and change notices. Work is handed over
 * as statements or callables and answered through futures, which the tests await on their own
 * thread while a worker thread runs the SQL. Many tests close the AppDatabase first and then look
 * at the file through a separate raw connection or byte by byte, so that they judge what is on
 * disk. The log is shared by the process, so tests that check its lines clear it right before the
 * step they observe.
 */
#include "data/database/app_database.h"

#include "data/database/database_test_helpers.h"
#include "support/legacy_store.h"
#include "support/scoped_data_directory.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

namespace kivoru {
namespace {

using test::await;
using test::failureOf;
using test::fileBytes;
using test::messageOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using test::ScopedDataDirectory;

// Gives each test its own empty directory and a cleared log, so no test sees files or log lines of
// another.
class AppDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DebugLogService::shared().clear();
    }

    // The default name is the one a default-constructed AppDatabase uses inside the data
    // directory.
    QString path(const QString &name = QStringLiteral("kivoru.sqlite")) const { return m_dir.filePath(name); }
    // A file that cannot be opened does not fail here: the error arrives in the future of the
    // first work, as the tests on refused files show.
    std::unique_ptr<AppDatabase> openAt(const QString &file)
    {
        return std::make_unique<AppDatabase>(DatabaseConnection::atPath(file));
    }
    // A store of the current version with one board.
    void makeCurrentStore(const QString &file)
    {
        // The insert is awaited so that a failure surfaces here, and the store is closed so that
        // callers can compare the file's bytes or open it again.
        auto db = openAt(file);
        await(db->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                         "VALUES ('b1', 'Home', 1, 1)")));
        db->close();
    }
    // The table name is joined into the SQL because SQLite cannot bind an identifier as a
    // parameter, so pass only fixed names.
    static std::int64_t countOf(AppDatabase &db, const QString &table)
    {
        return await(db.select(QStringLiteral("SELECT COUNT(*) FROM ") + table)).row(0).columnInt64(0);
    }

    // Removes the directory with everything in it when the fixture is destroyed, which happens
    // after the locals of the test body, open databases among them, are gone.
    QTemporaryDir m_dir;
};

TEST_F(AppDatabaseTest, FirstUseMakesTheDirectoryAndANewStoreAtTheCurrentVersion)
{
    // Neither of the two levels exists yet, so both have to be made.
    const QString dataDir = m_dir.filePath(QStringLiteral("nested/data"));
    ScopedDataDirectory scoped(dataDir);
    AppDatabase db;
    EXPECT_EQ(db.state(), DatabaseState::made);
    EXPECT_FALSE(QFileInfo::exists(dataDir));

    // This first work is what makes the directory, the file and the tables; up to here the object
    // has only been constructed.
    EXPECT_EQ(countOf(db, QStringLiteral("boards")), 0);

    EXPECT_EQ(db.state(), DatabaseState::open);
    const QString file = QDir(dataDir).filePath(QStringLiteral("kivoru.sqlite"));
    ASSERT_TRUE(QFileInfo::exists(file));
    // Ordering by rowid lists the tables in the order of their entries in sqlite_master, so the
    // expected names also fix the order of creation.
    const auto tables = await(db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                       "ORDER BY rowid")));
    QStringList names;
    for (std::size_t i = 0; i < tables.size(); ++i)
        names << tables.row(i).columnText(0);
    EXPECT_EQ(names, QStringList({"boards", "tiles", "undo_entries", "user_settings", "word_entries"}));
    EXPECT_THAT(test::databaseLogLines(),
                ElementsAre("info [DB] onCreate (schema v43)", "info [DB] onCreate complete"));
    db.close();

    // A raw connection runs no creation or upgrade of its own, so it shows the file as the
    // database left it.
    const sqlite::Connection check = sqlite::Connection::open(file);
    EXPECT_EQ(test::userVersionOf(check), 43);
    EXPECT_FALSE(test::columnNamesOf(check, QStringLiteral("boards")).contains(QStringLiteral("show_core_pack")));
    // A fresh file carries the boolean checks.
    EXPECT_THROW(check.execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at, is_template) "
                                              "VALUES ('x', 'x', 1, 1, 2)")),
                 sqlite::Error);
}

TEST_F(AppDatabaseTest, AnObjectThatIsNeverUsedTouchesNothing)
{
    const QString dataDir = m_dir.filePath(QStringLiteral("unused"));
    ScopedDataDirectory scoped(dataDir);
    {
        AppDatabase db;
        // Unlike the other object this one is not closed explicitly, so its destructor has to cope
        // with a database that was not used.
        InspectAppDatabase inspect;
        (void)db.boards();
        // Closing goes straight from made to closed, without opening the store on the way.
        db.close();
        EXPECT_EQ(db.state(), DatabaseState::closed);
    }
    EXPECT_FALSE(QFileInfo::exists(dataDir));
}

TEST_F(AppDatabaseTest, TheInspectionStoreIsItsOwnFileBesideTheUserStore)
{
    ScopedDataDirectory scoped(m_dir.path());
    AppDatabase user;
    InspectAppDatabase inspect;
    // Both objects share one data directory and get one row each under different ids; if they
    // shared a file, the counts below would be 2.
    await(user.execute(
        QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'Mine', 1, 1)")));
    await(inspect.execute(
        QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('i1', 'Theirs', 1, 1)")));
    EXPECT_EQ(await(user.select(QStringLiteral("SELECT id FROM boards"))).row(0).columnText(0), "b1");
    EXPECT_EQ(await(inspect.select(QStringLiteral("SELECT id FROM boards"))).row(0).columnText(0), "i1");
    EXPECT_EQ(countOf(user, QStringLiteral("boards")), 1);
    EXPECT_EQ(countOf(inspect, QStringLiteral("boards")), 1);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("kivoru.sqlite"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("kivoru_inspect.sqlite"))));
    EXPECT_EQ(inspect.schemaVersion(), 43);
}

TEST_F(AppDatabaseTest, AFileOfTheCurrentVersionIsOpenedWithoutWritingIt)
{
    makeCurrentStore(path());
    const QByteArray before = fileBytes(path());
    DebugLogService::shared().clear();

    auto db = openAt(path());
    EXPECT_EQ(countOf(*db, QStringLiteral("boards")), 1);
    db->close();

    // The store is closed before the bytes are read, so anything written on closing would be
    // noticed as well.
    EXPECT_EQ(fileBytes(path()), before);
    // No line means that neither creation nor upgrade ran.
    EXPECT_TRUE(test::databaseLogLines().isEmpty());
}

TEST_F(AppDatabaseTest, AFileOfANewerVersionIsRelabelledWithoutSchemaChange)
{
    makeCurrentStore(path());
    QString schemaBefore;
    {
        const sqlite::Connection raw = sqlite::Connection::open(path());
        // user_version is a plain number in the file header. Setting it to 50 makes the store look
        // newer while its tables stay those of version 43.
        raw.executeScript(QStringLiteral("PRAGMA user_version = 50"));
        schemaBefore = test::columnFacts(raw, QStringLiteral("boards")).join(QLatin1Char('\n'));
    }
    DebugLogService::shared().clear();

    auto db = openAt(path());
    EXPECT_EQ(countOf(*db, QStringLiteral("boards")), 1);
    db->close();

    EXPECT_THAT(test::databaseLogLines(),
                ElementsAre("info [DB] onUpgrade from=50 to=43", "info [DB] onUpgrade complete to=43"));
    const sqlite::Connection raw = sqlite::Connection::open(path());
    EXPECT_EQ(test::userVersionOf(raw), 43);
    // Only the label went from 50 back to 43; the columns of boards are as they were before.
    EXPECT_EQ(test::columnFacts(raw, QStringLiteral("boards")).join(QLatin1Char('\n')), schemaBefore);
}

TEST_F(AppDatabaseTest, AFileThatIsNotADatabaseIsRefusedAndLeftAsItIs)
{
    QByteArray content;
    // The text must not be empty, because SQLite takes an empty file for a new database. At 36
    // bytes a round this gives 7200 bytes, well beyond the 100-byte header that SQLite checks.
    for (int i = 0; i < 200; ++i)
        content += "These are my notes, not a database. ";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    auto db = openAt(path());
    // The second round uses the same object, which shows that this failure is not kept: the file
    // is tried anew and refused with the same error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::exception_ptr failure = failureOf(db->select(QStringLiteral("SELECT 1")));
        // Rethrowing a null exception_ptr is undefined, so the test has to stop here if no failure
        // came.
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const sqlite::Error &error) {
            EXPECT_EQ(error.code(), SQLITE_NOTADB);
            EXPECT_THAT(error.what(), HasSubstr(path().toStdString()));
            EXPECT_THAT(error.what(), HasSubstr("file is not a database"));
        }
        // The next work tries again.
        EXPECT_EQ(db->state(), DatabaseState::made);
    }
    db->close();
    EXPECT_EQ(fileBytes(path()), content);
    // A journal beside the file would be a sign that a write had been started on it.
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-journal")));
    EXPECT_TRUE(test::databaseLogLines().isEmpty());
}

TEST_F(AppDatabaseTest, AReadOnlyFileIsRefusedAndLeftAsItIs)
{
    struct Case {
        const char *name;
        int version; // 0: a store of the current version
    };
    // The current store needs no upgrade and the old one does, yet both must be refused in the
    // same way.
    const Case cases[] = {{"current", 0}, {"old", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        if (c.version == 0)
            makeCurrentStore(file);
        else
            test::buildLegacyStore(file, c.version);
        DebugLogService::shared().clear();
        const QByteArray before = fileBytes(file);
        ASSERT_TRUE(
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        auto db = openAt(file);
        // A plain SELECT is enough to fail, so the refusal comes from opening the store and not
        // from a later write.
        const std::exception_ptr failure = failureOf(db->select(QStringLiteral("SELECT COUNT(*) FROM boards")));
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const sqlite::Error &error) {
            EXPECT_EQ(error.code(), SQLITE_READONLY);
            EXPECT_THAT(error.what(), HasSubstr(file.toStdString()));
            EXPECT_THAT(error.what(), HasSubstr("read-only"));
        }
        // For the old store this also shows that no part of an upgrade reached the file.
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_TRUE(test::databaseLogLines().isEmpty());

        // Once the file may be written again, the same object opens it.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // For the old store the count also shows that its single board is still there after
        // opening.
        EXPECT_EQ(countOf(*db, QStringLiteral("boards")), 1);
        EXPECT_EQ(db->state(), DatabaseState::open);
    }
}

TEST_F(AppDatabaseTest, AnUnusableDirectoryFailsEveryWorkWithTheSameError)
{
    // An ordinary file stands where a parent directory would be needed, so the data directory
    // below it cannot be made, whatever the permissions.
    const QString blocker = path(QStringLiteral("a-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<AppDatabase> db;
    std::exception_ptr first;
    {
        // The scope covers both the construction and the first work, and it ends before the second
        // attempt so that another directory can be set.
        ScopedDataDirectory scoped(blocker + QStringLiteral("/data"));
        db = std::make_unique<AppDatabase>();
        first = failureOf(db->select(QStringLiteral("SELECT 1")));
    }
    ASSERT_TRUE(first);
    EXPECT_THROW(std::rethrow_exception(first), DatabaseDirectoryError);
    EXPECT_THAT(messageOf(first).toStdString(), HasSubstr("a-file/data"));
    // Unlike a refused file, which puts the object back to made, a directory error is final for
    // this object.
    EXPECT_EQ(db->state(), DatabaseState::failed);

    // Not tried again, even where the directory could now be made.
    const QString usable = path(QStringLiteral("usable"));
    ScopedDataDirectory scoped(usable);
    const std::exception_ptr second = failureOf(db->select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(second);
    // The message still names the first directory, so the kept error is reported and not a new
    // one.
    EXPECT_EQ(messageOf(second), messageOf(first));
    EXPECT_FALSE(QFileInfo::exists(usable));
}

TEST_F(AppDatabaseTest, AClosedDatabaseFinishesQueuedWorkThenRefusesMore)
{
    auto db = openAt(path());
    // The futures are collected without waiting, so that work can still be queued when close is
    // called.
    std::vector<QFuture<int>> queued;
    for (int i = 0; i < 20; ++i) {
        queued.push_back(db->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                                    "VALUES (?, 'b', 1, 1)"),
                                     {QStringLiteral("b%1").arg(i)}));
    }
    db->close();
    // The object counts as closed at once for new work, while the futures handed out earlier still
    // deliver their results.
    EXPECT_EQ(db->state(), DatabaseState::closed);
    for (auto &future : queued)
        EXPECT_EQ(await(future), 1);

    const std::exception_ptr failure = failureOf(db->select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), DatabaseClosedError);
    EXPECT_EQ(messageOf(failure), "Can't re-open a database after closing it. Please create a new database "
                                  "connection and open that instead.");

    // Counting through a fresh connection shows that the 20 rows reached the file and were not
    // merely reported as done.
    const sqlite::Connection raw = sqlite::Connection::open(path());
    sqlite::Statement count = raw.prepare(QStringLiteral("SELECT COUNT(*) FROM boards"));
    count.step();
    EXPECT_EQ(count.columnInt64(0), 20);
}

TEST_F(AppDatabaseTest, WorkRunsOnOneWorkerThreadInArrivalOrder)
{
    auto db = openAt(path());
    std::vector<QFuture<std::int64_t>> counts;
    std::vector<QFuture<std::thread::id>> threads;
    for (int i = 0; i < 100; ++i) {
        // The future of the insert is dropped on purpose: the count queued right behind it proves
        // that the insert ran, and ran first.
        db->execute(QStringLiteral("INSERT INTO word_entries (id, word_hebrew, category, created_at, updated_at) "
                                   "VALUES (?, 'w', 'c', 1, 1)"),
                    {QStringLiteral("w%1").arg(i)});
        counts.push_back(db->run([](DatabaseSession &session) {
            return session.select(QStringLiteral("SELECT COUNT(*) FROM word_entries")).row(0).columnInt64(0);
        }));
        threads.push_back(db->run([](DatabaseSession &) { return std::this_thread::get_id(); }));
    }
    // Each count sees exactly the inserts queued before it. With i = 2 three rows are in, so the
    // third count is 3; any reordering would break the sequence.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(await(counts[static_cast<std::size_t>(i)]), i + 1);
    const std::thread::id worker = await(threads.front());
    // The work must also stay off the calling thread, not just on one common thread.
    EXPECT_NE(worker, std::this_thread::get_id());
    for (auto &future : threads)
        EXPECT_EQ(await(future), worker);
}

// A type of its own lets the test tell the exception thrown by the work from an error raised by
// SQL.
struct Boom : std::runtime_error {
    Boom() : std::runtime_error("boom") {}
};

TEST_F(AppDatabaseTest, AFailedTransactionLeavesNothingAndReportsNothing)
{
    auto db = openAt(path());
    // This committed row serves twice: it is the one board that must survive both failures, and
    // its id makes the later insert of b0 fail as a duplicate.
    await(
        db->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b0', 'x', 1, 1)")));
    int notices = 0;
    // Connected after the first insert, so the counter starts with the writes under test.
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, [&] { ++notices; });

    // Writes to two tables, so a rollback has to undo both and a commit has two tables to report.
    auto insertTwo = [](DatabaseSession &session) {
        session.execute(
            QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'x', 1, 1)"));
        session.execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, created_at, "
                                       "updated_at) VALUES ('t1', 'b1', 'w', 'c', 1, 1)"));
    };
    // The work's own exception, and an SQL failure half way.
    const std::exception_ptr thrown = failureOf(db->transaction([&](DatabaseSession &session) {
        // Both rows are in before the exception leaves the callable, so there is something to roll
        // back.
        insertTwo(session);
        throw Boom();
    }));
    // The future carries the exception with its own type, not wrapped in a database error.
    EXPECT_THROW(std::rethrow_exception(thrown), Boom);
    const std::exception_ptr sqlFailure = failureOf(db->transaction([&](DatabaseSession &session) {
        insertTwo(session);
        session.execute(
            QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b0', 'x', 1, 1)"));
    }));
    EXPECT_THROW(std::rethrow_exception(sqlFailure), sqlite::Error);

    EXPECT_EQ(countOf(*db, QStringLiteral("boards")), 1);
    EXPECT_EQ(countOf(*db, QStringLiteral("tiles")), 0);
    EXPECT_EQ(notices, 0);

    // The connection is usable afterwards, inside and outside transactions.
    EXPECT_EQ(await(db->transaction([&](DatabaseSession &session) {
                  // The same ids b1 and t1 go in without a clash, which is possible only if both
                  // earlier attempts were fully undone.
                  insertTwo(session);
                  return 7;
              })),
              7);
    EXPECT_EQ(countOf(*db, QStringLiteral("tiles")), 1);
    // Two tables written in one transaction give one notice, not one for each statement.
    EXPECT_EQ(notices, 1);
}

TEST_F(AppDatabaseTest, CommittedWritesReportTheTablesTheyTouched)
{
    auto db = openAt(path());
    await(
        db->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'x', 1, 1)")));
    // One entry for each signal, so the tests see how many notices came as well as which tables
    // they named.
    std::vector<QSet<QString>> notices;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });

    struct Case {
        const char *sql;
        QSet<QString> expected; // empty: no notice
    };
    // The cases run in this order on one store and build on each other: the row for tiles is there
    // to be deleted later, and the last statement reads board b1 to insert one setting with the id
    // sb1. Its source table boards is only read and must not be reported.
    const Case cases[] = {
        {"SELECT * FROM boards", {}},
        {"INSERT INTO tiles (id, board_id, word_hebrew, word_category, created_at, updated_at) "
         "VALUES ('t1', 'b1', 'w', 'c', 1, 1)",
         {QStringLiteral("tiles")}},
        {"UPDATE boards SET name = 'y' WHERE id = 'b1'", {QStringLiteral("boards")}},
        {"INSERT OR REPLACE INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'z', 2, 2)",
         {QStringLiteral("boards")}},
        // SQLite's update hook misses a DELETE without WHERE.
        {"DELETE FROM tiles", {QStringLiteral("tiles")}},
        {"INSERT INTO user_settings (id, created_at, updated_at) SELECT 's' || id, 1, 1 FROM boards",
         {QStringLiteral("user_settings")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // Without this, the notices of the statements before would count towards this one.
        notices.clear();
        await(db->execute(QString::fromUtf8(c.sql)));
        if (c.expected.isEmpty())
            EXPECT_TRUE(notices.empty());
        else
            EXPECT_EQ(notices, std::vector<QSet<QString>>{c.expected});
    }

    notices.clear();
    // Three statements in one transaction: two write to different tables and one only reads, so
    // word_entries must be missing from the notice.
    await(db->transaction([](DatabaseSession &session) {
        session.execute(QStringLiteral("INSERT INTO undo_entries (id, board_id, sequence_number, action_type, "
                                       "action_label, before_snapshot, after_snapshot, created_at) "
                                       "VALUES ('u1', 'b1', 1, 'a', 'l', '{}', '{}', 1)"));
        session.execute(QStringLiteral("UPDATE boards SET updated_at = 3"));
        session.select(QStringLiteral("SELECT * FROM word_entries"));
    }));
    // The sets compare without regard to order. The outer parentheses keep the comma in the braces
    // from splitting the macro argument.
    EXPECT_EQ(notices, (std::vector<QSet<QString>>{{QStringLiteral("undo_entries"), QStringLiteral("boards")}}));
}

// Takes both arguments by reference across a suspension, so the caller has to keep them alive
// until the task is done; waiting for it in the same scope does that.
QCoro::Task<> writeThenNote(AppDatabase &db, QStringList &events)
{
    co_await db.execute(
        QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES ('b1', 'x', 1, 1)"));
    events << QStringLiteral("writer resumed");
}

TEST_F(AppDatabaseTest, ListenersHearOfAWriteBeforeTheAwaitingWriterResumes)
{
    auto db = openAt(path());
    // Opens the store beforehand, so that its creation is not mixed into the write being observed.
    await(db->select(QStringLiteral("SELECT 1")));
    QStringList events;
    QObject::connect(db.get(), &AppDatabase::tablesUpdated, [&] { events << QStringLiteral("notified"); });
    QCoro::waitFor(writeThenNote(*db, events));
    // The order matters to code that awaits a write and then relies on listeners having already
    // reacted to it.
    EXPECT_EQ(events, QStringList({"notified", "writer resumed"}));
}

TEST_F(AppDatabaseTest, DescriptorsAreMadeOnceAndBoundToTheirDatabase)
{
    auto db = openAt(path());
    // Equal addresses show that the second call returns the same object and does not build another
    // one.
    EXPECT_EQ(&db->tiles(), &db->tiles());
    EXPECT_EQ(db->tiles().attachedDatabase(), db.get());
    QStringList names;
    db->forEachTable([&](const auto &table) { names << table.tableName(); });
    // The walk follows the same order in which a new store creates its tables.
    EXPECT_EQ(names, QStringList({"boards", "tiles", "undo_entries", "user_settings", "word_entries"}));
}

} // namespace
} // namespace kivoru
