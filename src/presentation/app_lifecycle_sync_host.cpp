#include "presentation/app_lifecycle_sync_host.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/session_providers.h"
#include "data/services/debug_log_service.h"
#include "platform/owned_task.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <utility>

namespace kivoru {

namespace {

// The sync reports its own outcome; the host only keeps a failure of the task itself.
QCoro::Task<> runLifecycleSync(std::shared_ptr<BoardSyncService> sync, DebugLogService *log)
{
    try {
        co_await sync->syncAll();
    } catch (const std::exception &) {
        log->log(QStringLiteral("[Sync] Sync on return to the foreground failed"), std::current_exception(),
                 QStringLiteral("warn"));
    }
}

} // namespace

AppLifecycleSyncHost::AppLifecycleSyncHost(ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent), m_container(container), m_child(child), m_clock([] { return DateTime::now(); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycleSyncHost::onApplicationStateChanged);
}

void AppLifecycleSyncHost::setClock(std::function<DateTime()> clock)
{
    m_clock = std::move(clock);
}

void AppLifecycleSyncHost::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        m_wasAway = true;
        return;
    }
    // The window's first activation after start, or a repeated one, is no return.
    if (!std::exchange(m_wasAway, false))
        return;
    try {
        const std::shared_ptr<AuthService> auth = m_container.read(authServiceProvider);
        if (!auth || !auth->session())
            return;
        const DateTime now = m_clock();
        if (m_lastSyncStart &&
            now.microsecondsSinceEpoch() - m_lastSyncStart->microsecondsSinceEpoch() < minimumIntervalUs)
            return;
        std::shared_ptr<BoardSyncService> sync = m_container.read(boardSyncServiceProvider);
        DebugLogService *log = m_container.read(debugLogServiceProvider);
        if (!sync || !log)
            return;
        m_lastSyncStart = now;
        // Not awaited: the sync runs on its own while the user goes on.
        startOwned(runLifecycleSync(std::move(sync), log), this);
    } catch (const std::exception &) {
        // A sync that cannot be started now is tried again at the next return.
        DebugLogService::shared().log(QStringLiteral("[Sync] Sync on return to the foreground could not start"),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

} // namespace kivoru
