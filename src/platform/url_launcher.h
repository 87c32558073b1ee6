#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <memory>

namespace kivoru {

// Opens addresses in the external application (the default browser), never inside the
// program. The host registers the desktop implementation; tests register a fake.
class UrlLauncher : public RegisteredService<UrlLauncher> {
public:
    virtual ~UrlLauncher() = default;

    // True when the address was handed to an external application. May fail with an
    // exception.
    virtual QCoro::Task<bool> launchUrl(QUrl url) = 0;
};

extern template class RegisteredService<UrlLauncher>;

} // namespace kivoru
