/*
 * Sends committed table changes to the registered queries and then to a callback, or merges them
 * while a hold is open. The release that ends the last hold sends the merged set down the same
 * path as an unheld publish. One mutex guards the hold count, held changes, registry and shutdown
 * flag; queries are called after it is unlocked, through strong pointers gathered under it. The
 * registry itself keeps weak pointers, so it keeps no query alive.
 */
#include "data/database/change_notices.h"

namespace kivoru {

NoticeHold &NoticeHold::operator=(NoticeHold &&other) noexcept
{
    if (this != &other) {
        // The hold already owned must end first, or its count would never be given back and
        // notices would stay held.
        release();
        m_notices = std::exchange(other.m_notices, {});
    }
    return *this;
}

void NoticeHold::release()
{
    // Emptying the member first makes a second release, such as the destructor's, do nothing.
    if (const std::shared_ptr<ChangeNotices> notices = std::exchange(m_notices, {}).lock())
        notices->releaseHold();
}

ChangeNotices::ChangeNotices(DatabaseConnection *connection, Forward forward)
    : m_connection(connection), m_forward(std::move(forward))
{
}

void ChangeNotices::publish(const TableChanges &changes)
{
    if (changes.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return;
        if (m_holds > 0) {
            m_held.merge(changes);
            return;
        }
    }
    deliver(changes);
}

void ChangeNotices::deliver(const TableChanges &changes)
{
    std::vector<std::shared_ptr<WatchedQuery>> queries;
    Forward forward;
    {
        std::lock_guard lock(m_mutex);
        queries.reserve(std::size_t(m_queries.size()));
        for (const std::weak_ptr<WatchedQuery> &weak : std::as_const(m_queries)) {
            if (auto query = weak.lock())
                queries.push_back(std::move(query));
        }
        forward = m_forward;
    }
    for (const auto &query : queries)
        query->changed(changes);
    if (forward)
        forward(changes);
}

NoticeHold ChangeNotices::hold()
{
    std::lock_guard lock(m_mutex);
    ++m_holds;
    return NoticeHold(weak_from_this());
}

void ChangeNotices::releaseHold()
{
    TableChanges held;
    {
        std::lock_guard lock(m_mutex);
        // With two holds open, the first release takes the count from 2 to 1 and sends nothing;
        // the second reaches 0 and delivers. After shutdown the held changes are dropped.
        if (--m_holds > 0 || m_shutDown)
            return;
        held = std::exchange(m_held, {});
    }
    if (!held.isEmpty())
        deliver(held);
}

std::shared_ptr<WatchedQuery> ChangeNotices::acquire(const QString &key,
                                                     const std::function<std::shared_ptr<WatchedQuery>()> &make)
{
    std::lock_guard lock(m_mutex);
    // An unknown key gives an empty weak pointer, so it is treated like an expired query.
    if (auto existing = m_queries.value(key).lock())
        return existing;
    // Runs with the non-recursive mutex locked, so make must not call uniqueKey, remove or another
    // locking method here.
    std::shared_ptr<WatchedQuery> made = make();
    m_queries.insert(key, made);
    return made;
}

void ChangeNotices::remove(const QString &key, const WatchedQuery *query)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_queries.find(key);
    if (found == m_queries.end())
        return;
    const auto current = found->lock();
    // The key may by now belong to a newer live query, which must stay registered.
    if (!current || current.get() == query)
        m_queries.erase(found);
}

QString ChangeNotices::uniqueKey()
{
    std::lock_guard lock(m_mutex);
    // Keys run "#1", "#2" and so on.
    return QStringLiteral("#%1").arg(++m_nextKey);
}

bool ChangeNotices::submitRead(std::function<void(DatabaseSession &)> body, DatabaseConnection::Completion done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return false;
    }
    // Outside the lock: a closed connection calls done at once, and done may reach back here.
    // The connection outlives every thread that can get past the check above: the database
    // object shuts the notices down on its own thread and then joins its workers.
    m_connection->submit(DatabaseLane::read, std::move(body), std::move(done));
    return true;
}

std::vector<std::shared_ptr<WatchedQuery>> ChangeNotices::liveQueries()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<WatchedQuery>> queries;
    for (const std::weak_ptr<WatchedQuery> &weak : std::as_const(m_queries)) {
        if (auto query = weak.lock())
            queries.push_back(std::move(query));
    }
    return queries;
}

void ChangeNotices::storeClosed()
{
    for (const auto &query : liveQueries())
        query->forgetResult();
}

void ChangeNotices::shutdown()
{
    std::vector<std::shared_ptr<WatchedQuery>> queries;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        m_forward = {};
        for (const std::weak_ptr<WatchedQuery> &weak : std::as_const(m_queries)) {
            if (auto query = weak.lock())
                queries.push_back(std::move(query));
        }
        // Cleared before the streams close, so a remove arriving afterwards finds no entry.
        m_queries.clear();
    }
    for (const auto &query : queries)
        query->closeStreams();
}

} // namespace kivoru
