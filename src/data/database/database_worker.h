#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kivoru {

// One thread that runs jobs one at a time, in the order they were posted. The thread starts
// with the first job, so a worker that is never used costs nothing.
class DatabaseWorker {
public:
    using Job = std::function<void()>;

    explicit DatabaseWorker(const char *threadName = "kivoru-database");
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;
    // Stops the worker (see stop()). Destroyed from one of its own jobs, it drops what is still
    // queued (nothing can run against an owner that is gone) and lets the thread end by itself.
    ~DatabaseWorker();

    // Queues the job; false, and the job is dropped, once stop() has begun.
    bool post(Job job);
    // Queues `last`, refuses every later post, lets the thread run what is queued (last at the
    // end) and joins it. Called from one of the worker's own jobs it cannot wait for itself: it
    // only refuses later posts and queues `last`, and a later call from another thread joins.
    void stop(Job last = {});
    // True on the worker's own thread.
    bool isCurrentThread() const;
    // Jobs queued and not started yet.
    std::size_t pending() const;

private:
    // Shared with the thread, so that a detached thread never reaches a destroyed worker.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> queue;
        bool stopping = false;
        std::thread::id threadId;
    };
    static void loop(std::shared_ptr<State> state, const char *name);

    const char *m_name;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

} // namespace kivoru
