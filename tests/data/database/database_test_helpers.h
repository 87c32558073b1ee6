#pragma once

// Waiting for database futures on the test's thread, and looking at store files from outside.

#include "core/thread_handoff.h"
#include "data/database/sqlite.h"
#include "data/services/debug_log_service.h"
#include "support/event_loop.h"

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QStringList>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace kivoru::test {

// Runs the event loop until the future is done; gives its result or rethrows its exception.
// Events queued before the future finished (update notices) have been delivered on return.
template <typename T> T await(QFuture<T> future)
{
    if (!waitUntil([&] { return future.isFinished(); }, 20000))
        throw std::runtime_error("the database future did not finish");
    markHandoffReceived();
    processPendingEvents();
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The exception a future failed with, or none.
template <typename T> std::exception_ptr failureOf(QFuture<T> future)
{
    try {
        await(std::move(future));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline QString messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("<not a std::exception>");
    }
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline int userVersionOf(const sqlite::Connection &connection)
{
    sqlite::Statement statement = connection.prepare(QStringLiteral("PRAGMA user_version"));
    statement.step();
    return static_cast<int>(statement.columnInt64(0));
}

inline int userVersionOf(const QString &path)
{
    return userVersionOf(sqlite::Connection::open(path));
}

// Column name, type, NOT NULL flag, default and key position, one text per column, in the
// table's order.
inline QStringList columnFacts(const sqlite::Connection &connection, const QString &table)
{
    sqlite::Statement statement = connection.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList facts;
    while (statement.step()) {
        facts << QStringLiteral("%1 %2 notnull=%3 default=%4 pk=%5")
                     .arg(statement.columnText(1), statement.columnText(2))
                     .arg(statement.columnInt64(3))
                     .arg(statement.isNull(4) ? QStringLiteral("none") : statement.columnText(4))
                     .arg(statement.columnInt64(5));
    }
    return facts;
}

inline QStringList columnNamesOf(const sqlite::Connection &connection, const QString &table)
{
    sqlite::Statement statement = connection.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList names;
    while (statement.step())
        names << statement.columnText(1);
    return names;
}

// The messages of the "[DB]" log lines, oldest first, with their levels.
inline QStringList databaseLogLines()
{
    QStringList lines;
    const auto entries = DebugLogService::shared().entries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->message.startsWith(QLatin1String("[DB]")))
            lines << it->level + QLatin1Char(' ') + it->message;
    }
    return lines;
}

} // namespace kivoru::test
