#pragma once

#include <QString>

#include <optional>

namespace kivoru {

// The counts of one sync run; the zero report when a run stops early.
struct SyncReport {
    int pulled = 0;
    int pushed = 0;
    int tombstoned = 0;
    int failed = 0;
    // The run met no server answer at some step: what it did not reach waits for the next run.
    bool offline = false;

    SyncReport copyWith(std::optional<int> pulled = std::nullopt, std::optional<int> pushed = std::nullopt,
                        std::optional<int> tombstoned = std::nullopt, std::optional<int> failed = std::nullopt) const
    {
        return {pulled.value_or(this->pulled), pushed.value_or(this->pushed), tombstoned.value_or(this->tombstoned),
                failed.value_or(this->failed), offline};
    }
    // "SyncReport(pulled: 1, pushed: 2, tombstoned: 0, failed: 0)", as the console lines print
    // it; ", offline" before the bracket when the run met no answer.
    QString toString() const
    {
        return QStringLiteral("SyncReport(pulled: %1, pushed: %2, tombstoned: %3, failed: %4%5)")
            .arg(pulled)
            .arg(pushed)
            .arg(tombstoned)
            .arg(failed)
            .arg(offline ? QStringLiteral(", offline") : QString());
    }

    friend bool operator==(const SyncReport &, const SyncReport &) = default;
};

} // namespace kivoru
