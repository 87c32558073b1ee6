/*
 * Runs posted jobs on a single thread that post() starts on demand. The queue, the stop flag and
 * the thread id sit in a shared State under one mutex; loop() takes a job out under it and runs
 * the job unlocked, so a job may call post() itself. stop() ends intake and, from another thread,
 * joins once the queue has drained.
 */
#include "data/database/database_worker.h"

#include <pthread.h>

#include <utility>

namespace kivoru {

DatabaseWorker::DatabaseWorker(const char *threadName) : m_name(threadName) {}

DatabaseWorker::~DatabaseWorker()
{
    if (isCurrentThread()) {
        std::deque<Job> dropped;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
            dropped.swap(m_state->queue);
        }
        m_state->wake.notify_one();
        if (m_thread.joinable())
            m_thread.detach();
        return; // the dropped jobs are destroyed here, outside the lock
    }
    stop();
}

bool DatabaseWorker::post(Job job)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->queue.push_back(std::move(job));
        if (!m_thread.joinable()) {
            // Started with the mutex held: loop() blocks on it until threadId is stored, so even
            // the first job gets the right answer from isCurrentThread().
            m_thread = std::thread(&DatabaseWorker::loop, m_state, m_name);
            m_state->threadId = m_thread.get_id();
        }
    }
    m_state->wake.notify_one();
    return true;
}

void DatabaseWorker::stop(Job last)
{
    const bool onWorker = isCurrentThread();
    std::thread thread;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping) {
            m_state->stopping = true;
            // With no thread started there is nothing to run `last`, so it is not queued.
            if (last && m_thread.joinable())
                m_state->queue.push_back(std::move(last));
        }
        // A job cannot join its own thread: the thread stays for a later call to join.
        if (!onWorker)
            thread = std::move(m_thread);
    }
    m_state->wake.notify_one();
    if (thread.joinable())
        thread.join();
}

bool DatabaseWorker::isCurrentThread() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->threadId == std::this_thread::get_id();
}

std::size_t DatabaseWorker::pending() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->queue.size();
}

void DatabaseWorker::loop(std::shared_ptr<State> state, const char *name)
{
    // Linux takes at most 15 characters plus the terminator; the default "kivoru-database" uses
    // all 15.
    pthread_setname_np(pthread_self(), name);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // An empty queue here means stopping is set, so jobs queued before the stop still run
            // first.
            if (state->queue.empty())
                return;
            job = std::move(state->queue.front());
            state->queue.pop_front();
        }
        job();
    }
}

} // namespace kivoru
