#pragma once

#include "domain/services/app_config_service.h"

namespace kivoru {

// Stands in for the configuration fetch until the backend client is built: nothing can be
// fetched, so every sync answers false and the stored configuration stays as it is.
class InterimAppConfigService : public AppConfigService {
public:
    QCoro::Task<bool> sync() override { co_return false; }
};

} // namespace kivoru
