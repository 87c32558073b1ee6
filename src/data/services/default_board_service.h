#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace kivoru {

class AnalyticsService;
class UserSettingsRepository;

// Sets and clears the opening board (the settings record's defaultBoardId) and reports the
// change with the place it came from ("board_settings", "home_menu", "app_settings"). Only that
// field is written, in one transaction, so a settings change made meanwhile elsewhere is kept.
// A failed settings write ends the operation with its error, before any report; the reports
// are not waited for.
class DefaultBoardService {
public:
    DefaultBoardService(std::shared_ptr<UserSettingsRepository> settingsRepository,
                        std::shared_ptr<AnalyticsService> analytics);

    // Replaces any opening board; the board's existence is not checked.
    QCoro::Task<> setDefault(QString boardId, QString source);
    // Writes and reports also when no opening board was set.
    QCoro::Task<> clearDefault(QString source);
    // Clears the opening board when it is one of the ids (deleted boards); writes nothing and
    // reports nothing otherwise.
    QCoro::Task<> clearIfDefault(std::vector<QString> boardIds);

private:
    std::shared_ptr<UserSettingsRepository> m_settingsRepository;
    std::shared_ptr<AnalyticsService> m_analytics;
};

} // namespace kivoru
