#pragma once

#include "platform/analytics_client.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#if defined(KIVORU_APP_BUILD)
#define KIVORU_APP_EXPORT Q_DECL_EXPORT
#else
#define KIVORU_APP_EXPORT Q_DECL_IMPORT
#endif

class QWidget;

namespace kivoru {

class PluginRegistry;
class Router;

// Where the start-up's console lines go: standard error, unless a caller catches them.
using ConsoleWriter = std::function<void(const QString &line)>;
KIVORU_APP_EXPORT void writeConsoleLine(const QString &line);

// Sets the analytics client up. Once the set-up has succeeded analyticsReady is set, so the
// analytics service starts sending; then the session id and whether screens are recorded are
// written to the console. Never fails: a failed set-up (or a missing client) is a console line
// and leaves analytics silent, a failed replay question only its own line.
KIVORU_APP_EXPORT QCoro::Task<> setUpAnalytics(std::shared_ptr<AnalyticsClient> client, AnalyticsConfig config,
                                               ConsoleWriter console = writeConsoleLine);

// Puts the application's views into `view`, filling it: the lifecycle host around the root
// view, which shows the router's pages. Returns the outermost view; `view` owns it, and it
// must be deleted before `container`.
KIVORU_APP_EXPORT QWidget *mountAppTree(QWidget &view, ProviderContainer &container, Router &router);

// The start-up before the event loop: prepares media storage, sets up the registered analytics
// client, then mounts the views with the router that `router` gives (asked for only then).
// When media storage cannot be prepared the start stops: `view` shows a message saying the
// app cannot start, the failure goes to the diagnostic log, nothing is mounted and the task
// gives null. Otherwise it gives the mounted tree.
KIVORU_APP_EXPORT QCoro::Task<QWidget *> startApp(QWidget &view, ProviderContainer &container,
                                                  std::function<Router &()> router,
                                                  ConsoleWriter console = writeConsoleLine);

// Runs the event loop while `start` puts the application into `view`, and deletes the tree it
// mounted afterwards. The start fails when it throws (the error goes to reportUnhandledError)
// or mounts nothing while `view` is still there; the window then stays open with what it
// shows, and the exit code is EXIT_FAILURE unless the loop's own code is already non-zero.
// KIVORU_QUIT_AFTER_MS (milliseconds) closes the window after that time. Returns the exit code.
KIVORU_APP_EXPORT int runEventLoop(QWidget &view, std::function<QCoro::Task<QWidget *>()> start);

// Runs the application on the already created QApplication: installs the host's plug-ins in
// their order, starts it in `view` (the main window's content) over a provider container made
// with `overrides` and the process-wide router, and runs the event loop until the last window
// closes (runEventLoop). Returns the exit code, non-zero when the start failed.
KIVORU_APP_EXPORT int runApp(QWidget &view, PluginRegistry &plugins);
KIVORU_APP_EXPORT int runApp(QWidget &view, PluginRegistry &plugins, std::vector<Override> overrides);

} // namespace kivoru
