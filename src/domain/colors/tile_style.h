#pragma once

#include "domain/colors/category_colors.h"
#include "domain/enums.h"

namespace kivoru {

// Corner radii and flat colours of the two tile styles.
class TileStyleSpec {
public:
    // The same radius on all four corners; 999 draws a fully round shape.
    static double borderRadiusFor(TileShape shape, TileStyle style);
    // The simple style's flat set: the background moved 0.35 toward the border, the text
    // colour as border, the text moved 0.45 toward black; no gradient.
    static CategoryColorSet simpleColors(const CategoryColorSet &set);
};

} // namespace kivoru
