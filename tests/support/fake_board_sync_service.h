#pragma once

#include "domain/services/board_sync_service.h"
#include "support/held_calls.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace kivoru::test {

// Counts full syncs; each ends at once with the zero report, or fails before it starts.
// Workspace syncs and pushes are written down; a workspace sync ends as the test scripted it
// (the next outcome in line, else the zero report) and waits while `workspaceHeld` holds it.
class FakeBoardSyncService : public BoardSyncService {
public:
    // How one workspace sync ends: with `report`, or by throwing.
    struct WorkspaceOutcome {
        SyncReport report;
        bool throws = false;
    };

    int started = 0;
    // syncAll throws before handing out a task, as a service that cannot start would.
    bool failToStart = false;
    // The recipient of every workspace sync, in the order they were asked for.
    std::vector<QString> workspaceSyncs;
    // Every board whose push was requested, in order.
    std::vector<QString> pushes;
    // Taken one per workspace sync, front first; when empty a sync ends with the zero report.
    std::deque<WorkspaceOutcome> workspaceOutcomes;
    // While holding, a workspace sync waits (after it was written down) until release().
    HeldCalls workspaceHeld;

    QCoro::Task<SyncReport> syncAll() override
    {
        ++started;
        if (failToStart)
            throw std::runtime_error("the sync could not start");
        return finished();
    }

    QCoro::Task<SyncReport> syncWorkspace(QString recipientId) override
    {
        workspaceSyncs.push_back(recipientId);
        WorkspaceOutcome outcome;
        if (!workspaceOutcomes.empty()) {
            outcome = workspaceOutcomes.front();
            workspaceOutcomes.pop_front();
        }
        co_await workspaceHeld.pass();
        if (outcome.throws)
            throw std::runtime_error("the workspace could not be synced");
        co_return outcome.report;
    }

    QCoro::Task<> pushBoard(QString boardId) override
    {
        pushes.push_back(boardId);
        co_return;
    }

    // The outcomes of the next workspace syncs.
    static WorkspaceOutcome throwing() { return {SyncReport{}, true}; }
    static WorkspaceOutcome failedBoards(int failed) { return {SyncReport{.failed = failed}, false}; }
    static WorkspaceOutcome synced(int pushed = 1) { return {SyncReport{.pushed = pushed}, false}; }

private:
    static QCoro::Task<SyncReport> finished() { co_return SyncReport{}; }
};

} // namespace kivoru::test
