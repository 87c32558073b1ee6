#pragma once

// Holding one lane of a store, so that a test decides when work queued behind it may run.

#include "data/database/app_database.h"
#include "data/database/database_test_helpers.h"
#include "support/event_loop.h"

#include <QFuture>

#include <atomic>
#include <chrono>
#include <future>

namespace kivoru::test {

// Holds a lane until released (or until a generous bound, so that a fault fails the test
// instead of hanging it).
class LaneBlock {
public:
    explicit LaneBlock(AppDatabase &db, DatabaseLane lane = DatabaseLane::write)
    {
        auto released = m_release.get_future().share();
        auto hold = [released, entered = &m_entered](DatabaseSession &) {
            entered->store(true);
            return released.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        };
        m_done = lane == DatabaseLane::write ? db.run(hold) : db.read(hold);
        waitUntil([this] { return m_entered.load(); }, 10000);
    }
    LaneBlock(const LaneBlock &) = delete;
    LaneBlock &operator=(const LaneBlock &) = delete;
    ~LaneBlock() { release(); }
    // True when the lane was released in time, false when the bound ran out.
    bool release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
        return await(m_done);
    }

private:
    std::atomic<bool> m_entered{false};
    std::promise<void> m_release;
    bool m_released = false;
    QFuture<bool> m_done;
};

} // namespace kivoru::test
