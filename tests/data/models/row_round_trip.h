#pragma once

// Writes a partial-update record into a fresh in-memory table and reads the stored row back,
// so that mapper tests see exactly what the store would hand them.

#include "data/database/sqlite.h"
#include "data/database/table_record.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kivoru::test {

template <typename Table> typename Table::Row storeAndReadBack(const typename Table::Companion &record)
{
    const Table table;
    sqlite::Connection connection = sqlite::Connection::openInMemory();
    connection.executeScript(table.createTableSql());
    connection.execute(insertCommand(table, record));
    sqlite::Statement select = connection.prepare(QStringLiteral("SELECT * FROM ") + table.tableName());
    auto rows = readAllRows<typename Table::Row>(select);
    if (rows.size() != 1)
        throw std::logic_error("expected exactly one stored row");
    return rows.front();
}

// True when every member of the record is present (only rowid may be absent).
template <typename Companion> testing::AssertionResult everyMemberPresent(const Companion &record)
{
    QStringList missing;
    forEachField(record, [&](const ColumnSpec &spec, const auto &member) {
        if (!member.isPresent())
            missing << QLatin1String(spec.field);
    });
    if (!missing.isEmpty())
        return testing::AssertionFailure() << "absent: " << missing.join(QStringLiteral(", ")).toStdString();
    if (record.rowid.isPresent())
        return testing::AssertionFailure() << "rowid is set";
    return testing::AssertionSuccess();
}

} // namespace kivoru::test
