#pragma once

#include "domain/services/board_sync_service.h"

#include <stdexcept>

namespace kivoru::test {

// Counts full syncs; each ends at once with the zero report, or fails before it starts.
class FakeBoardSyncService : public BoardSyncService {
public:
    int started = 0;
    // syncAll throws before handing out a task, as a service that cannot start would.
    bool failToStart = false;

    QCoro::Task<SyncReport> syncAll() override
    {
        ++started;
        if (failToStart)
            throw std::runtime_error("the sync could not start");
        return finished();
    }

private:
    static QCoro::Task<SyncReport> finished() { co_return SyncReport{}; }
};

} // namespace kivoru::test
