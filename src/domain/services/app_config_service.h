#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

// The backend's application configuration, kept whole under the preference
// "kivoru_app_config" for the word overrides and replacements.
class AppConfigService {
public:
    virtual ~AppConfigService() = default;

    // Fetches and stores the configuration: true when stored, false on any failure (the
    // stored text then stays as it was). Never fails.
    virtual QCoro::Task<bool> sync() = 0;
};

} // namespace kivoru
