/*
 * Answers the three backend calls with one and the same OfflineException, stored in the returned
 * task and rethrown where the caller awaits it.
 */
#include "data/services/interim/interim_kivoru_api_client.h"

#include "domain/services/api_exceptions.h"

namespace kivoru {

namespace {

OfflineException unreachable()
{
    return OfflineException(QStringLiteral("no backend client in this build"));
}

} // namespace

QCoro::Task<std::vector<std::optional<QString>>> InterimKivoruApiClient::translate(std::vector<QString>,
                                                                                   QString, QString)
{
    throw unreachable();
    // The unreached co_return turns the body into a coroutine; without it the exception would
    // escape from the call instead of the await.
    co_return {};
}

QCoro::Task<Json> InterimKivoruApiClient::checkAppVersion(QString, QString)
{
    throw unreachable();
    co_return Json();
}

QCoro::Task<Json> InterimKivoruApiClient::getBroadcast()
{
    throw unreachable();
    co_return Json();
}

} // namespace kivoru
