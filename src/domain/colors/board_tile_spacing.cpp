#include "domain/colors/board_tile_spacing.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

double BoardTileSpacing::resolve(const Input &in)
{
    // Clamping would let NaN through, so non-finite scales become 1 first.
    double scale = std::isfinite(in.spacingScale) ? std::clamp(in.spacingScale, 0.0, 6.0) : 1.0;
    if (in.tileStyle == TileStyle::simple)
        scale = std::max(scale - 1, 0.0);
    double gap = in.densityScale * 8 * scale;
    // With 5 columns in a width of 400, each of the 4 gaps gets at most 400 / 8 = 50.
    if (in.columns > 1)
        gap = std::min(gap, std::max(in.availableWidth, 0.0) / (2.0 * (in.columns - 1)));
    const int rowGaps = in.rows - 1 + in.extraRowGaps;
    if (rowGaps > 0)
        gap = std::min(gap, std::max(in.availableHeight, 0.0) / (2.0 * rowGaps));
    return gap;
}

} // namespace kivoru
