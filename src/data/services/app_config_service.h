#pragma once

#include "domain/services/app_config_service.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/preferences.h"

#include <memory>

namespace kivoru {

// Fetches the backend's application configuration and keeps the answer whole under the
// preference "kivoru_app_config".
class BackendAppConfigService : public AppConfigService {
public:
    static inline const QString preferenceKey = QStringLiteral("kivoru_app_config");

    explicit BackendAppConfigService(std::shared_ptr<KivoruApiClient> client);

    QCoro::Task<bool> sync() override;

private:
    std::shared_ptr<KivoruApiClient> m_client;
    // Fetched at the first use and kept.
    std::shared_ptr<Preferences> m_preferences;
};

} // namespace kivoru
