#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the SQLite C API. Every piece of SQL that carries outside data takes
// it as bound parameters; result columns are found by name, because upgraded files hold their
// columns in another order.
namespace kivoru::sqlite {

// SQL NULL.
struct Null {
    friend bool operator==(Null, Null) = default;
};

// One value as SQLite stores it.
using Value = std::variant<Null, std::int64_t, double, QString, QByteArray>;

inline bool isNull(const Value &value)
{
    return std::holds_alternative<Null>(value);
}
// "NULL", the number, or the text in single quotes; for messages and tests only.
QString describe(const Value &value);

// A failure reported by SQLite; what() holds SQLite's own message.
class Error : public std::runtime_error {
public:
    Error(int code, int extendedCode, const std::string &message);
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

// One statement text and its bound parameters, in order.
struct Command {
    QString sql;
    std::vector<Value> arguments;
};

class Statement;

// An open database handle; closes it when destroyed. Not thread-safe: one thread uses it.
class Connection {
public:
    // Opens (creating when missing) the file at path.
    static Connection open(const QString &path);
    // A private database that lives as long as the connection.
    static Connection openInMemory();

    Connection() = default;
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    bool isOpen() const { return m_db != nullptr; }
    void close();

    Statement prepare(const QString &sql) const;
    // Runs one or more statements that take no parameters (schema text, pragmas).
    void executeScript(const QString &sql) const;
    // Runs one statement to its end with the arguments bound in order; gives the number of
    // rows it changed.
    int execute(const QString &sql, std::span<const Value> arguments = {}) const;
    int execute(const QString &sql, std::initializer_list<Value> arguments) const;
    int execute(const Command &command) const;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    sqlite3 *handle() const { return m_db; }

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}
    sqlite3 *m_db = nullptr;
};

// A prepared statement. Columns are numbered from 0, parameters from 1 (as in SQLite).
class Statement {
public:
    Statement() = default;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    void bind(int index, const Value &value);
    // Binds the values to parameters 1..n.
    void bindAll(std::span<const Value> values);
    void bindAll(std::initializer_list<Value> values)
    {
        bindAll(std::span<const Value>(values.begin(), values.size()));
    }
    void clearBindings();

    // Advances to the next result row: true when there is one, false when done.
    bool step();
    // Makes the statement ready to run again; bindings are kept.
    void reset();
    // Steps to the end; gives the number of rows changed.
    int run();

    int columnCount() const;
    QString columnName(int column) const;
    // Index of the first result column of that name, or -1. Exact, case-sensitive match.
    int columnIndex(const QString &name) const;

    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    Value columnValue(int column) const;

    QString sql() const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    friend class Connection;
    Statement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    void check(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    // Built on the first lookup by name; the result columns of a statement do not change.
    mutable QHash<QString, int> m_columnIndex;
    mutable bool m_columnIndexBuilt = false;
};

class ResultSet;

// One row of a ResultSet; offers the same column access as a Statement positioned on a row.
class ResultRow {
public:
    ResultRow(const ResultSet &set, std::size_t row) : m_set(&set), m_row(row) {}

    int columnCount() const;
    int columnIndex(const QString &name) const;
    const Value &value(int column) const;
    bool isNull(int column) const;
    // Converted much as SQLite converts on reading: NULL reads as 0 or empty, reals and
    // integers into each other, a text holding a number as that number (other texts as 0).
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;

private:
    const ResultSet *m_set;
    std::size_t m_row;
};

// Every row of a statement's result, copied out so that it outlives the statement (results
// handed from the database thread to another).
class ResultSet {
public:
    ResultSet() = default;
    // Steps the statement to its end and keeps every row.
    static ResultSet collect(Statement &statement);

    const QStringList &columnNames() const { return m_columnNames; }
    int columnIndex(const QString &name) const;
    std::size_t size() const { return m_rowCount; }
    bool empty() const { return m_rowCount == 0; }
    ResultRow row(std::size_t index) const { return ResultRow(*this, index); }
    std::span<const Value> values(std::size_t index) const
    {
        return std::span<const Value>(m_values).subspan(index * m_columnCount, m_columnCount);
    }

private:
    QStringList m_columnNames;
    QHash<QString, int> m_columnIndex;
    // Row after row, columnCount values each: one allocation for the whole result.
    std::vector<Value> m_values;
    std::size_t m_columnCount = 0;
    std::size_t m_rowCount = 0;
};

} // namespace kivoru::sqlite
