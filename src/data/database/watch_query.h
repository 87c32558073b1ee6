#pragma once

// Watched queries: a read that runs on the read lane when its stream is listened to and again
// after every committed write that may change its rows, emitting its whole result each time
// (also when it did not change; watchEntities drops repeats further up).
//
// - Listeners of the same query (same SQL, arguments and scope, on the same store) share its
//   runs: one run after a write serves them all, and a newcomer gets the last result at once
//   when nothing was written since.
// - A write is noticed on the worker that committed it; a query whose scope it cannot have
//   touched (another table, or another key of a keyed table) does not run.
// - Writes that commit while a run is queued but has not started are covered by that run, so
//   a burst of writes costs one run, never a stale result. Results are delivered in the order
//   their runs started; an older one never follows a newer one.
// - A failing read (or a store that cannot be opened or is closed) gives an error event; the
//   watch goes on and the next write runs it again.
// - A paused listener gets nothing while paused; if it missed a result it gets the latest on
//   resume, and a write seen while every listener was paused runs the query once on resume.
//   A queued run whose listeners all left is dropped. The stream closes when the database
//   object goes.
// - Listen on the database object's thread: results are read on the worker and delivered to
//   each listener through its event loop.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/sqlite.h"
#include "data/database/table_record.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kivoru {

// Every row of a query, bound to `arguments` in order, read by column name.
template <TableRecordType Row>
std::vector<Row> selectRows(const DatabaseSession &session, const QString &sql,
                            std::span<const sqlite::Value> arguments = {})
{
    sqlite::Statement statement = session.connection().prepare(sql);
    statement.bindAll(arguments);
    return readAllRows<Row>(statement);
}

// The first row of a query, or none.
template <TableRecordType Row>
std::optional<Row> selectFirstRow(const DatabaseSession &session, const QString &sql,
                                  std::span<const sqlite::Value> arguments = {})
{
    sqlite::Statement statement = session.connection().prepare(sql);
    statement.bindAll(arguments);
    if (!statement.step())
        return std::nullopt;
    return RowReader<Row>(statement).read(statement);
}

namespace detail {

// A text naming a query's SQL and arguments, for sharing it among listeners.
QString describeQuery(const QString &sql, std::span<const sqlite::Value> arguments);

// One query shared by its listeners.
template <typename Result>
class SharedQuery final : public WatchedQuery, public std::enable_shared_from_this<SharedQuery<Result>> {
public:
    using Read = std::function<Result(DatabaseSession &)>;

    SharedQuery(std::weak_ptr<ChangeNotices> notices, QString key, WatchScope scope, Read read)
        : m_notices(std::move(notices)), m_key(std::move(key)), m_scope(std::move(scope)), m_read(std::move(read))
    {
    }

    // Listener thread.
    std::uint64_t addListener(const StreamSink<Result> &sink)
    {
        // Held while a result is chosen and pushed, so that pushes reach a listener in the
        // order their results were chosen. It is recursive for a listener that reacts at once on
        // this thread; such a listener must not wait here for the read lane (listeners react
        // through the event loop and coroutines, never by blocking).
        std::lock_guard delivering(m_deliver);
        std::unique_lock lock(m_mutex);
        const std::uint64_t id = ++m_nextListener;
        if (m_closed) {
            lock.unlock();
            sink.close();
            return id;
        }
        m_listeners.push_back({id, sink});
        if (aRunWillServeLocked())
            return id;
        if (m_last && !m_stale) {
            Result copy = *m_last;
            lock.unlock();
            sink.add(std::move(copy));
            return id;
        }
        m_runQueued = true;
        lock.unlock();
        post();
        return id;
    }

