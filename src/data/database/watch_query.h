#pragma once

// Watched queries: a read that runs on the database worker when its stream is listened to and
// again after every committed write to one of its tables, emitting its whole result each time
// (also when it did not change; watchEntities drops repeats further up).
//
// - Each listen() gets its own run schedule; nothing is shared between listeners.
// - Writes that commit while a run is queued but has not started are covered by that run, so
//   a burst of writes costs one run, never a stale result: a run reads after every write whose
//   notice arrived before it started.
// - A failing read (or a store that cannot be opened or is closed) gives an error event; the
//   watch goes on and the next write runs it again.
// - While the subscription is paused no run starts; a write seen meanwhile runs the query once
//   on resume. Cancelling stops the watch. The stream closes when the database object goes.
// - Listen on the database object's thread: results are read on the worker and delivered to
//   the listener through its event loop.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/sqlite.h"
#include "data/database/table_record.h"

#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

// One listener's watch: when to run, and handing each result to the listener.
template <typename Result>
class QueryWatch : public std::enable_shared_from_this<QueryWatch<Result>> {
public:
    using Read = std::function<Result(DatabaseSession &)>;

    QueryWatch(AppDatabase *database, QSet<QString> tables, Read read, StreamSink<Result> sink)
        : m_database(database), m_tables(std::move(tables)), m_read(std::move(read)), m_sink(std::move(sink))
    {
    }

    void start()
    {
        std::weak_ptr<QueryWatch> weak = this->shared_from_this();
        m_updates = QObject::connect(m_database, &AppDatabase::tablesUpdated, [weak](const QSet<QString> &tables) {
            if (auto self = weak.lock(); self && self->m_tables.intersects(tables))
                self->changed();
        });
        m_destroyed = QObject::connect(m_database, &QObject::destroyed, [weak] {
            if (auto self = weak.lock())
                self->m_sink.close();
        });
        scheduleRun();
    }

    void pause() { m_paused.store(true); }

    void resume()
    {
        m_paused.store(false);
        if (m_missed.exchange(false))
            scheduleRun();
    }

    void stop()
    {
        QObject::disconnect(m_updates);
        QObject::disconnect(m_destroyed);
    }

private:
    void changed()
    {
        if (m_paused.load())
            m_missed.store(true);
        else
            scheduleRun();
    }

    void scheduleRun()
    {
        AppDatabase *database = m_database.data();
        if (!database || !m_sink.isActive() || m_runQueued.exchange(true))
            return;
        auto self = this->shared_from_this();
        // The result goes to the listener straight from the worker (the sink queues it to the
        // listener's thread), so the rows are never copied on the way.
        database
            ->run([self](DatabaseSession &session) {
                // Cleared before reading: a write committed from here on needs a run of its own.
                self->m_runQueued.store(false);
                std::optional<Result> result;
                try {
                    result.emplace(self->m_read(session));
                } catch (...) {
                    self->m_sink.addError(std::current_exception());
                    return;
                }
                self->m_sink.add(std::move(*result));
            })
            .then([self](QFuture<void> done) {
                // Only a work that never ran fails: the store is closed or cannot be opened.
                try {
                    done.waitForFinished();
                } catch (...) {
                    self->m_runQueued.store(false);
                    self->m_sink.addError(std::current_exception());
                }
            });
    }

    QPointer<AppDatabase> m_database;
    const QSet<QString> m_tables;
    const Read m_read;
    const StreamSink<Result> m_sink;
    QMetaObject::Connection m_updates;
    QMetaObject::Connection m_destroyed;
    std::atomic<bool> m_runQueued{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_missed{false};
};

} // namespace detail

// A stream of `read`'s result: run on listen and after every committed write to one of
// `tables` (SQL table names). `read` runs on the worker thread.
template <typename Result>
Stream<Result> watchQuery(AppDatabase &database, QSet<QString> tables,
                          std::function<Result(DatabaseSession &)> read)
{
    AppDatabase *db = &database;
    return Stream<Result>([db, tables = std::move(tables), read = std::move(read)](const StreamSink<Result> &sink) {
        auto watch = std::make_shared<detail::QueryWatch<Result>>(db, tables, read, sink);
        sink.onPause([watch] { watch->pause(); });
        sink.onResume([watch] { watch->resume(); });
        sink.onCancel([watch] { watch->stop(); });
        watch->start();
    });
}

// The rows of one SQL query as a watched query.
template <TableRecordType Row>
Stream<std::vector<Row>> watchRows(AppDatabase &database, QSet<QString> tables, QString sql,
                                   std::vector<sqlite::Value> arguments = {})
{
    return watchQuery<std::vector<Row>>(
        database, std::move(tables),
        [sql = std::move(sql), arguments = std::move(arguments)](DatabaseSession &session) {
            return selectRows<Row>(session, sql, arguments);
        });
}

// The first row of one SQL query, or none, as a watched query.
template <TableRecordType Row>
Stream<std::optional<Row>> watchFirstRow(AppDatabase &database, QSet<QString> tables, QString sql,
                                         std::vector<sqlite::Value> arguments = {})
{
    return watchQuery<std::optional<Row>>(
        database, std::move(tables),
        [sql = std::move(sql), arguments = std::move(arguments)](DatabaseSession &session) {
            return selectFirstRow<Row>(session, sql, arguments);
        });
}

} // namespace kivoru
