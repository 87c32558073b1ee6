/*
 * Writes the opening board through the settings repository and, for a plain set or clear, reports
 * it to analytics once the awaited write has succeeded. Each coroutine first copies the shared
 * pointers it needs into its own frame, so it touches no member after its first suspension.
 */
#include "data/services/default_board_service.h"

#include "data/services/analytics_service.h"
#include "domain/repositories/user_settings_repository.h"

#include <optional>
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
    co_await repository->setDefaultBoardId(boardId);
    analytics->defaultBoardSet(boardId, source);
}

QCoro::Task<> DefaultBoardService::clearDefault(QString source)
{
    auto repository = m_settingsRepository;
    auto analytics = m_analytics;
    co_await repository->setDefaultBoardId(std::nullopt);
    analytics->defaultBoardCleared(source);
}

QCoro::Task<> DefaultBoardService::clearIfDefault(std::vector<QString> boardIds)
{
    auto repository = m_settingsRepository;
    // The repository does the comparison, so nothing read here can go stale before the write.
    co_await repository->clearDefaultBoardIdIfAmong(std::move(boardIds));
}

} // namespace kivoru
