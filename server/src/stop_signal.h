#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kivoru::server {

// Lets waits inside request handlers end early when the server stops.
class StopSignal {
public:
    // Waits for the duration or until stop(); true when stopped.
    bool waitFor(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, duration, [this] { return m_stopped; });
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_condition.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stopped = false;
};

} // namespace kivoru::server
