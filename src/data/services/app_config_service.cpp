#include "data/services/app_config_service.h"

#include "data/services/debug_log_service.h"

namespace kivoru {

BackendAppConfigService::BackendAppConfigService(std::shared_ptr<KivoruApiClient> client) : m_client(std::move(client))
{
}

QCoro::Task<bool> BackendAppConfigService::sync()
{
    try {
        const Json answer = co_await m_client->fetchAppConfig();
        if (!answer.is_object())
            co_return false;
        if (!m_preferences)
            m_preferences = Preferences::instance();
        if (!m_preferences)
            co_return false;
        m_preferences->setString(preferenceKey, QString::fromStdString(answer.dump()));
        co_return true;
    } catch (const std::exception &error) {
        // ApiException or OfflineException from the request, PreferencesError from the store:
        // the configuration stored earlier stays in use.
        DebugLogService::shared().log(QStringLiteral("[AppConfig] sync failed"), error, QStringLiteral("warn"));
        co_return false;
    }
}

} // namespace kivoru
