/*
 * Wraps the SQLite C interface in owning objects that report failures as std::runtime_error. A
 * SqliteDatabase holds the connection, a SqliteStatement compiles one query on it, takes its
 * parameters and steps through the rows, and a SqliteTransaction brackets several statements.
 * Statements and transactions keep a reference to the database, so it must outlive them.
 */
#include "sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kivoru::server {

namespace {

// The message is the connection's latest error, so call this before anything else uses the
// connection.
[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path &file)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The text is copied first because closing frees it.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open the store " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Wait up to five seconds for a lock held by another connection before giving up with a busy
    // error.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::execute(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates this text, so it is copied and then freed before the throw.
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw std::runtime_error("store statement failed: " + message);
    }
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

SqliteStatement::SqliteStatement(SqliteDatabase &db, std::string_view sql) : m_db(db)
{
    // The length is passed on, so the text needs no terminating zero. Only the first statement in
    // it is compiled; scripts of several go through execute.
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK) {
        fail(db.handle(), "cannot prepare a store statement");
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement &SqliteStatement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) {
        fail(m_db.handle(), "cannot bind a store parameter");
    }
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may bind temporaries that are
    // gone before step runs.
    if (sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        fail(m_db.handle(), "cannot bind a store parameter");
    }
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const std::vector<unsigned char> &blob)
{
    if (sqlite3_bind_blob64(m_statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(m_db.handle(), "cannot bind a store parameter");
    }
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) {
        fail(m_db.handle(), "cannot bind a store parameter");
    }
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail(m_db.handle(), "store statement failed");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::text(int column) const
{
    // Ask for the text before the size: fetching it may convert the value, and the size then
    // counts the converted bytes. NULL reads as an empty text, so use isNull where the difference
    // matters.
    const auto *data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(size)) : std::string();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db) : m_db(db)
{
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take it at the first write,
    // which can fail after reads the write depends on.
    m_db.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open) {
        try {
            m_db.execute("ROLLBACK");
        } catch (...) {
            // The connection already rolled back (for example after a full disk).
        }
    }
}

void SqliteTransaction::commit()
{
    // The flag is cleared only after COMMIT succeeded; if it throws, the destructor still rolls
    // back.
    m_db.execute("COMMIT");
    m_open = false;
}

} // namespace kivoru::server
