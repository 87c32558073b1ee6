#pragma once

#include "core/date_time.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kivoru {

class ProviderContainer;

// Holds the root view and starts a full sync when the application comes back to the
// foreground with a signed-in session, at most once every 30 seconds. Only an activation
// after the application was inactive (or hidden, or suspended) is a return: the first one
// after start is not. The time of the last start is kept in memory for the life of the host.
class AppLifecycleSyncHost : public QWidget {
    Q_OBJECT
public:
    static constexpr std::int64_t minimumIntervalUs = 30'000'000;

    // The container must outlive the host.
    AppLifecycleSyncHost(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // When this host last started a sync; none before the first.
    std::optional<DateTime> lastSyncStart() const { return m_lastSyncStart; }
    // The clock that says what "now" is (local time); DateTime::now by default.
    void setClock(std::function<DateTime()> clock);

private:
    void onApplicationStateChanged(Qt::ApplicationState state);

    ProviderContainer &m_container;
    QWidget *m_child;
    std::function<DateTime()> m_clock;
    std::optional<DateTime> m_lastSyncStart;
    bool m_wasAway = false;
};

} // namespace kivoru
