#pragma once

#include "core/date_time.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace kivoru {

struct DebugLogEntry {
    DateTime time;
    QString level = QStringLiteral("info");
    QString message;
    std::optional<QString> stackTrace;

    // "[time] [level] message", then a line break and the stack trace when there is one.
    QString formatted() const;
};

// The in-memory diagnostic log: the newest 200 entries, each mirrored to the console.
// Any thread may write (the database worker logs during migrations). entriesChanged is always
// emitted on the log's own thread, so a direct connection made there runs there: a change on
// another thread is announced from the event loop, a change on the log's thread at once unless
// earlier announcements are still queued. Every change is announced once, with the list as it
// was right after it, in the order of the changes.
class DebugLogService : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 200;

    DebugLogService() = default;

    // The process-wide log, made at its first use.
    static DebugLogService &shared();

    void log(const QString &message, const std::optional<QString> &error = std::nullopt,
             const std::optional<QString> &stackTrace = std::nullopt, const QString &level = QStringLiteral("info"));
    void log(const QString &message, const std::exception &error, const QString &level = QStringLiteral("error"));
    // A caught failure of any kind, with its text (errorText: "unknown error" for one that is
    // not a std::exception).
    void log(const QString &message, const std::exception_ptr &error, const QString &level = QStringLiteral("error"));

    // All entries, newest first.
    QList<DebugLogEntry> entries() const;
    void clear();
    // The formatted entries, newest first, separated by an empty line.
    QString dumpAll() const;

Q_SIGNALS:
    void entriesChanged(const QList<DebugLogEntry> &newestFirst);

private:
    QList<DebugLogEntry> entriesLocked() const;
    // With m_mutex held: true when the caller is to emit the snapshot itself once unlocked,
    // else the emission has been queued to the log's thread.
    bool announceLocked(const QList<DebugLogEntry> &snapshot);

    mutable std::mutex m_mutex;
    std::deque<DebugLogEntry> m_queue;
    int m_queuedAnnouncements = 0; // queued to this thread, not yet emitted
};

} // namespace kivoru
