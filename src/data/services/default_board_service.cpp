#include "data/services/default_board_service.h"

#include "data/services/analytics_service.h"
#include "domain/repositories/user_settings_repository.h"

#include <algorithm>
#include <utility>

namespace kivoru {

DefaultBoardService::DefaultBoardService(std::shared_ptr<UserSettingsRepository> settingsRepository,
                                         std::shared_ptr<AnalyticsService> analytics)
    : m_settingsRepository(std::move(settingsRepository)), m_analytics(std::move(analytics))
{
}

QCoro::Task<> DefaultBoardService::setDefault(QString boardId, QString source)
{
    // Keep the collaborators alive across the awaits, whatever happens to this object.
    auto repository = m_settingsRepository;
    auto analytics = m_analytics;
    UserSettingsPtr settings = co_await repository->getSettings();
    UserSettingsChanges changes;
    changes.defaultBoardId = Clearable<QString>(boardId);
    co_await repository->updateSettings(settings->copyWith(changes));
    analytics->defaultBoardSet(boardId, source);
}

QCoro::Task<> DefaultBoardService::clearDefault(QString source)
{
    auto repository = m_settingsRepository;
    auto analytics = m_analytics;
    UserSettingsPtr settings = co_await repository->getSettings();
    UserSettingsChanges changes;
    changes.defaultBoardId = std::nullopt;
    co_await repository->updateSettings(settings->copyWith(changes));
    analytics->defaultBoardCleared(source);
}

QCoro::Task<> DefaultBoardService::clearIfDefault(std::vector<QString> boardIds)
{
    auto repository = m_settingsRepository;
    UserSettingsPtr settings = co_await repository->getSettings();
    const auto &current = settings->defaultBoardId;
    if (!current || std::find(boardIds.begin(), boardIds.end(), *current) == boardIds.end())
        co_return;
    UserSettingsChanges changes;
    changes.defaultBoardId = std::nullopt;
    co_await repository->updateSettings(settings->copyWith(changes));
}

} // namespace kivoru
