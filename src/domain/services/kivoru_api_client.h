#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// The one client of the backend. Every call fails with ApiException on an error answer and
// with OfflineException without an answer (api_exceptions.h).
class KivoruApiClient {
public:
    virtual ~KivoruApiClient() = default;

    // POST "/translate": one entry per entry of the answer's "translations" (none for an entry
    // that is not text), or as many nones as items when the answer has no such list.
    virtual QCoro::Task<std::vector<std::optional<QString>>>
    translate(std::vector<QString> items, QString sourceLanguage, QString targetLanguage) = 0;
    // GET "/version/check" without bearer: the answer object ("status", "update_url",
    // "min_supported", "latest").
    virtual QCoro::Task<Json> checkAppVersion(QString platform, QString version) = 0;
    // GET "/broadcast/current" without bearer: the answer object ("enabled", "text").
    virtual QCoro::Task<Json> getBroadcast() = 0;
};

} // namespace kivoru
