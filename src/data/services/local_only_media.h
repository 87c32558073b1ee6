#pragma once

// Photos of a local-only device or board stay under "media/local_only/<tile id>/" and never
// leave the device.

#include "domain/tile_entity.h"

#include <QString>

namespace kivoru {

// True for a path inside the local-only photo folder (either slash).
bool isLocalOnlyMediaPath(const QString &path);
// The tile with an empty picture path when its picture lies in the local-only photo folder;
// everything else, the picture source included, unchanged.
TileEntity stripLocalOnlyMedia(TileEntity tile);

} // namespace kivoru
