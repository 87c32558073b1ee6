#pragma once

// Data access of the settings table. The store keeps one settings row; the table allows more,
// so every read takes the row with the earliest created_at and ignores the others.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/tables.h"

#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

class UserSettingsDao {
public:
    explicit UserSettingsDao(AppDatabase &database) : m_database(&database) {}

    AppDatabase &database() const { return *m_database; }

    // The settings row, or none.
    QFuture<std::optional<UserSettingsTableData>> getSettings() const;
    // The settings row now and after every committed write to the table.
    Stream<std::optional<UserSettingsTableData>> watchSettings() const;
    // In one transaction: the settings row when there is one (unchanged); else inserts
    // `settings` and gives the settings row read again. Two racing first reads never make two
    // rows.
    QFuture<UserSettingsTableData> ensureSettings(const UserSettingsTableCompanion &settings) const;
    // Inserts the record, or updates the row of its id with the record's present members.
    QFuture<void> upsertSettings(const UserSettingsTableCompanion &settings) const;
    // In one transaction: the settings row (inserted from `defaults` first when there is none)
    // gets default_board_id = `boardId` (none writes NULL) and updated_at = now; no other
    // column is written.
    QFuture<void> setDefaultBoardId(const std::optional<QString> &boardId,
                                    const UserSettingsTableCompanion &defaults) const;
    // In one transaction: when the settings row's default_board_id is one of `boardIds`, sets
    // it to NULL and updated_at to now, and gives true; otherwise writes nothing and gives false.
    QFuture<bool> clearDefaultBoardIdIfAmong(const std::vector<QString> &boardIds) const;

private:
    AppDatabase *m_database;
};

} // namespace kivoru
