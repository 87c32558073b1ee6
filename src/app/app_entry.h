#pragma once

#include <QtGlobal>

#if defined(KIVORU_APP_BUILD)
#define KIVORU_APP_EXPORT Q_DECL_EXPORT
#else
#define KIVORU_APP_EXPORT Q_DECL_IMPORT
#endif

namespace kivoru {

// Runs the application on the already created QApplication until its last window closes.
// Returns the event loop's exit code.
KIVORU_APP_EXPORT int runApp();

} // namespace kivoru
