#pragma once

// A clock that a test moves on by hand, installed for its lifetime: it runs the shared
// controls' delays (UiDelay) and drives every Qt animation of the test's thread, so what a
// test sees depends on the time it gave, never on how fast the machine is.
#include "presentation/widgets/ui_clock.h"
#include "support/event_loop.h"

#include <QAnimationDriver>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace kivoru::test {

class ManualUiClock : public UiClock {
public:
    // Animations step once per frame, so they pass through the values between their ends.
    static constexpr std::chrono::milliseconds kFrame{16};

    ManualUiClock() : m_driver(*this)
    {
        UiClock::install(this);
        m_driver.install();
    }
    ~ManualUiClock() override
    {
        m_driver.uninstall();
        if (UiClock::installed() == this)
            UiClock::install(nullptr);
        for (const Pending &pending : std::exchange(m_pending, {}))
            drop(pending.delay);
    }
    ManualUiClock(const ManualUiClock &) = delete;
    ManualUiClock &operator=(const ManualUiClock &) = delete;

    std::chrono::milliseconds now() const { return m_now; }

    // Moves time on by `by`, a frame at a time: animations step, each delay goes off at the
    // moment it falls due, and what they post is delivered before the next step. Animations
    // started since the last step join in first.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds end = m_now + by;
        do {
            deliverPosted();
            std::chrono::milliseconds next = std::min(end, m_now + kFrame);
            for (const Pending &pending : m_pending)
                next = std::min(next, pending.due);
            m_now = std::max(m_now, next);
            // Stepping a driver that is not running would start it with no animation to drive.
            if (m_driver.isRunning())
                m_driver.advance();
            fireDue();
        } while (m_now < end);
        deliverPosted();
    }

protected:
    void schedule(UiDelay *delay, std::chrono::milliseconds after) override
    {
        m_pending.push_back({delay, m_now + after, m_started++});
    }
    void cancel(UiDelay *delay) override
    {
        std::erase_if(m_pending, [delay](const Pending &pending) { return pending.delay == delay; });
    }

private:
    // An animation that starts registers in two queued steps before the driver runs for it.
    static void deliverPosted()
    {
        for (int pass = 0; pass < 3; ++pass)
            processPendingEvents();
    }

    struct Pending {
        UiDelay *delay;
        std::chrono::milliseconds due;
        std::uint64_t order;
    };

    // Due delays go off in the order of their moments, ties in the order they were started;
    // one that starts another delay that is already due sets that off too.
    void fireDue()
    {
        for (;;) {
            auto first = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->due <= m_now && (first == m_pending.end() || it->due < first->due ||
                                         (it->due == first->due && it->order < first->order)))
                    first = it;
            }
            if (first == m_pending.end())
                return;
            UiDelay *delay = first->delay;
            m_pending.erase(first);
            fire(delay);
        }
    }

    // Qt's animations read their time from the installed driver and step when it advances.
    class Driver : public QAnimationDriver {
    public:
        explicit Driver(const ManualUiClock &clock) : m_clock(clock) {}
        qint64 elapsed() const override { return (m_clock.m_now - m_startedAt).count(); }

    protected:
        void start() override
        {
            m_startedAt = m_clock.m_now;
            QAnimationDriver::start();
        }

    private:
        const ManualUiClock &m_clock;
        std::chrono::milliseconds m_startedAt{0};
    };

    std::chrono::milliseconds m_now{0};
    std::vector<Pending> m_pending;
    std::uint64_t m_started = 0;
    Driver m_driver;
};

} // namespace kivoru::test
