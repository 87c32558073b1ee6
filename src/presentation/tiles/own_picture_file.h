#pragma once

// Own pictures of tiles (custom and AI pictures): files in the media folders below the
// application data directory, which the picture cache reads and decodes; nothing else to wait
// for.

#include "domain/tile_entity.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QString>

#include <optional>

namespace kivoru {

// The absolute path of an own picture, as media storage resolves it: only inside media/ or
// inspect_media/ of the data directory, links followed. None for an empty path, an address,
// and a path that leaves those folders (absolute elsewhere, "..", or a link leading out); such
// a refusal writes one line to the diagnostic log, without the path, the first time the path
// is met in this data directory.
std::optional<QString> ownPictureFile(const QString &imagePath);

// The file the tile's own picture is read from, none when its path is refused.
std::optional<PictureKey> ownPictureKey(const TileEntity &tile);

} // namespace kivoru
