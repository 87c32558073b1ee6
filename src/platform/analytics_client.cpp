#include "platform/analytics_client.h"

namespace kivoru {

namespace {

std::shared_ptr<AnalyticsClient> &registered()
{
    static std::shared_ptr<AnalyticsClient> client;
    return client;
}

} // namespace

std::shared_ptr<AnalyticsClient> AnalyticsClient::instance()
{
    return registered();
}

void AnalyticsClient::setInstance(std::shared_ptr<AnalyticsClient> client)
{
    registered() = std::move(client);
}

} // namespace kivoru
