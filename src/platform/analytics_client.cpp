/*
 * Provides the single explicit instantiation that the header's extern template declaration relies
 * on.
 */
#include "platform/analytics_client.h"

namespace kivoru {

template class RegisteredService<AnalyticsClient>;

} // namespace kivoru
