#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kivoru {

// One thread that runs jobs one at a time, in the order they were posted. The thread starts
// with the first job, so a worker that is never used costs nothing.
class DatabaseWorker {
public:
    using Job = std::function<void()>;

    DatabaseWorker() = default;
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;
    // Stops the worker (see stop()).
    ~DatabaseWorker();

    // Queues the job; false, and the job is dropped, once stop() has begun.
    bool post(Job job);
    // Queues `last`, refuses every later post, lets the thread run what is queued (last at the
    // end) and joins it. Must not be called from a job. A second call does nothing.
    void stop(Job last = {});
    // True on the worker's own thread.
    bool isCurrentThread() const;

private:
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace kivoru
