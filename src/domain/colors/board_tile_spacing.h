#pragma once

#include "domain/enums.h"

namespace kivoru {

// The gap between neighbouring tiles of a board grid.
class BoardTileSpacing {
public:
    struct Input {
        TileStyle tileStyle = TileStyle::kivoru;
        int columns = 1;
        double densityScale = 1;
        double availableHeight = 0;
        int rows = 1;
        double spacingScale = 1;
        double availableWidth = 0;
        // Gaps beside the rows that also take height (a reading line, for instance).
        int extraRowGaps = 0;
    };

    // 8 × density × the spacing scale (0..6, one step less in the simple style), but the
    // gaps never take more than half of the width or of the height.
    static double resolve(const Input &input);
};

} // namespace kivoru
