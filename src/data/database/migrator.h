#pragma once

#include "data/database/sqlite.h"
#include "data/database/table_record.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <span>

namespace kivoru {

// The schema operations that creation and upgrade steps use; runs on the database's worker,
// inside the transaction of the opening.
class Migrator {
public:
    explicit Migrator(const sqlite::Connection &connection) : m_connection(&connection) {}

    const sqlite::Connection &connection() const { return *m_connection; }

    // CREATE TABLE IF NOT EXISTS with the table's current definition.
    template <typename Table> void createTable(const Table &table) { execute(table.createTableSql()); }

    // ALTER TABLE ... ADD COLUMN with the column's current definition; fails when the column
    // exists.
    void addColumn(const QString &table, const ColumnRef &column);

    void execute(const QString &sql, std::span<const sqlite::Value> arguments = {}) const;
    void execute(const QString &sql, std::initializer_list<sqlite::Value> arguments) const;
    sqlite::ResultSet select(const QString &sql) const;

private:
    const sqlite::Connection *m_connection;
};

// How a file gets its schema: onCreate for a file without one (user version 0), onUpgrade for a
// file of another version. Both run inside one transaction together with the write of the new
// user version, so a failure leaves the file as it was.
struct MigrationStrategy {
    std::function<void(Migrator &migrator)> onCreate;
    std::function<void(Migrator &migrator, int from, int to)> onUpgrade;
};

} // namespace kivoru
