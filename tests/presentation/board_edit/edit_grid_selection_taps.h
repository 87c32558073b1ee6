#pragma once

#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/board_edit/tile_selection_model.h"

#include <QString>

#include <vector>

namespace kivoru::test {

// Selects the tiles as taps do: the first alone, the second starts the multi-selection with
// both, each further one joins it.
inline void selectTilesByTaps(EditTileGrid &grid, const std::vector<QString> &ids)
{
    grid.selection()->setMultiSelectMode(false);
    for (const QString &id : ids)
        grid.selection()->handleTileTap(id);
}

} // namespace kivoru::test
