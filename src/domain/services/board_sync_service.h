#pragma once

#include "domain/services/sync_report.h"

#include <QCoro/QCoroTask>

namespace kivoru {

// Keeps the signed-in account's boards in step with the backend.
class BoardSyncService {
public:
    virtual ~BoardSyncService() = default;

    // The full sync of the signed-in account. Single-flight: a call while one runs gets the
    // running one. Never fails: failures of its steps are counted in the report and shown
    // through the sync status; without a connection it ends at once with the zero report.
    virtual QCoro::Task<SyncReport> syncAll() = 0;
    // Ends what the service keeps running (session subscription, waiting pushes).
    virtual void dispose() {}
};

} // namespace kivoru
