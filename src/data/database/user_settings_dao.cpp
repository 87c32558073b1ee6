#include "data/database/user_settings_dao.h"

#include "data/database/watch_query.h"

#include <stdexcept>

namespace kivoru {

namespace {

const QString settingsRowSql = QStringLiteral("SELECT * FROM user_settings ORDER BY created_at ASC LIMIT 1");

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
        if (std::optional<UserSettingsTableData> existing =
                selectFirstRow<UserSettingsTableData>(session, settingsRowSql))
            return *existing;
        session.execute(insertCommand(*table, settings));
        std::optional<UserSettingsTableData> stored = selectFirstRow<UserSettingsTableData>(session, settingsRowSql);
        if (!stored)
            throw std::runtime_error("the settings row was not stored");
        return *stored;
    });
}

QFuture<void> UserSettingsDao::upsertSettings(const UserSettingsTableCompanion &settings) const
{
    const UserSettingsTableTable *table = &m_database->userSettingsTable();
    return m_database->run(
        [table, settings](DatabaseSession &session) { session.execute(upsertCommand(*table, settings)); });
}

} // namespace kivoru
