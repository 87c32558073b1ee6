#pragma once

// The database object of one store: the user's store ("kivoru.sqlite", AppDatabase()) or the
// inspection store ("kivoru_inspect.sqlite", InspectAppDatabase()), both in appDataDirectory().
//
// Threads. Each object has a write worker that owns the SQLite handle that writes, and a read
// worker with a second handle (the file is in write-ahead-log mode, so readers see the last
// commit while a write runs). Every call below is made on the object's (UI) thread, queues its
// work and returns a QFuture at once. Work on the write lane runs one piece at a time, in the
// order the calls were made; reads (read(), the data-access reads, watched queries) run on the
// read lane and never wait behind queued writes. Await the future with QCoro
// (`co_await db.select(...)`) or a QFutureWatcher, never with QFuture::then; a failed work
// rethrows its exception there. Cancelling a future whose work has not started drops the work.
//
// Opening. Nothing touches the directory or the file until the first work arrives. That work
// first opens the file and brings its schema to version 43 (creation for a new file, the upgrade
// steps for an older or newer one, all in one transaction with the write of the user version);
// work that arrives meanwhile waits in the queue. If the application data directory cannot be
// made, or the schema cannot be made or upgraded, the object is failed: every work fails with
// that same error and nothing is tried again. If SQLite cannot open the file (not a database,
// read-only, ...), the work fails with an sqlite::Error naming the file, the file is left as it
// is, and the next work tries again.
//
// Work. A work is a callable taking DatabaseSession & (the handle and small helpers); its
// result becomes the future's value.
//   db.select(sql, args)          a query's rows              -> QFuture<sqlite::ResultSet>
//   db.execute(sql, args)         one statement               -> QFuture<int> (rows changed)
//   db.run(work)                  any work, statements in autocommit mode
//   db.transaction(work)          the work inside BEGIN ... COMMIT; an exception rolls it back
//   db.read(work)                 a read on the read lane, in one snapshot
//
// Updates. After a write is committed (an autocommit statement, or a transaction's COMMIT) the
// object emits tablesUpdated with the names of the tables that were written, on its own
// thread, before the future of that work completes. Written tables are found by SQLite itself
// (every INSERT, UPDATE and DELETE, also DELETE without WHERE), so no work has to name them; a
// rolled-back transaction reports nothing. Watched queries hear of the same changes earlier, on
// the worker that committed (change_notices.h). holdNotices() keeps every notice back until the
// hold ends, then hands them over merged, once.
//
// close() lets queued work finish, closes the file and ends the worker; later work fails with
// DatabaseClosedError. The destructor closes.

#include "data/database/change_notices.h"
#include "data/database/database_connection.h"
#include "data/database/migrator.h"
#include "data/database/tables.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace kivoru {

class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int currentSchemaVersion = 43;

    // The user's store, on openConnection().
    AppDatabase();
    explicit AppDatabase(std::unique_ptr<DatabaseConnection> connection);
    ~AppDatabase() override;

    int schemaVersion() const { return currentSchemaVersion; }
    // Schema creation and the upgrade steps.
    MigrationStrategy migration();

    // The table descriptors, each made on first use and kept.
    const BoardsTable &boards() const;
    const TilesTable &tiles() const;
    const UndoEntriesTable &undoEntries() const;
    const UserSettingsTableTable &userSettingsTable() const;
    const WordEntriesTable &wordEntries() const;
    // Calls f with every table descriptor of the schema, in creation order.
    template <typename F> void forEachTable(F &&f) const
    {
        f(boards());
        f(tiles());
        f(undoEntries());
        f(userSettingsTable());
        f(wordEntries());
    }

    DatabaseState state() const { return m_connection->state(); }

    template <typename Work> auto run(Work work) { return m_connection->run(std::move(work)); }
    template <typename Work> auto transaction(Work work) { return m_connection->transaction(std::move(work)); }
    template <typename Work> auto read(Work work) { return m_connection->read(std::move(work)); }
    QFuture<sqlite::ResultSet> select(const QString &sql, std::vector<sqlite::Value> arguments = {});
    QFuture<int> execute(const QString &sql, std::vector<sqlite::Value> arguments = {});

    void close();

    // Keeps every change notice back until the hold (and every other hold) ends.
    NoticeHold holdNotices() { return m_notices->hold(); }
    // The notices and the registry of watched queries.
    const std::shared_ptr<ChangeNotices> &notices() const { return m_notices; }
    DatabaseConnection &connection() const { return *m_connection; }

Q_SIGNALS:
    // The tables written by a committed write; emitted on this object's thread.
    void tablesUpdated(const QSet<QString> &tables);

private:
    template <typename T> struct LazyTable {
        std::once_flag once;
        std::unique_ptr<T> table;
    };
    template <typename T> const T &lazyTable(LazyTable<T> &slot) const
    {
        std::call_once(slot.once, [&] { slot.table = std::make_unique<T>(const_cast<AppDatabase *>(this)); });
        return *slot.table;
    }

    // Runs once when the file is first opened (worker thread).
    void prepareSchema(const sqlite::Connection &connection, int storedVersion);
    // migrations.cpp
    void onCreate(Migrator &migrator);
    void onUpgrade(Migrator &migrator, int from, int to);
    void _addColumnIfMissing(Migrator &migrator, const QString &table, const QString &column, const QString &sqlType);
    // The upgrade steps from `from` on, up to the version each names.
    void upgradeThroughVersion13(Migrator &migrator, int from);
    void upgradeThroughVersion24(Migrator &migrator, int from);
    void upgradeThroughVersion34(Migrator &migrator, int from);
    void upgradeThroughVersion43(Migrator &migrator, int from);

    std::unique_ptr<DatabaseConnection> m_connection;
    std::shared_ptr<ChangeNotices> m_notices;
    mutable LazyTable<BoardsTable> m_boards;
    mutable LazyTable<TilesTable> m_tiles;
    mutable LazyTable<UndoEntriesTable> m_undoEntries;
    mutable LazyTable<UserSettingsTableTable> m_userSettingsTable;
    mutable LazyTable<WordEntriesTable> m_wordEntries;
};

// The inspection store: same tables, version and upgrades as the user's store, on
// "kivoru_inspect.sqlite".
class InspectAppDatabase : public AppDatabase {
    Q_OBJECT
public:
    InspectAppDatabase();
};

} // namespace kivoru
