#pragma once

#include "core/stream.h"
#include "domain/user_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// The device's one settings record. The first read of an empty store creates the default
// record, so every read gives a record.
class UserSettingsRepository {
public:
    virtual ~UserSettingsRepository() = default;

    // The stored record; made with its defaults and stored when there is none.
    virtual QCoro::Task<UserSettingsPtr> getSettings() = 0;
    // The record now and after every change of the store.
    virtual Stream<UserSettingsPtr> watchSettings() = 0;
    // Replaces the whole record, stamping updatedAt with the time of the write.
    virtual QCoro::Task<> updateSettings(UserSettings settings) = 0;
    // In one transaction: the record (created with its defaults when there is none) gets
    // defaultBoardId = boardId (none clears it) and a new updatedAt; no other field is written.
    virtual QCoro::Task<> setDefaultBoardId(std::optional<QString> boardId) = 0;
    // In one transaction: clears defaultBoardId when it is one of the ids; true when it did.
    virtual QCoro::Task<bool> clearDefaultBoardIdIfAmong(std::vector<QString> boardIds) = 0;
};

} // namespace kivoru
