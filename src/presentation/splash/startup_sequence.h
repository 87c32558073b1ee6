#pragma once

#include "presentation/router/router.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace kivoru {

class ProviderContainer;

// The platform name that analytics and the version check report; the backend and the
// dashboards key on it.
inline const QString kStartupPlatform = QStringLiteral("macOS");

// What the start-up sequence needs besides the provider container.
struct StartupOptions {
    // Where the sequence ends, and where a late "update required" answer leads.
    QPointer<Router> router;
    // Whether the splash page is still shown; the final navigation is skipped once it is not.
    // Unset: always.
    std::function<bool()> mounted;
    // Whether the device counts as a tablet. Unset: ScreenInfo::isTabletDevice.
    std::function<bool()> isTablet;
    // Receives the sequence's console lines. Unset: the process's console.
    std::function<void(const QString &)> console;
};

// The start-up work behind the splash page: opens the store, seeds and repairs the local
// data, runs one-time clean-ups, loads remembered view state, reports the start, starts the
// checks against the backend, restores the session and warms up speech; then sets
// appInitialized and goes to the first real page ("/login", "/home", the opening board or
// "/update-required"). Every step is guarded on its own: a failure is logged and the next
// step runs, so the task never fails and always ends with a navigation (unless the splash
// page has gone). Runs on the UI thread; the container must outlive the run or be disposed,
// which ends the run at its next step.
QCoro::Task<> runStartupSequence(ProviderContainer &container, StartupOptions options);

// The first page for a signed-in user with an opening board: "/board/<id>" when the settings
// name a live board that is not stamped for another account; none otherwise or on failure
// (logged as a warning).
QCoro::Task<std::optional<QString>> resolveOpeningBoard(ProviderContainer &container);

// Starts the version check, the broadcast fetch and the configuration sync without waiting.
// They hold what they use, not the container; an "update_required" answer goes to
// "/update-required" through the router at once.
void startDeferredNetworkTasks(ProviderContainer &container, const QString &version, QPointer<Router> router);

} // namespace kivoru
