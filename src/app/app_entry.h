#pragma once

#include <QtGlobal>

#if defined(KIVORU_APP_BUILD)
#define KIVORU_APP_EXPORT Q_DECL_EXPORT
#else
#define KIVORU_APP_EXPORT Q_DECL_IMPORT
#endif

class QWidget;

namespace kivoru {

class PluginRegistry;

// Runs the application on the already created QApplication: installs the host's plug-ins in
// their order, fills `view` (the main window's content) with the application and runs the
// event loop until the last window closes. Returns the event loop's exit code.
KIVORU_APP_EXPORT int runApp(QWidget &view, PluginRegistry &plugins);

} // namespace kivoru
