#pragma once

// The notices of one store's committed writes. Each commit's changes go, on the worker that
// committed, to the store's watched queries (which then queue their next run on the read lane)
// and, through the database object's event loop, to its tablesUpdated signal. A hold (a sync,
// a batch of edits) keeps the notices back and hands them over merged, once, when released.
//
// It also keeps the registry of watched queries, so that listeners of the same query share one
// run of it.

#include "data/database/database_connection.h"
#include "data/database/table_changes.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kivoru {

// A watched query as the notices see it.
class WatchedQuery {
public:
    virtual ~WatchedQuery() = default;
    // Any thread (the committing worker, or the thread releasing a hold).
    virtual void changed(const TableChanges &changes) = 0;
    // The store is going: the query's streams close.
    virtual void closeStreams() = 0;
    // The store was closed: the last result no longer stands for it.
    virtual void forgetResult() = 0;
};

class ChangeNotices;

// Keeps the notices of a store back while it lives; released (or destroyed) on the thread that
// made it. Holds nest: the notices go out when the last one ends.
class NoticeHold {
public:
    NoticeHold() = default;
    NoticeHold(NoticeHold &&other) noexcept : m_notices(std::exchange(other.m_notices, {})) {}
    NoticeHold &operator=(NoticeHold &&other) noexcept;
    NoticeHold(const NoticeHold &) = delete;
    NoticeHold &operator=(const NoticeHold &) = delete;
    ~NoticeHold() { release(); }

    void release();

private:
    friend class ChangeNotices;
    explicit NoticeHold(std::weak_ptr<ChangeNotices> notices) : m_notices(std::move(notices)) {}
    std::weak_ptr<ChangeNotices> m_notices;
};

class ChangeNotices : public std::enable_shared_from_this<ChangeNotices> {
public:
    // Hands a notice on to the database object's signal.
    using Forward = std::function<void(const TableChanges &changes)>;

    ChangeNotices(DatabaseConnection *connection, Forward forward);

    // Any thread.
    void publish(const TableChanges &changes);
    NoticeHold hold();

    // The query registered under `key`, or the one `make` gives, registered under it. A query
    // asks to be removed when its last listener leaves.
    std::shared_ptr<WatchedQuery> acquire(const QString &key,
                                          const std::function<std::shared_ptr<WatchedQuery>()> &make);
    void remove(const QString &key, const WatchedQuery *query);
    // A unique key for a query that is never shared.
    QString uniqueKey();

    // Queues a watched query's run on the read lane; false once the store is going, and done
    // is not called then.
    bool submitRead(std::function<void(DatabaseSession &)> body, DatabaseConnection::Completion done);

    // The store was closed: no query hands out its last result any more.
    void storeClosed();
    // The database object is going: every query's streams close, no run is queued any more.
    void shutdown();

private:
    friend class NoticeHold;
    void releaseHold();
    void deliver(const TableChanges &changes);
    std::vector<std::shared_ptr<WatchedQuery>> liveQueries();

    std::mutex m_mutex;
    DatabaseConnection *m_connection;
    Forward m_forward;
    bool m_shutDown = false;
    int m_holds = 0;
    TableChanges m_held;
    QHash<QString, std::weak_ptr<WatchedQuery>> m_queries;
    std::uint64_t m_nextKey = 0;
};

} // namespace kivoru
