#pragma once

#include "domain/colors/category_colors.h"
#include "domain/tile_entity.h"

namespace kivoru {

// The final colours of one tile.
struct ResolvedTileColors {
    Argb background;
    Argb text;
    Argb border;

    friend bool operator==(const ResolvedTileColors &, const ResolvedTileColors &) = default;
};

// Turns a tile into its colours: its category's set (the user's or the built-in one, or the
// strong set in high contrast), under the tile's own colours where the mode lets them show.
class TileColorResolver {
public:
    // Core-pack tiles without an own background take the function-word set.
    static CategoryColorSet categoryColorsFor(const TileEntity &tile, bool highContrast = false);
    static ResolvedTileColors resolve(const TileEntity &tile, bool adultMode = false, bool highContrast = false);
};

} // namespace kivoru
