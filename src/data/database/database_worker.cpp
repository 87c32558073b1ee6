#include "data/database/database_worker.h"

#include <pthread.h>

#include <cassert>
#include <utility>

namespace kivoru {

DatabaseWorker::~DatabaseWorker() { stop(); }

bool DatabaseWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_queue.push_back(std::move(job));
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { loop(); });
            m_threadId = m_thread.get_id();
        }
    }
    m_wake.notify_one();
    return true;
}

void DatabaseWorker::stop(Job last)
{
    assert(!isCurrentThread());
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        if (last && m_thread.joinable())
            m_queue.push_back(std::move(last));
        thread = std::move(m_thread);
    }
    m_wake.notify_one();
    if (thread.joinable())
        thread.join();
}

bool DatabaseWorker::isCurrentThread() const
{
    std::lock_guard lock(m_mutex);
    return m_threadId == std::this_thread::get_id();
}

void DatabaseWorker::loop()
{
    pthread_setname_np(pthread_self(), "kivoru-database");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job();
    }
}

} // namespace kivoru