    void removeListener(std::uint64_t id)
    {
        bool empty = false;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_listeners, [id](const Listener &listener) { return listener.id == id; });
            empty = m_listeners.empty();
            if (empty)
                m_last.reset();
        }
        if (empty) {
            if (auto notices = m_notices.lock())
                notices->remove(m_key, this);
        }
    }

    void pause(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        if (Listener *listener = find(id))
            listener->paused = true;
    }

    void resume(std::uint64_t id)
    {
        std::lock_guard delivering(m_deliver);
        std::unique_lock lock(m_mutex);
        Listener *listener = find(id);
        if (!listener)
            return;
        listener->paused = false;
        if (!std::exchange(listener->missed, false))
            return;
        if (aRunWillServeLocked())
            return;
        if (m_last && !m_stale) {
            Result copy = *m_last;
            const StreamSink<Result> sink = listener->sink;
            lock.unlock();
            sink.add(std::move(copy));
            return;
        }
        m_runQueued = true;
        lock.unlock();
        post();
    }

    void changed(const TableChanges &changes) override
    {
        if (!m_scope.affectedBy(changes))
            return;
        std::unique_lock lock(m_mutex);
        if (m_closed || m_listeners.empty())
            return;
        const bool anyActive = std::any_of(m_listeners.begin(), m_listeners.end(),
                                           [](const Listener &listener) { return !listener.paused; });
        if (!anyActive) {
            m_stale = true;
            for (Listener &listener : m_listeners)
                listener.missed = true;
            return;
        }
        if (m_runQueued)
            return;
        m_runQueued = true;
        lock.unlock();
        post();
    }

    void closeStreams() override
    {
        std::vector<Listener> listeners;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            listeners.swap(m_listeners);
        }
        for (const Listener &listener : listeners)
            listener.sink.close();
    }

    void forgetResult() override
    {
        std::lock_guard lock(m_mutex);
        m_last.reset();
    }

private:
    struct Listener {
        std::uint64_t id;
        StreamSink<Result> sink;
        bool paused = false;
        bool missed = false;
    };

    // A run queued, or one under way that began after the last write and is newer than what
    // was delivered last, will reach every unpaused listener with a current result.
    bool aRunWillServeLocked() const
    {
        return m_runQueued || (m_running > 0 && !m_stale && m_runsStarted > m_runsDelivered);
    }

    Listener *find(std::uint64_t id)
    {
        for (Listener &listener : m_listeners) {
            if (listener.id == id)
                return &listener;
        }
        return nullptr;
    }

    // Called without the lock, with m_runQueued just set.
    void post()
    {
        auto self = this->shared_from_this();
        auto started = std::make_shared<bool>(false);
        const std::shared_ptr<ChangeNotices> notices = m_notices.lock();
        const bool queued = notices && notices->submitRead(
                                           [self, started](DatabaseSession &session) {
                                               *started = true;
                                               self->runOnce(session);
                                           },
                                           [self, started](std::exception_ptr failure) {
                                               // Only a run that could not start fails here: the store is
                                               // closed or cannot be opened.
                                               if (failure)
                                                   self->failed(failure, !*started);
                                           });
        if (!queued)
            failed(std::make_exception_ptr(DatabaseClosedError()), true);
    }

    // Worker.
    void runOnce(DatabaseSession &session)
    {
        std::uint64_t run = 0;
        {
            std::lock_guard lock(m_mutex);
            // Cleared before reading: a write committed from here on needs a run of its own.
            m_runQueued = false;
            if (m_listeners.empty() || m_closed)
                return; // nobody is left to read for
            m_stale = false;
            run = ++m_runsStarted;
            ++m_running;
        }
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(m_read(session));
        } catch (...) {
            failure = std::current_exception();
        }

        std::vector<StreamSink<Result>> targets;
        std::lock_guard delivering(m_deliver);
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            if (run < m_runsDelivered)
                return; // a newer run has delivered already
            m_runsDelivered = run;
            if (result)
                m_last = *result;
            for (Listener &listener : m_listeners) {
                if (listener.paused)
                    listener.missed = listener.missed || result.has_value();
                else
                    targets.push_back(listener.sink);
            }
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (failure)
                targets[i].addError(failure);
            else if (i + 1 == targets.size())
                targets[i].add(std::move(*result));
            else
                targets[i].add(*result);
        }
    }

    void failed(std::exception_ptr failure, bool neverStarted)
    {
        std::vector<StreamSink<Result>> targets;
        std::lock_guard delivering(m_deliver);
        {
            std::lock_guard lock(m_mutex);
            if (neverStarted)
                m_runQueued = false;
            for (const Listener &listener : m_listeners) {
                if (!listener.paused)
                    targets.push_back(listener.sink);
            }
        }
        for (const auto &sink : targets)
            sink.addError(failure);
    }

    const std::weak_ptr<ChangeNotices> m_notices;
    const QString m_key;
    const WatchScope m_scope;
    const Read m_read;

    std::recursive_mutex m_deliver; // taken before m_mutex, never after it
    std::mutex m_mutex;
    std::vector<Listener> m_listeners;
    std::uint64_t m_nextListener = 0;
    bool m_runQueued = false;
    bool m_stale = false;
    bool m_closed = false;
    std::optional<Result> m_last;
    std::uint64_t m_runsStarted = 0;
    std::uint64_t m_runsDelivered = 0;
    int m_running = 0;
};

