#pragma once

#include "domain/services/board_sync_service.h"

namespace kivoru {

// Stands in for the board sync until it is built: nothing is synced and every full or
// workspace sync ends at once with the zero report, as without a connection.
class InterimBoardSyncService : public BoardSyncService {
public:
    QCoro::Task<SyncReport> syncAll() override { co_return SyncReport{}; }
    QCoro::Task<SyncReport> syncWorkspace(QString recipientId) override
    {
        Q_UNUSED(recipientId);
        co_return SyncReport{};
    }
};

} // namespace kivoru
