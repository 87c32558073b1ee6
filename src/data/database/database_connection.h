#pragma once

// The lazy connection to one SQLite file: a worker thread of its own owns the SQLite handle and
// runs every piece of work in the order it arrived; callers get QFutures (co_await them with
// QCoro). See app_database.h for the whole picture.

#include "data/database/database_worker.h"
#include "data/database/sqlite.h"

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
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

// What a piece of work sees, on the worker thread. Statements run in autocommit mode unless
// the work was given as a transaction.
class DatabaseSession {
public:
    explicit DatabaseSession(const sqlite::Connection &connection) : m_connection(&connection) {}

    const sqlite::Connection &connection() const { return *m_connection; }

    // Every row of a query, arguments bound in order.
    sqlite::ResultSet select(const QString &sql, std::span<const sqlite::Value> arguments = {}) const;
    sqlite::ResultSet select(const QString &sql, std::initializer_list<sqlite::Value> arguments) const;
    // Runs one statement; gives the number of rows it changed.
    int execute(const QString &sql, std::span<const sqlite::Value> arguments = {}) const;
    int execute(const QString &sql, std::initializer_list<sqlite::Value> arguments) const;
    int execute(const sqlite::Command &command) const;

private:
    const sqlite::Connection *m_connection;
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

class DatabaseConnection {
public:
    // Gives the path of the file; runs on the worker at the first opening. An exception from it
    // leaves the connection failed for good.
    using Locator = std::function<QString()>;
    // Runs once, on the worker, right after the file was opened and its user version read; it
    // makes or upgrades the schema. An exception from it leaves the connection failed for good.
    using Setup = std::function<void(const sqlite::Connection &connection, int storedVersion)>;
    // Called on the worker after each commit with the tables that were written.
    using UpdateListener = std::function<void(const QSet<QString> &tables)>;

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

    // Runs work(DatabaseSession &) on the worker, after every work that arrived before it.
    template <typename Work>
    auto run(Work work) -> QFuture<std::invoke_result_t<Work &, DatabaseSession &>>
    {
        using R = std::invoke_result_t<Work &, DatabaseSession &>;
        return schedule<R>(std::move(work));
    }

    // As run(), inside BEGIN ... COMMIT; an exception from the work rolls everything back and
    // fails the future with that exception.
    template <typename Work>
    auto transaction(Work work) -> QFuture<std::invoke_result_t<Work &, DatabaseSession &>>
    {
        using R = std::invoke_result_t<Work &, DatabaseSession &>;
        return schedule<R>([work = std::move(work)](DatabaseSession &session) mutable -> R {
            SqlTransaction transaction(session.connection());
            if constexpr (std::is_void_v<R>) {
                std::invoke(work, session);
                transaction.commit();
            } else {
                R result = std::invoke(work, session);
                transaction.commit();
                return result;
            }
        });
    }

    // Lets the work already queued finish, closes the file and ends the worker. Blocks until
    // then; must not be called from a piece of work.
    void close();

private:
    template <typename R, typename Body>
    QFuture<R> schedule(Body body)
    {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        const bool queued = m_worker.post([this, promise, body = std::move(body)]() mutable {
            try {
                DatabaseSession session(openedConnection());
                if constexpr (std::is_void_v<R>)
                    std::invoke(body, session);
                else
                    promise->addResult(std::invoke(body, session));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            // Listeners hear of the write before the caller gets its result.
            reportUpdates();
            promise->finish();
        });
        if (!queued) {
            promise->setException(std::make_exception_ptr(DatabaseClosedError()));
            promise->finish();
        }
        return future;
    }

    // Worker side.
    const sqlite::Connection &openedConnection();
    void reportUpdates();
    static int authorize(void *self, int action, const char *first, const char *second, const char *database,
                         const char *trigger);
    static void onRollback(void *self);

    Locator m_locator;
    Setup m_setup;
    UpdateListener m_updateListener;
    std::atomic<DatabaseState> m_state{DatabaseState::made};
    // Worker only.
    sqlite::Connection m_connection;
    std::exception_ptr m_failure;
    QSet<QString> m_touchedTables;
    // Last member: destroyed (and joined) first.
    DatabaseWorker m_worker;
};

// A lazy connection to the user's store ("kivoru.sqlite") or, with `inspect`, to the inspection
// store ("kivoru_inspect.sqlite"), both in appDataDirectory().
std::unique_ptr<DatabaseConnection> createConnection(bool inspect);
std::unique_ptr<DatabaseConnection> openConnection(bool inspect = false);

} // namespace kivoru
