#pragma once

// The settings repository over the settings table: rows become entities, the first read of an
// empty store creates the default record, and every write stamps updatedAt. The opening board
// is written as one field, so that it never carries back a stale copy of the other settings.

#include "data/database/user_settings_dao.h"
#include "domain/enums.h"
#include "domain/repositories/user_settings_repository.h"

#include <QLocale>

#include <functional>
#include <memory>

namespace kivoru {

// The language of the default record: Hebrew, Arabic or English by the locale's language
// (country and script play no part, "iw" counts as Hebrew); Hebrew for any other.
AppLanguage deviceDefaultLanguage(const QLocale &locale);

class SettingsRepository : public UserSettingsRepository {
public:
    using LocaleSource = std::function<QLocale()>;

    // `systemLocale` gives the device's locale when the default record is made.
    explicit SettingsRepository(std::shared_ptr<UserSettingsDao> dao, LocaleSource systemLocale = &QLocale::system);

    QCoro::Task<UserSettingsPtr> getSettings() override;
    Stream<UserSettingsPtr> watchSettings() override;
    QCoro::Task<> updateSettings(UserSettings settings) override;
    QCoro::Task<> setDefaultBoardId(std::optional<QString> boardId) override;
    QCoro::Task<bool> clearDefaultBoardIdIfAmong(std::vector<QString> boardIds) override;

    // The record stored when none exists.
    UserSettings defaultSettings() const;

private:
    std::shared_ptr<UserSettingsDao> m_dao;
    LocaleSource m_systemLocale;
};

} // namespace kivoru
