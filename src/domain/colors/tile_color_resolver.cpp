/*
 * Chooses a category colour set first, then decides by mode how much of it and of the tile's own
 * colours shows.
 */
#include "domain/colors/tile_color_resolver.h"

namespace kivoru {

CategoryColorSet TileColorResolver::categoryColorsFor(const TileEntity &tile, bool highContrast)
{
    // A core-pack tile with an own background keeps its word category, so its remaining colours
    // follow that category.
    const WordCategory category =
        tile.isCorePack && !tile.backgroundColor ? WordCategory::functionWord : tile.wordCategory;
    return highContrast ? HighContrastColors::forCategory(category) : CategoryColors::forCategory(category);
}

ResolvedTileColors TileColorResolver::resolve(const TileEntity &tile, bool adultMode, bool highContrast)
{
    const CategoryColorSet set = categoryColorsFor(tile, highContrast);
    // High contrast is settled before the tile's own colours are read, so they never weaken it.
    if (highContrast && adultMode)
        return {0xFF1A1A1A, 0xFFFFFFFF, set.background};
    if (highContrast)
        return {set.background, set.text, set.border};
    const Argb background = tile.backgroundColor ? colorFromHex(*tile.backgroundColor) : set.background;
    // Adult mode shows the tile's background colour only as its border.
    if (adultMode)
        return {0xFFFFFFFF, 0xFF2D3436, background};
    return {background, tile.textColor ? colorFromHex(*tile.textColor) : set.text,
            tile.borderColor ? colorFromHex(*tile.borderColor) : set.border};
}

} // namespace kivoru
