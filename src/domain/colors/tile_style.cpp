/*
 * Maps tile shapes and styles to corner radii and derives the simple style's flat colour set.
 */
#include "domain/colors/tile_style.h"

namespace kivoru {

double TileStyleSpec::borderRadiusFor(TileShape shape, TileStyle style)
{
    switch (shape) {
    case TileShape::square:
        return 0;
    case TileShape::circle:
    case TileShape::ellipse:
        return 999;
    // Only these shapes depend on the style: they get 4 in simple and 16 otherwise.
    case TileShape::rounded:
    case TileShape::folder:
        break;
    }
    return style == TileStyle::simple ? 4 : 16;
}

CategoryColorSet TileStyleSpec::simpleColors(const CategoryColorSet &set)
{
    return {lerpArgb(set.background, set.border, 0.35), set.text, lerpArgb(set.text, 0xFF000000, 0.45), std::nullopt};
}

} // namespace kivoru
