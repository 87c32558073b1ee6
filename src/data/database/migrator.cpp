/*
 * Carries out schema steps as SQL on the held connection; addColumn only builds a statement and
 * hands it to execute().
 */
#include "data/database/migrator.h"

namespace kivoru {

void Migrator::addColumn(const QString &table, const ColumnRef &column)
{
    // The column's own definition supplies its name and type; SQLite refuses a name the table
    // already has.
    execute(QLatin1String("ALTER TABLE ") + table + QLatin1String(" ADD COLUMN ") + column.definitionSql() +
            QLatin1Char(';'));
}

void Migrator::execute(const QString &sql, std::span<const sqlite::Value> arguments) const
{
    m_connection->execute(sql, arguments);
}

void Migrator::execute(const QString &sql, std::initializer_list<sqlite::Value> arguments) const
{
    m_connection->execute(sql, arguments);
}

sqlite::ResultSet Migrator::select(const QString &sql) const
{
    sqlite::Statement statement = m_connection->prepare(sql);
    return sqlite::ResultSet::collect(statement);
}

} // namespace kivoru
