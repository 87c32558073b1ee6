#pragma once

#include "domain/repositories/user_settings_repository.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// Keeps the settings record in memory. Watchers get a record only when the test delivers one
// (or a write happens), so a test decides when the settings stream first delivers.
class FakeUserSettingsRepository : public UserSettingsRepository {
public:
    // The stored record; made with its defaults by the first read when empty.
    UserSettingsPtr current;
    // Every record written, in order, as handed to updateSettings.
    std::vector<UserSettings> writes;
    // Every one-field write of the opening board, in order (none: cleared).
    std::vector<std::optional<QString>> defaultBoardIdWrites;
    bool failReads = false;
    bool failWrites = false;

    // Stores the record and hands it to every watcher.
    void deliver(UserSettings settings)
    {
        current = std::make_shared<const UserSettings>(std::move(settings));
        m_changes.add(current);
    }
    // Hands an error to every watcher.
    void deliverError(const char *message) const
    {
        m_changes.addError(std::make_exception_ptr(std::runtime_error(message)));
    }
    bool hasWatcher() const { return m_changes.hasListener(); }

    QCoro::Task<UserSettingsPtr> getSettings() override
    {
        if (failReads)
            throw std::runtime_error("the settings could not be read");
        if (!current)
            current = std::make_shared<const UserSettings>(UserSettings::newRecord(AppLanguage::he));
        UserSettingsPtr settings = current; // co_return of a member would move it out
        co_return settings;
    }

    Stream<UserSettingsPtr> watchSettings() override { return m_changes.stream(); }

    QCoro::Task<> updateSettings(UserSettings settings) override
    {
        if (failWrites)
            throw std::runtime_error("the settings could not be written");
        writes.push_back(settings);
        deliver(std::move(settings));
        co_return;
    }

    QCoro::Task<> setDefaultBoardId(std::optional<QString> boardId) override
    {
        if (failWrites)
            throw std::runtime_error("the settings could not be written");
        writeDefaultBoardId(std::move(boardId));
        co_return;
    }

    QCoro::Task<bool> clearDefaultBoardIdIfAmong(std::vector<QString> boardIds) override
    {
        if (failWrites)
            throw std::runtime_error("the settings could not be written");
        if (!current || !current->defaultBoardId ||
            std::find(boardIds.begin(), boardIds.end(), *current->defaultBoardId) == boardIds.end())
            co_return false;
        writeDefaultBoardId(std::nullopt);
        co_return true;
    }

private:
    // As the store does it: the rest of the record kept (the defaults when there is none).
    void writeDefaultBoardId(std::optional<QString> boardId)
    {
        defaultBoardIdWrites.push_back(boardId);
        UserSettings settings = current ? *current : UserSettings::newRecord(AppLanguage::he);
        settings.defaultBoardId = std::move(boardId);
        settings.updatedAt = DateTime::now();
        deliver(std::move(settings));
    }

    BroadcastController<UserSettingsPtr> m_changes;
};

} // namespace kivoru::test
