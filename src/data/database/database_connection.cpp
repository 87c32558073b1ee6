#include "data/database/database_connection.h"

#include "core/thread_handoff.h"
#include "platform/app_directories.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace kivoru {

namespace {

sqlite::Error openFailure(const QString &path, int code, int extendedCode, const QString &reason)
{
    return sqlite::Error(code, extendedCode,
                         QStringLiteral("Cannot open the database file \"%1\": %2").arg(path, reason).toStdString());
}

// SQLite opens a write-protected file read-only without complaint, and a process with
// administrator rights writes any file; a file that nobody may write is refused here.
void refuseReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.isWritable() || !(info.permissions() & anyWrite))
        throw openFailure(path, SQLITE_READONLY, SQLITE_READONLY, QStringLiteral("the file is read-only"));
}

// Also the first read of the file, which finds a file that is not a database.
int readUserVersion(const sqlite::Connection &connection)
{
    sqlite::Statement statement = connection.prepare(QStringLiteral("PRAGMA user_version;"));
    return statement.step() ? static_cast<int>(statement.columnInt64(0)) : 0;
}

// How long a handle waits for a lock that the other handle holds (a checkpoint, a log recovery)
// before it reports the store busy.
constexpr int busyTimeoutMs = 5000;

} // namespace

DatabaseClosedError::DatabaseClosedError()
    : std::logic_error("Can't re-open a database after closing it. Please create a new database connection and "
                       "open that instead.")
{
}

// ---- DatabaseSession ----

sqlite::ResultSet DatabaseSession::select(const QString &sql, std::span<const sqlite::Value> arguments) const
{
    sqlite::Statement statement = m_connection->prepare(sql);
    statement.bindAll(arguments);
    return sqlite::ResultSet::collect(statement);
}

sqlite::ResultSet DatabaseSession::select(const QString &sql, std::initializer_list<sqlite::Value> arguments) const
{
    return select(sql, std::span<const sqlite::Value>(arguments.begin(), arguments.size()));
}

int DatabaseSession::execute(const QString &sql, std::span<const sqlite::Value> arguments) const
{
    return m_connection->execute(sql, arguments);
}

int DatabaseSession::execute(const QString &sql, std::initializer_list<sqlite::Value> arguments) const
{
    return m_connection->execute(sql, arguments);
}

int DatabaseSession::execute(const sqlite::Command &command) const
{
    return m_connection->execute(command);
}

int RepeatedCommands::run(const sqlite::Command &command)
{
    if (!m_statement || command.sql != m_sql) {
        m_statement.reset();
        m_statement = m_session->connection().prepare(command.sql);
        m_sql = command.sql;
    }
    m_statement->bindAll(command.arguments);
    const int changed = m_statement->run();
    m_statement->reset();
    return changed;
}

DatabaseSession::KeyedWrites::KeyedWrites(const WriteKeys **slot, WriteKeys keys)
    : m_slot(slot), m_keys(std::move(keys))
{
    if (m_slot) {
        m_previous = *m_slot;
        *m_slot = &m_keys;
    }
}

DatabaseSession::KeyedWrites::~KeyedWrites()
{
    if (m_slot)
        *m_slot = m_previous;
}

DatabaseSession::KeyedWrites DatabaseSession::keyWrites(const QString &table, QSet<QString> keys) const
{
    return KeyedWrites(m_writeKeys, WriteKeys{table, std::move(keys)});
}

// ---- SqlTransaction ----

SqlTransaction::SqlTransaction(const sqlite::Connection &connection) : m_connection(&connection)
{
    m_connection->executeScript(QStringLiteral("BEGIN"));
}

SqlTransaction::~SqlTransaction()
{
    if (m_done || sqlite3_get_autocommit(m_connection->handle()))
        return;
    try {
        m_connection->executeScript(QStringLiteral("ROLLBACK"));
    } catch (const sqlite::Error &) {
        // SQLite has rolled back already (it does so itself after some errors).
    }
}

