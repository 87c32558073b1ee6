#include "data/repositories/settings_repository.h"

#include "core/date_time.h"
#include "data/models/user_settings_mapper.h"

#include <QCoro/QCoroFuture>

#include <exception>
#include <optional>
#include <utility>

namespace kivoru {

AppLanguage deviceDefaultLanguage(const QLocale &locale)
{
    // QLocale reads the deprecated "iw" as Hebrew already.
    switch (locale.language()) {
    case QLocale::Arabic:
        return AppLanguage::ar;
    case QLocale::English:
        return AppLanguage::en;
    default:
        return AppLanguage::he;
    }
}

SettingsRepository::SettingsRepository(std::shared_ptr<UserSettingsDao> dao, LocaleSource systemLocale)
    : m_dao(std::move(dao)), m_systemLocale(std::move(systemLocale))
{
}

namespace {

UserSettings makeDefaultSettings(const SettingsRepository::LocaleSource &systemLocale)
{
    return UserSettings::newRecord(deviceDefaultLanguage(systemLocale ? systemLocale() : QLocale::system()));
}

UserSettingsPtr settingsEntityOf(const UserSettingsTableData &row)
{
    return std::make_shared<const UserSettings>(UserSettingsDataMapper::toEntity(row));
}

// The stored record, created with the defaults when the table is empty. Holds its own
// references, so a stream may call it after the repository is gone.
QCoro::Task<UserSettingsPtr> loadSettings(std::shared_ptr<UserSettingsDao> dao,
                                          SettingsRepository::LocaleSource systemLocale)
{
    std::optional<UserSettingsTableData> row = co_await dao->getSettings();
    if (!row) {
        const UserSettingsTableCompanion record =
            UserSettingsEntityMapper::toCompanion(makeDefaultSettings(systemLocale));
        row = co_await dao->ensureSettings(record);
    }
    UserSettingsPtr settings = settingsEntityOf(*row);
    co_return settings;
}

} // namespace

UserSettings SettingsRepository::defaultSettings() const
{
    return makeDefaultSettings(m_systemLocale);
}

QCoro::Task<UserSettingsPtr> SettingsRepository::getSettings()
{
    return loadSettings(m_dao, m_systemLocale);
}

Stream<UserSettingsPtr> SettingsRepository::watchSettings()
{
    // A row is mapped at once; no row means an empty store, so the record is created (and
    // the watched query then delivers the stored row again).
    Stream<std::optional<UserSettingsTableData>> rows = m_dao->watchSettings();
    return Stream<UserSettingsPtr>(
        [rows, dao = m_dao, locale = m_systemLocale](const StreamSink<UserSettingsPtr> &sink) {
            sink.bind(rows.listen(
                [sink, dao, locale](const std::optional<UserSettingsTableData> &row) {
                    if (row) {
                        sink.add(settingsEntityOf(*row));
                        return;
                    }
                    // Runs on by itself; its result or error goes to this listener.
                    [](std::shared_ptr<UserSettingsDao> source, SettingsRepository::LocaleSource systemLocale,
                       StreamSink<UserSettingsPtr> out) -> QCoro::Task<> {
                        try {
                            UserSettingsPtr created = co_await loadSettings(std::move(source), std::move(systemLocale));
                            out.add(std::move(created));
                        } catch (...) {
                            out.addError(std::current_exception());
                        }
                    }(dao, locale, sink);
                },
                [sink](std::exception_ptr error) { sink.addError(std::move(error)); }, [sink] { sink.close(); }));
        });
}

QCoro::Task<> SettingsRepository::updateSettings(UserSettings settings)
{
    settings.updatedAt = DateTime::now();
    std::shared_ptr<UserSettingsDao> dao = m_dao;
    const UserSettingsTableCompanion record = UserSettingsEntityMapper::toCompanion(settings);
    co_await dao->upsertSettings(record);
}

QCoro::Task<> SettingsRepository::setDefaultBoardId(std::optional<QString> boardId)
{
    std::shared_ptr<UserSettingsDao> dao = m_dao;
    const UserSettingsTableCompanion defaults = UserSettingsEntityMapper::toCompanion(defaultSettings());
    co_await dao->setDefaultBoardId(boardId, defaults);
}

QCoro::Task<bool> SettingsRepository::clearDefaultBoardIdIfAmong(std::vector<QString> boardIds)
{
    std::shared_ptr<UserSettingsDao> dao = m_dao;
    const bool cleared = co_await dao->clearDefaultBoardIdIfAmong(boardIds);
    co_return cleared;
}

} // namespace kivoru
