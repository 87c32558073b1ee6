#pragma once

#include <QString>

namespace kivoru {

// The application data directory: KIVORU_DATA_DIR when set, else the platform's
// application data location. Created when missing.
QString appDataDirectory();

// The folder of the shipped assets: KIVORU_ASSETS_DIR when set, else assets/ beside the
// program, else the source tree's assets/ (running from a build tree).
QString assetsDirectory();

} // namespace kivoru
