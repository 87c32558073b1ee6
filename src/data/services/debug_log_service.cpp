#include "data/services/debug_log_service.h"

#include "core/unhandled_error.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace kivoru {

QString DebugLogEntry::formatted() const
{
    // The entry's time is local and so carries no offset.
    QString text = QStringLiteral("[%1] [%2] %3").arg(time.toLocal().toIso8601(), level, message);
    if (stackTrace)
        text += QLatin1Char('\n') + *stackTrace;
    return text;
}

namespace {

// The first write may come from the database worker; the log still belongs to the
// application's thread, where its listeners are.
struct SharedDebugLog : DebugLogService {
    SharedDebugLog()
    {
        if (const QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
    }
};

} // namespace

DebugLogService &DebugLogService::shared()
{
    static SharedDebugLog instance;
    return instance;
}

void DebugLogService::log(const QString &message, const std::optional<QString> &error,
                          const std::optional<QString> &stackTrace, const QString &level)
{
    DebugLogEntry entry;
    entry.time = DateTime::now();
    entry.level = level;
    entry.message = error ? message + QStringLiteral(": ") + *error : message;
    entry.stackTrace = stackTrace;

    QList<DebugLogEntry> snapshot;
    bool emitHere = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(entry);
        while (m_queue.size() > static_cast<std::size_t>(maxEntries))
            m_queue.pop_front();
        snapshot = entriesLocked();
        emitHere = announceLocked(snapshot);
    }
    // Unlocked: a listener may write to the log.
    if (emitHere)
        Q_EMIT entriesChanged(snapshot);
    const QByteArray line = entry.formatted().toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

void DebugLogService::log(const QString &message, const std::exception &error, const QString &level)
{
    log(message, QString::fromUtf8(error.what()), std::nullopt, level);
}

void DebugLogService::log(const QString &message, const std::exception_ptr &error, const QString &level)
{
    log(message, errorText(error), std::nullopt, level);
}

QList<DebugLogEntry> DebugLogService::entries() const
{
    std::lock_guard lock(m_mutex);
    return entriesLocked();
}

QList<DebugLogEntry> DebugLogService::entriesLocked() const
{
    QList<DebugLogEntry> list;
    list.reserve(static_cast<qsizetype>(m_queue.size()));
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        list.push_back(*it);
    return list;
}

bool DebugLogService::announceLocked(const QList<DebugLogEntry> &snapshot)
{
    // Emitting at once while earlier changes wait in the queue would announce them after it.
    if (QThread::currentThread() == thread() && m_queuedAnnouncements == 0)
        return true;
    ++m_queuedAnnouncements;
    // Queued while locked, so the queue holds the announcements in the order of the changes.
    QMetaObject::invokeMethod(
        this,
        [this, snapshot] {
            {
                std::lock_guard lock(m_mutex);
                --m_queuedAnnouncements;
            }
            Q_EMIT entriesChanged(snapshot);
        },
        Qt::QueuedConnection);
    return false;
}

void DebugLogService::clear()
{
    bool emitHere = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        emitHere = announceLocked({});
    }
    if (emitHere)
        Q_EMIT entriesChanged({});
}

QString DebugLogService::dumpAll() const
{
    QStringList parts;
    for (const auto &entry : entries())
        parts.push_back(entry.formatted());
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace kivoru