void SqlTransaction::commit()
{
    m_connection->executeScript(QStringLiteral("COMMIT"));
    m_done = true;
}

// ---- DatabaseConnection ----

DatabaseConnection::DatabaseConnection(Locator locator) : m_locator(std::move(locator)) {}

std::unique_ptr<DatabaseConnection> DatabaseConnection::atPath(const QString &path)
{
    return std::make_unique<DatabaseConnection>([path] { return path; });
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

void DatabaseConnection::close()
{
    // Readers first: the writer's handle, closed last, folds the write-ahead log back into the
    // file and removes it.
    m_readWorker.stop([this] { m_readConnection.close(); });
    m_worker.stop([this] { m_connection.close(); });
    m_state = DatabaseState::closed;
}

void DatabaseConnection::submit(DatabaseLane lane, std::function<void(DatabaseSession &)> body, Completion done)
{
    auto shared = std::make_shared<std::pair<std::function<void(DatabaseSession &)>, Completion>>(std::move(body),
                                                                                                  std::move(done));
    const bool onReadLane = lane == DatabaseLane::read && m_readLane.load();
    DatabaseWorker &worker = onReadLane ? m_readWorker : m_worker;
    const bool readWork = lane == DatabaseLane::read;
    const bool queued = worker.post([this, shared, onReadLane, readWork] {
        std::exception_ptr failure;
        if (readWork)
            ++m_readsRun;
        if (onReadLane) {
            try {
                const sqlite::Connection &connection = openedReadConnection();
                DatabaseSession session(connection);
                // One snapshot for every statement of the work.
                SqlTransaction snapshot(connection);
                shared->first(session);
                snapshot.commit();
            } catch (...) {
                failure = std::current_exception();
            }
        } else {
            try {
                DatabaseSession session(openedConnection(), &m_writeKeys);
                shared->first(session);
            } catch (...) {
                failure = std::current_exception();
            }
            // Listeners hear of the write before the caller gets its result.
            reportUpdates();
        }
        markHandoffSent();
        shared->second(std::exchange(failure, nullptr));
    });
    if (!queued)
        shared->second(std::make_exception_ptr(DatabaseClosedError()));
}

const sqlite::Connection &DatabaseConnection::openedConnection()
{
    switch (m_state.load()) {
    case DatabaseState::open:
        return m_connection;
    case DatabaseState::failed:
        std::rethrow_exception(m_failure);
    default:
        break;
    }
    m_state = DatabaseState::opening;

    QString path;
    try {
        path = m_locator();
    } catch (...) {
        m_failure = std::current_exception();
        m_state = DatabaseState::failed;
        throw;
    }

    // A file SQLite cannot open is tried again by the next work.
    try {
        refuseReadOnlyFile(path);
    } catch (...) {
        m_state = DatabaseState::made;
        throw;
    }
    // What a person says is stored here: the file and its -wal and -shm (which SQLite makes
    // with the file's own permissions) stay closed to other users.
    if (!path.isEmpty() && path != QLatin1String(":memory:")) {
        createOwnerOnlyFile(path);
        keepOwnerOnly(path + QStringLiteral("-wal"));
        keepOwnerOnly(path + QStringLiteral("-shm"));
    }
    int storedVersion = 0;
    bool readOnly = false;
    try {
        m_connection = sqlite::Connection::open(path);
        readOnly = sqlite3_db_readonly(m_connection.handle(), "main") == 1;
        if (!readOnly)
            storedVersion = readUserVersion(m_connection);
    } catch (const sqlite::Error &error) {
        m_connection.close();
        m_state = DatabaseState::made;
        throw openFailure(path, error.code(), error.extendedCode(), QString::fromUtf8(error.what()));
    }
    if (readOnly) {
        m_connection.close();
        m_state = DatabaseState::made;
        throw openFailure(path, SQLITE_READONLY, SQLITE_READONLY, QStringLiteral("the file is read-only"));
    }

    try {
        if (m_setup)
            m_setup(m_connection, storedVersion);
    } catch (...) {
        m_connection.close();
        m_failure = std::current_exception();
        m_state = DatabaseState::failed;
        throw;
    }

    m_path = path;
    enableReadLane();
    // Watched from here on: the schema work above is nobody's update.
    sqlite3_set_authorizer(m_connection.handle(), &DatabaseConnection::authorize, this);
    sqlite3_rollback_hook(m_connection.handle(), &DatabaseConnection::onRollback, this);
    sqlite3_commit_hook(m_connection.handle(), &DatabaseConnection::onCommit, this);
    m_state = DatabaseState::open;
    return m_connection;
}

// With a write-ahead log, readers on their own handle see the last commit while a writer works.
// A store that cannot have one (in memory, or a file system without shared memory) keeps one lane.
void DatabaseConnection::enableReadLane()
{
    sqlite3_busy_timeout(m_connection.handle(), busyTimeoutMs);
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:"))
        return;
    try {
        sqlite::Statement mode = m_connection.prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (mode.step() && mode.columnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            m_readLane = true;
    } catch (const sqlite::Error &) {
        // Keep the one lane.
    }
}

const sqlite::Connection &DatabaseConnection::openedReadConnection()
{
    if (!m_readConnection.isOpen()) {
        sqlite::Connection connection = sqlite::Connection::open(m_path);
        sqlite3_busy_timeout(connection.handle(), busyTimeoutMs);
        connection.executeScript(QStringLiteral("PRAGMA query_only = 1"));
        m_readConnection = std::move(connection);
    }
    return m_readConnection;
}

// Written tables are learnt from the statements as SQLite compiles them, which also catches
// writes that its update hook misses (DELETE without WHERE, rows replaced on conflict). Every
// statement is prepared anew, so no cached statement can hide a write.
int DatabaseConnection::authorize(void *self, int action, const char *first, const char *, const char *, const char *)
{
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && first &&
        std::strncmp(first, "sqlite_", 7) != 0) {
        auto *connection = static_cast<DatabaseConnection *>(self);
        const QString table = QString::fromUtf8(first);
        const WriteKeys *keys = connection->m_writeKeys;
        if (keys && keys->table == table)
            connection->m_pending.addKeys(table, keys->keys);
        else
            connection->m_pending.addWhole(table);
    }
    return SQLITE_OK;
}

// What the committing transaction wrote becomes a change; a rollback drops only what was still
// pending, so a statement that fails after earlier statements committed (autocommit mode) keeps
// their notice.
int DatabaseConnection::onCommit(void *self)
{
    auto *connection = static_cast<DatabaseConnection *>(self);
    connection->m_touched.merge(connection->m_pending);
    connection->m_pending.clear();
    return 0;
}

void DatabaseConnection::onRollback(void *self)
{
    static_cast<DatabaseConnection *>(self)->m_pending.clear();
}

void DatabaseConnection::reportUpdates()
{
    m_writeKeys = nullptr;
    // Prepared but never committed (a work that stopped before running it): nothing changed.
    if (m_connection.isOpen() && sqlite3_get_autocommit(m_connection.handle()))
        m_pending.clear();
    if (m_touched.isEmpty() || !m_connection.isOpen() || !sqlite3_get_autocommit(m_connection.handle()))
        return;
    const TableChanges changes = std::exchange(m_touched, {});
    if (m_updateListener)
        m_updateListener(changes);
}

std::unique_ptr<DatabaseConnection> createConnection(bool inspect)
{
    const QString fileName = QLatin1String(inspect ? inspectDatabaseFileName : userDatabaseFileName);
    return std::make_unique<DatabaseConnection>([fileName] {
        const QString directory = appDataDirectory();
        if (directory.isEmpty() || !QFileInfo(directory).isDir())
            throw DatabaseDirectoryError(
                QStringLiteral("Cannot create the application data directory \"%1\"").arg(directory).toStdString());
        return QDir(directory).filePath(fileName);
    });
}

std::unique_ptr<DatabaseConnection> openConnection(bool inspect)
{
    return createConnection(inspect);
}

} // namespace kivoru
