#pragma once

#include "platform/analytics_client.h"

namespace kivoru {

// The configuration that the program gives the analytics client: host and project key are
// settings of the build (KIVORU_ANALYTICS_HOST, KIVORU_ANALYTICS_KEY), empty unless the build
// names them, in which case the set-up fails and analytics stays silent. Every event is sent
// at once, and anything left waiting every 5 s.
AnalyticsConfig analyticsConfigFromBuild();

} // namespace kivoru
