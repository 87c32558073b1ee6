/*
 * Wraps the SQLite C API in owning handles and turns its error codes into Error exceptions. A
 * connection prepares statements; a statement takes bound values, is stepped row by row and has
 * its columns read between steps. A result set steps a statement to its end and copies the rows,
 * so that result rows read from memory instead of from SQLite. A statement must be reset before it
 * is bound again, and its columns hold a row only after a step that returned true.
 */
#include "data/database/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace kivoru::sqlite {
namespace {

// The text and extended code come from the handle's latest failure, so this must run before
// another call on the same handle replaces them. Without a handle, only rc can be described.
[[noreturn]] void throwError(sqlite3 *db, int rc)
{
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte of a result code is its primary code: 2067 (unique constraint) & 0xff gives 19,
    // the general constraint code.
    throw Error(rc & 0xff, extended, message ? message : "SQLite error");
}

// Integers and reals keep their storage class; every other type is read as SQLite converts it.
Value valueOf(sqlite3_stmt *stmt, int column)
{
    // The type is asked first, because SQLite leaves it undefined once a read has converted the
    // column.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return Null{};
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return QByteArray(static_cast<const char *>(data), size);
    }
    default: {
        // The text must be fetched before the size: the fetch may convert the value to UTF-8, and
        // the byte count has to be that of the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        return QString::fromUtf8(text, size);
    }
    }
}

} // namespace

QString describe(const Value &value)
{
    struct Visitor {
        QString operator()(Null) const { return QStringLiteral("NULL"); }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        // 17 significant digits tell any two doubles apart, at the price of noise: 0.1 prints as
        // 0.10000000000000001.
        QString operator()(double v) const { return QString::number(v, 'g', 17); }
        QString operator()(const QString &v) const { return QLatin1Char('\'') + v + QLatin1Char('\''); }
        QString operator()(const QByteArray &v) const
        {
            // Bytes 01 and ff print as x'01ff'.
            return QStringLiteral("x'") + QString::fromLatin1(v.toHex()) + QLatin1Char('\'');
        }
    };
    return std::visit(Visitor{}, value);
}

Error::Error(int code, int extendedCode, const std::string &message)
    : std::runtime_error(message), m_code(code), m_extendedCode(extendedCode)
{
}

// ---- Connection ----

Connection Connection::open(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. Its message lives in that
        // handle, so it is copied before the close, which is needed on this path too.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw Error(rc & 0xff, extended, message);
    }
    // From here on, calls return extended codes directly, which is why the error paths mask rc
    // with 0xff to get the primary code.
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection Connection::openInMemory()
{
    // SQLite gives each connection opened under this name a separate, empty database.
    return open(QStringLiteral(":memory:"));
}

Connection::Connection(Connection &&other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Connection &Connection::operator=(Connection &&other) noexcept
{
    // Without this test, moving a connection onto itself would close the handle it is meant to
    // keep.
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    // close_v2 defers the close until the last statement is finalised.
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

Statement Connection::prepare(const QString &sql) const
{
    if (!m_db)
        throw Error(SQLITE_MISUSE, SQLITE_MISUSE, "The database connection is closed");
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
    // Empty text, or text with nothing but comments, compiles without an error but gives no
    // statement.
    if (!stmt)
        throw Error(SQLITE_MISUSE, SQLITE_MISUSE, "The SQL text holds no statement");
    return Statement(m_db, stmt);
}

void Connection::executeScript(const QString &sql) const
{
    if (!m_db)
        throw Error(SQLITE_MISUSE, SQLITE_MISUSE, "The database connection is closed");
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite allocates the message, so it is copied into the string and then freed before the
        // throw leaves the function.
        const std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw Error(rc & 0xff, sqlite3_extended_errcode(m_db), text);
    }
}

// The other overloads end up here. The statement lives for this one call and is finalised on
// return, also when binding or running throws.
int Connection::execute(const QString &sql, std::span<const Value> arguments) const
{
    Statement statement = prepare(sql);
    statement.bindAll(arguments);
    return statement.run();
}

int Connection::execute(const QString &sql, std::initializer_list<Value> arguments) const
{
    return execute(sql, std::span<const Value>(arguments.begin(), arguments.size()));
}

int Connection::execute(const Command &command) const
{
    return execute(command.sql, command.arguments);
}

// The value belongs to the connection, not to a statement, so it has to be read before another
// insert on this connection replaces it.
std::int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

// ---- Statement ----

Statement::Statement(Statement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_columnIndex(std::move(other.m_columnIndex)), m_columnIndexBuilt(std::exchange(other.m_columnIndexBuilt, false))
{
}

// The old statement is finalised before the new one is taken over; finalising a null pointer does
// nothing. The name index moves along with its flag, as it describes the columns of the statement
// it came from.
Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_columnIndex = std::move(other.m_columnIndex);
        m_columnIndexBuilt = std::exchange(other.m_columnIndexBuilt, false);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
}

// Picks the SQLite call by the type the variant holds. SQLite refuses to bind while a statement is
// part way through its rows or has finished without a reset.
void Statement::bind(int index, const Value &value)
{
    struct Binder {
        sqlite3_stmt *stmt;
        int index;
        int operator()(Null) const { return sqlite3_bind_null(stmt, index); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(stmt, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(stmt, index, v); }
        int operator()(const QString &v) const
        {
            const QByteArray utf8 = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The UTF-8 buffer is
            // gone when this operator returns, long before the statement is stepped.
            return sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(const QByteArray &v) const
        {
            return sqlite3_bind_blob64(stmt, index, v.constData(), static_cast<sqlite3_uint64>(v.size()),
                                       SQLITE_TRANSIENT);
        }
    };
    check(std::visit(Binder{m_stmt, index}, value));
}

void Statement::bindAll(std::span<const Value> values)
{
    // SQLite reads an unbound parameter as NULL without complaint, so a wrong number of values is
    // refused here before anything is bound.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<int>(values.size()) != expected)
        throw Error(SQLITE_RANGE, SQLITE_RANGE,
                    "The statement takes " + std::to_string(expected) + " parameters, " +
                        std::to_string(values.size()) + " were given");
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i) + 1, values[i]);
}

void Statement::clearBindings()
{
    check(sqlite3_clear_bindings(m_stmt));
}

// Errors leave as exceptions, so false has the single meaning that the rows are used up.
bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is reported by reset as well; clear it so that the statement can run again.
    sqlite3_reset(m_stmt);
    throwError(m_db, rc);
}

