#pragma once

#include "core/stream.h"
#include "domain/user_settings.h"

#include <QCoro/QCoroTask>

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
};

} // namespace kivoru