template <typename Result>
Stream<Result> watchShared(AppDatabase &database, WatchScope scope, QString key,
                           std::function<Result(DatabaseSession &)> read)
{
    std::weak_ptr<ChangeNotices> notices = database.notices();
    return Stream<Result>([notices, scope = std::move(scope), key = std::move(key),
                           read = std::move(read)](const StreamSink<Result> &sink) {
        const std::shared_ptr<ChangeNotices> live = notices.lock();
        if (!live) {
            sink.close();
            return;
        }
        const QString fullKey = key.isEmpty() ? live->uniqueKey()
                                              : scope.describe() + QLatin1Char('|') +
                                                    QLatin1String(typeid(Result).name()) + QLatin1Char('|') + key;
        auto query = std::static_pointer_cast<SharedQuery<Result>>(live->acquire(
            fullKey, [&] { return std::make_shared<SharedQuery<Result>>(notices, fullKey, scope, read); }));
        const std::uint64_t id = query->addListener(sink);
        sink.onPause([query, id] { query->pause(id); });
        sink.onResume([query, id] { query->resume(id); });
        sink.onCancel([query, id] { query->removeListener(id); });
    });
}

} // namespace detail

// A stream of `read`'s result: run on listen and after every committed write that the scope
// covers. `read` runs on the read worker. Each such stream is a query of its own (no sharing:
// the function cannot be compared).
template <typename Result>
Stream<Result> watchQuery(AppDatabase &database, WatchScope scope, std::function<Result(DatabaseSession &)> read)
{
    return detail::watchShared<Result>(database, std::move(scope), QString(), std::move(read));
}

// As watchQuery, but listeners that give the same scope and name share one query: the name
// stands for the read (one name, one read), so the board's id belongs in it.
template <typename Result>
Stream<Result> watchNamedQuery(AppDatabase &database, WatchScope scope, QString name,
                               std::function<Result(DatabaseSession &)> read)
{
    return detail::watchShared<Result>(database, std::move(scope), QStringLiteral("named|") + name, std::move(read));
}

// The rows of one SQL query as a watched query.
template <TableRecordType Row>
Stream<std::vector<Row>> watchRows(AppDatabase &database, WatchScope scope, QString sql,
                                   std::vector<sqlite::Value> arguments = {})
{
    QString key = detail::describeQuery(sql, arguments);
    return detail::watchShared<std::vector<Row>>(
        database, std::move(scope), std::move(key),
        [sql = std::move(sql), arguments = std::move(arguments)](DatabaseSession &session) {
            return selectRows<Row>(session, sql, arguments);
        });
}

// The first row of one SQL query, or none, as a watched query.
template <TableRecordType Row>
Stream<std::optional<Row>> watchFirstRow(AppDatabase &database, WatchScope scope, QString sql,
                                         std::vector<sqlite::Value> arguments = {})
{
    QString key = QStringLiteral("first|") + detail::describeQuery(sql, arguments);
    return detail::watchShared<std::optional<Row>>(
        database, std::move(scope), std::move(key),
        [sql = std::move(sql), arguments = std::move(arguments)](DatabaseSession &session) {
            return selectFirstRow<Row>(session, sql, arguments);
        });
}

} // namespace kivoru
