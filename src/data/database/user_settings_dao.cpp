/*
 * Reads and changes the application's settings as one row, taken to be the oldest in the table.
 * Methods that need the row to exist go through a shared helper that inserts the caller's defaults
 * when the table is empty. Changes of the opening board find the row and write it inside one
 * transaction, so the row cannot change between the two steps.
 */
#include "data/database/user_settings_dao.h"

#include "data/database/watch_query.h"

#include <algorithm>
#include <stdexcept>

namespace kivoru {

namespace {

// Should the table hold several rows, each read here settles on the one created first, so a later
// row does not replace it.
const QString settingsRowSql = QStringLiteral("SELECT * FROM user_settings ORDER BY created_at ASC LIMIT 1");

// Inside a transaction: the settings row; else `defaults` inserted and read again.
UserSettingsTableData ensuredSettingsRow(const DatabaseSession &session, const UserSettingsTableTable &table,
                                         const UserSettingsTableCompanion &defaults)
{
    // When a row exists, the defaults are ignored entirely, not merged into it.
    if (std::optional<UserSettingsTableData> existing = selectFirstRow<UserSettingsTableData>(session, settingsRowSql))
        return *existing;
    session.execute(insertCommand(table, defaults));
    // Read back rather than built from the defaults, so the caller gets the row as the table holds
    // it.
    std::optional<UserSettingsTableData> stored = selectFirstRow<UserSettingsTableData>(session, settingsRowSql);
    // Throwing inside the transaction undoes the insert and fails the caller's future.
    if (!stored)
        throw std::runtime_error("the settings row was not stored");
    return *stored;
}

// Inside a transaction: writes the opening board of the row with that id, and the stamp.
void writeDefaultBoardId(const DatabaseSession &session, const UserSettingsTableTable &table, const QString &rowId,
                         const std::optional<QString> &boardId)
{
    UserSettingsTableCompanion record;
    // An empty optional is written as NULL and so clears the opening board; it does not mean
    // "leave unchanged".
    record.defaultBoardId = boardId;
    record.updatedAt = DateTime::now();
    if (const std::optional<sqlite::Command> command =
            updateCommand(table, record, QStringLiteral("\"id\" = ?"), {rowId}))
        session.execute(*command);
}

} // namespace

QFuture<std::optional<UserSettingsTableData>> UserSettingsDao::getSettings() const
{
    return m_database->read(
        [](DatabaseSession &session) { return selectFirstRow<UserSettingsTableData>(session, settingsRowSql); });
}

Stream<std::optional<UserSettingsTableData>> UserSettingsDao::watchSettings() const
{
    return watchFirstRow<UserSettingsTableData>(*m_database, {QStringLiteral("user_settings")}, settingsRowSql);
}

QFuture<UserSettingsTableData> UserSettingsDao::ensureSettings(const UserSettingsTableCompanion &settings) const
{
    const UserSettingsTableTable *table = &m_database->userSettingsTable();
    return m_database->transaction([table, settings](DatabaseSession &session) -> UserSettingsTableData {
        return ensuredSettingsRow(session, *table, settings);
    });
}

QFuture<void> UserSettingsDao::upsertSettings(const UserSettingsTableCompanion &settings) const
{
    const UserSettingsTableTable *table = &m_database->userSettingsTable();
    return m_database->run(
        [table, settings](DatabaseSession &session) { session.execute(upsertCommand(*table, settings)); });
}

QFuture<void> UserSettingsDao::setDefaultBoardId(const std::optional<QString> &boardId,
                                                 const UserSettingsTableCompanion &defaults) const
{
    const UserSettingsTableTable *table = &m_database->userSettingsTable();
    // The row is ensured first because the update matches by id and would change nothing in an
    // empty table.
    return m_database->transaction([table, boardId, defaults](DatabaseSession &session) {
        const UserSettingsTableData row = ensuredSettingsRow(session, *table, defaults);
        writeDefaultBoardId(session, *table, row.id, boardId);
    });
}

// The future tells whether the opening board was cleared. With "b2" stored, the list {"b1", "b2"}
// clears it and gives true, while {"b3"} or an empty list gives false and leaves the row and its
// updated_at alone.
QFuture<bool> UserSettingsDao::clearDefaultBoardIdIfAmong(const std::vector<QString> &boardIds) const
{
    const UserSettingsTableTable *table = &m_database->userSettingsTable();
    return m_database->transaction([table, boardIds](DatabaseSession &session) {
        const std::optional<UserSettingsTableData> row = selectFirstRow<UserSettingsTableData>(session, settingsRowSql);
        // The checks run left to right, so defaultBoardId is dereferenced only once both the row
        // and its value are known to exist.
        if (!row || !row->defaultBoardId ||
            std::find(boardIds.begin(), boardIds.end(), *row->defaultBoardId) == boardIds.end())
            return false;
        writeDefaultBoardId(session, *table, row->id, std::nullopt);
        return true;
    });
}

} // namespace kivoru
