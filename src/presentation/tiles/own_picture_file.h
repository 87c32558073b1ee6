#pragma once

// Own pictures of tiles (custom and AI pictures): files below the application data directory,
// which the picture cache reads and decodes; nothing else to wait for.

#include "domain/tile_entity.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QString>

#include <optional>

namespace kivoru {

// The absolute path of an own picture below the application data directory; none when the
// stored path climbs out of it or is absolute elsewhere.
std::optional<QString> ownPictureFile(const QString &imagePath);

// The file the tile's own picture is read from, none when its path is refused.
std::optional<PictureKey> ownPictureKey(const TileEntity &tile);

} // namespace kivoru
