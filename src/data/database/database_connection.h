#pragma once

// The lazy connection to one SQLite file: a worker thread of its own owns the SQLite handle that
// writes and runs every piece of work in the order it arrived; a second worker with a second
// handle serves reads. Callers get QFutures (co_await them with QCoro) or a completion on the
// worker. See app_database.h for the whole picture.

#include "core/thread_handoff.h"
#include "data/database/database_worker.h"
#include "data/database/sqlite.h"
#include "data/database/table_changes.h"

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kivoru {

// made: no file touched yet. opening: the first work is opening the file. open: in use.
// failed: the directory or the schema set-up failed; every later work fails with that error.
// closed: close() was called; every later work fails with DatabaseClosedError.
enum class DatabaseState { made, opening, open, failed, closed };

inline constexpr const char *userDatabaseFileName = "kivoru.sqlite";
inline constexpr const char *inspectDatabaseFileName = "kivoru_inspect.sqlite";

// Work handed to a database after close().
class DatabaseClosedError : public std::logic_error {
public:
    DatabaseClosedError();
};

// The application data directory could not be found or created.
class DatabaseDirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keys that the writes of a piece of work are filed under (see DatabaseSession::keyWrites);
// worker only.
struct WriteKeys {
    QString table;
    QSet<QString> keys;
};

// What a piece of work sees, on the worker thread. Statements run in autocommit mode unless
// the work was given as a transaction.
class DatabaseSession {
public:
    explicit DatabaseSession(const sqlite::Connection &connection, const WriteKeys **writeKeys = nullptr)
        : m_connection(&connection), m_writeKeys(writeKeys)
    {
    }

    const sqlite::Connection &connection() const { return *m_connection; }

    // Every row of a query, arguments bound in order.
    sqlite::ResultSet select(const QString &sql, std::span<const sqlite::Value> arguments = {}) const;
    sqlite::ResultSet select(const QString &sql, std::initializer_list<sqlite::Value> arguments) const;
    // Runs one statement; gives the number of rows it changed.
    int execute(const QString &sql, std::span<const sqlite::Value> arguments = {}) const;
    int execute(const QString &sql, std::initializer_list<sqlite::Value> arguments) const;
    int execute(const sqlite::Command &command) const;

    // While the returned guard lives, writes to `table` prepared here are reported as changing
    // only the rows under `keys` (a tile write names its boards), so that watches of other keys
    // stay quiet. Writes to other tables are reported whole, as always. The caller vouches that
    // the statements touch no other key.
    class KeyedWrites {
    public:
        KeyedWrites(const WriteKeys **slot, WriteKeys keys);
        KeyedWrites(const KeyedWrites &) = delete;
        KeyedWrites &operator=(const KeyedWrites &) = delete;
        ~KeyedWrites();

    private:
        const WriteKeys **m_slot;
        WriteKeys m_keys;
        const WriteKeys *m_previous = nullptr;
    };
    [[nodiscard]] KeyedWrites keyWrites(const QString &table, QSet<QString> keys) const;

private:
    const sqlite::Connection *m_connection;
    const WriteKeys **m_writeKeys;
};

// Runs many commands alike on one session, one after the other, preparing a statement again
// only when the text changes: for many rows written inside one transaction. The writes must be
// filed (keyWrites) before the first command runs, as they are noted when a statement is
// prepared.
class RepeatedCommands {
public:
    explicit RepeatedCommands(const DatabaseSession &session) : m_session(&session) {}

    // Gives the number of rows changed.
    int run(const sqlite::Command &command);

private:
    const DatabaseSession *m_session;
    std::optional<sqlite::Statement> m_statement;
    QString m_sql;
};

// BEGIN on construction; rolled back when destroyed before commit() (also when commit fails).
class SqlTransaction {
public:
    explicit SqlTransaction(const sqlite::Connection &connection);
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
    ~SqlTransaction();

    void commit();

private:
    const sqlite::Connection *m_connection;
    bool m_done = false;
};

// Where a piece of work runs. Writes (and any work that must see the work queued before it) go
// to the write lane, which runs everything in arrival order on the one connection that writes.
// Reads go to the read lane: a connection of its own on a worker of its own, so that a read
// never waits behind queued writes. A read sees every write committed before it starts, not the
// writes still queued. Until the file is open (and where the file cannot have a second
// connection, as for an in-memory store), the read lane is the write lane.
enum class DatabaseLane { write, read };

class DatabaseConnection {
public:
    // Gives the path of the file; runs on the worker at the first opening. An exception from it
    // leaves the connection failed for good.
    using Locator = std::function<QString()>;
    // Runs once, on the worker, right after the file was opened and its user version read; it
    // makes or upgrades the schema. An exception from it leaves the connection failed for good.
    using Setup = std::function<void(const sqlite::Connection &connection, int storedVersion)>;
    // Called on the write worker after each commit with what was written.
    using UpdateListener = std::function<void(const TableChanges &changes)>;
    // Called on the worker once a submitted work has ended: null on success, else its failure.
    using Completion = std::function<void(std::exception_ptr failure)>;

    explicit DatabaseConnection(Locator locator);
    // A connection to the file at `path` (tools, tests, benchmarks).
    static std::unique_ptr<DatabaseConnection> atPath(const QString &path);

    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;
    // Closes (see close()).
    ~DatabaseConnection();

    // Both are set once, before the first work.
    void setSetup(Setup setup) { m_setup = std::move(setup); }
    void setUpdateListener(UpdateListener listener) { m_updateListener = std::move(listener); }

    DatabaseState state() const { return m_state.load(); }
    // True once the file is open with a read lane of its own.
    bool hasReadLane() const { return m_readLane.load(); }
    // How many works of the read lane have run (watched queries included); for measuring.
    std::uint64_t readsRun() const { return m_readsRun.load(); }

    // Runs work(DatabaseSession &) on the write lane, after every work that arrived before it.
    template <typename Work> auto run(Work work) -> QFuture<std::invoke_result_t<Work &, DatabaseSession &>>
    {
        using R = std::invoke_result_t<Work &, DatabaseSession &>;
        return schedule<R>(DatabaseLane::write, std::move(work));
    }

    // As run(), inside BEGIN ... COMMIT; an exception from the work rolls everything back and
    // fails the future with that exception.
    template <typename Work> auto transaction(Work work) -> QFuture<std::invoke_result_t<Work &, DatabaseSession &>>
    {
        using R = std::invoke_result_t<Work &, DatabaseSession &>;
        return schedule<R>(DatabaseLane::write, inTransaction<R>(std::move(work)));
    }

    // Runs work(DatabaseSession &) on the read lane, inside one read transaction so that all of
    // its statements see the same committed state. The work must not write.
    template <typename Work> auto read(Work work) -> QFuture<std::invoke_result_t<Work &, DatabaseSession &>>
    {
        using R = std::invoke_result_t<Work &, DatabaseSession &>;
        return schedule<R>(DatabaseLane::read, std::move(work));
    }

    // The lower-level form: runs body(DatabaseSession &) on the lane, then done(failure) on the
    // worker. When the work cannot be queued (the connection is closed), done runs at once on
    // the caller's thread with DatabaseClosedError. A body that throws passes the exception to
    // done; done must not throw.
    void submit(DatabaseLane lane, std::function<void(DatabaseSession &)> body, Completion done);

    // Lets the work already queued finish, closes the file and ends the workers. Blocks until
    // then; called from a piece of work, it only refuses later work (a later call waits).
    void close();

private:
    template <typename R, typename Work> static auto inTransaction(Work work)
    {
        return [work = std::move(work)](DatabaseSession &session) mutable -> R {
            SqlTransaction transaction(session.connection());
            if constexpr (std::is_void_v<R>) {
                std::invoke(work, session);
                transaction.commit();
            } else {
                R result = std::invoke(work, session);
                transaction.commit();
                return result;
            }
        };
    }

    template <typename R, typename Body> QFuture<R> schedule(DatabaseLane lane, Body body)
    {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        auto shared = std::make_shared<Body>(std::move(body));
        submit(
            lane,
            [promise, shared](DatabaseSession &session) {
                // A caller that cancelled its future while the work was queued gets it dropped.
                if (promise->isCanceled())
                    return;
                if constexpr (std::is_void_v<R>)
                    std::invoke(*shared, session);
                else
                    promise->addResult(std::invoke(*shared, session));
            },
            [promise](std::exception_ptr failure) {
                if (failure)
                    promise->setException(failure);
                // The future holds the exception from here; the worker keeps no reference to it.
                failure = nullptr;
                markHandoffSent();
                promise->finish();
            });
        return future;
    }

    // Write worker.
    const sqlite::Connection &openedConnection();
    void enableReadLane();
    void reportUpdates();
    static int authorize(void *self, int action, const char *first, const char *second, const char *database,
                         const char *trigger);
    static int onCommit(void *self);
    static void onRollback(void *self);
    // Read worker.
    const sqlite::Connection &openedReadConnection();

    Locator m_locator;
    Setup m_setup;
    UpdateListener m_updateListener;
    std::atomic<DatabaseState> m_state{DatabaseState::made};
    std::atomic<bool> m_readLane{false};
    std::atomic<std::uint64_t> m_readsRun{0};
    // Write worker only.
    sqlite::Connection m_connection;
    std::exception_ptr m_failure;
    TableChanges m_pending; // written by statements of the open transaction
    TableChanges m_touched; // committed, not reported yet
    const WriteKeys *m_writeKeys = nullptr;
    // Written by the write worker before the read lane opens; read by the read worker after.
    QString m_path;
    // Read worker only.
    sqlite::Connection m_readConnection;
    // Last members: destroyed (and joined) first, the readers before the writer.
    DatabaseWorker m_worker{"kivoru-database"};
    DatabaseWorker m_readWorker{"kivoru-db-read"};
};

// A lazy connection to the user's store ("kivoru.sqlite") or, with `inspect`, to the inspection
// store ("kivoru_inspect.sqlite"), both in appDataDirectory().
std::unique_ptr<DatabaseConnection> createConnection(bool inspect);
std::unique_ptr<DatabaseConnection> openConnection(bool inspect = false);

} // namespace kivoru
