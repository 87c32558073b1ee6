#pragma once

#include "domain/services/propagation_outcome.h"
#include "domain/services/sync_report.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

namespace kivoru {

// Keeps the signed-in account's boards in step with the backend.
class BoardSyncService {
public:
    virtual ~BoardSyncService() = default;

    // The full sync of the signed-in account. Single-flight: a call while one runs gets the
    // running one. Never fails: failures of its steps are counted in the report and shown
    // through the sync status; without a connection it ends at once with the zero report.
    virtual QCoro::Task<SyncReport> syncAll() = 0;
    // Reconciles and pushes the boards managed for one patient (`recipientId`, the patient's
    // user id). Single-flight per patient: a call while one for the same patient runs gets the
    // running one. May throw; boards that could not be synced are counted in `failed`.
    virtual QCoro::Task<SyncReport> syncWorkspace(QString recipientId) = 0;
    // Schedules a push of the board 2 s after the last request for it; a newer request
    // releases a waiting one. Callers do not wait for it. Until pushing is built: nothing.
    virtual QCoro::Task<> pushBoard(QString boardId)
    {
        Q_UNUSED(boardId);
        co_return;
    }
    // Reconciles the built-in boards of the interface language with the backend.
    virtual QCoro::Task<SyncReport> syncBuiltinBoards() { co_return SyncReport{}; }
    // Copies the boards into each recipient's workspace on the backend, one recipient after
    // the other, calling `onProgress` after each. A recipient whose copy fails is counted as
    // failed. Until the backend copy exists every recipient counts as failed.
    virtual QCoro::Task<PropagationOutcome> propagateBoards(QStringList boardIds, PropagationProgress onProgress,
                                                            std::vector<PropagationRecipient> recipients)
    {
        Q_UNUSED(boardIds);
        PropagationOutcome outcome;
        outcome.total = static_cast<int>(recipients.size());
        int done = 0;
        for (std::size_t i = 0; i < recipients.size(); ++i) {
            ++outcome.failed;
            if (onProgress)
                onProgress(++done, outcome.total);
        }
        co_return outcome;
    }
    // Ends what the service keeps running (session subscription, waiting pushes).
    virtual void dispose() {}
};

} // namespace kivoru