void Statement::reset()
{
    // reset repeats the last step's error, which step has already thrown.
    sqlite3_reset(m_stmt);
}

// Rows the statement returns are stepped over and dropped. The count is that of the connection's
// latest INSERT, UPDATE or DELETE, so after another kind of statement it still tells of the
// earlier write.
int Statement::run()
{
    while (step()) {
    }
    return sqlite3_changes(m_db);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int Statement::columnIndex(const QString &name) const
{
    if (!m_columnIndexBuilt) {
        const int count = columnCount();
        m_columnIndex.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString columnName = this->columnName(i);
            // The first column of a name wins: if a join yields "id" at 0 and again at 3, the
            // lookup gives 0.
            if (!m_columnIndex.contains(columnName))
                m_columnIndex.insert(columnName, i);
        }
        m_columnIndexBuilt = true;
    }
    return m_columnIndex.value(name, -1);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::columnText(int column) const
{
    // The text is fetched before its size, as in valueOf, so that the size counts UTF-8 bytes. A
    // number column is converted to text by SQLite.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QString::fromUtf8(text, size);
}

QByteArray Statement::columnBlob(int column) const
{
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QByteArray(static_cast<const char *>(data), size);
}

Value Statement::columnValue(int column) const
{
    return valueOf(m_stmt, column);
}

QString Statement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_stmt));
}

// ---- ResultSet ----

ResultSet ResultSet::collect(Statement &statement)
{
    ResultSet set;
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i) {
        const QString name = statement.columnName(i);
        set.m_columnNames.append(name);
        if (!set.m_columnIndex.contains(name))
            set.m_columnIndex.insert(name, i);
    }
    set.m_columnCount = static_cast<std::size_t>(count);
    while (statement.step()) {
        for (int i = 0; i < count; ++i)
            set.m_values.push_back(statement.columnValue(i));
        ++set.m_rowCount;
    }
    return set;
}

int ResultSet::columnIndex(const QString &name) const
{
    return m_columnIndex.value(name, -1);
}

int ResultRow::columnCount() const
{
    return static_cast<int>(m_set->columnNames().size());
}

int ResultRow::columnIndex(const QString &name) const
{
    return m_set->columnIndex(name);
}

// Points into the set, so the set must outlive both the row and the reference. The index is not
// checked: the -1 that columnIndex gives for an unknown name must be caught by the caller.
const Value &ResultRow::value(int column) const
{
    return m_set->values(m_row)[static_cast<std::size_t>(column)];
}

bool ResultRow::isNull(int column) const
{
    return sqlite::isNull(value(column));
}

// Reals lose their fraction toward zero: -2.7 gives -2. Text and blobs go through a double, so "
// 12.9 " gives 12, while "7 tiles" does not parse as a whole and gives 0.
std::int64_t ResultRow::columnInt64(int column) const
{
    struct Visitor {
        std::int64_t operator()(Null) const { return 0; }
        std::int64_t operator()(std::int64_t v) const { return v; }
        std::int64_t operator()(double v) const { return static_cast<std::int64_t>(v); }
        std::int64_t operator()(const QString &v) const { return static_cast<std::int64_t>(v.trimmed().toDouble()); }
        std::int64_t operator()(const QByteArray &v) const { return static_cast<std::int64_t>(v.trimmed().toDouble()); }
    };
    return std::visit(Visitor{}, value(column));
}

double ResultRow::columnDouble(int column) const
{
    struct Visitor {
        double operator()(Null) const { return 0.0; }
        double operator()(std::int64_t v) const { return static_cast<double>(v); }
        double operator()(double v) const { return v; }
        double operator()(const QString &v) const { return v.trimmed().toDouble(); }
        double operator()(const QByteArray &v) const { return v.trimmed().toDouble(); }
    };
    return std::visit(Visitor{}, value(column));
}

QString ResultRow::columnText(int column) const
{
    struct Visitor {
        QString operator()(Null) const { return {}; }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        // 15 digits give the readable form, 0.1 rather than the 17-digit form that describe
        // prints.
        QString operator()(double v) const { return QString::number(v, 'g', 15); }
        QString operator()(const QString &v) const { return v; }
        QString operator()(const QByteArray &v) const { return QString::fromUtf8(v); }
    };
    return std::visit(Visitor{}, value(column));
}

} // namespace kivoru::sqlite
