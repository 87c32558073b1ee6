/*
 * Copies the build's key and host into a fresh configuration and fixes the sending pace and debug
 * switch.
 */
#include "data/services/analytics_config.h"

namespace kivoru {

AnalyticsConfig analyticsConfigFromBuild()
{
    AnalyticsConfig config;
    config.apiKey = QStringLiteral(KIVORU_ANALYTICS_KEY);
    config.host = QStringLiteral(KIVORU_ANALYTICS_HOST);
    config.flushAt = 1;
    config.flushInterval = std::chrono::seconds(5);
    config.debug = false;
    return config;
}

} // namespace kivoru
