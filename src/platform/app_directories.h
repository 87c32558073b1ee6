#pragma once

#include <QString>

namespace kivoru {

// The application data directory: KIVORU_DATA_DIR when set, else the platform's
// application data location. Created when missing, and kept closed to other users (0700):
// it holds what the person said.
QString appDataDirectory();

// Takes the group and other permissions off an existing file or folder (the owner's stay).
void keepOwnerOnly(const QString &path);
// Makes `path` an empty file only its owner may read and write (0600) when nothing is there, so
// that it is never open to others, not even for a moment; an existing one keeps owner-only.
void createOwnerOnlyFile(const QString &path);

// The folder of the shipped assets: KIVORU_ASSETS_DIR when set, else assets/ beside the
// program, else the source tree's assets/ (running from a build tree).
QString assetsDirectory();

} // namespace kivoru
