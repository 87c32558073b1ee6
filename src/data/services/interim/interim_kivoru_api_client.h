#pragma once

#include "domain/services/kivoru_api_client.h"

namespace kivoru {

// Stands in for the backend client until it is built: the backend is unreachable, so every
// call fails with OfflineException, as without a connection.
class InterimKivoruApiClient : public KivoruApiClient {
public:
    QCoro::Task<std::vector<std::optional<QString>>>
    translate(std::vector<QString> items, QString sourceLanguage, QString targetLanguage) override;
    QCoro::Task<Json> checkAppVersion(QString platform, QString version) override;
    QCoro::Task<Json> getBroadcast() override;
};

} // namespace kivoru
