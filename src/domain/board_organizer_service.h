#pragma once

#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

// Lays a board's tiles out again in one stroke: anchored tiles stay, core-pack tiles fill a
// band of columns at the start, every other tile is packed column by column, clustered by
// word category, largest first. Pure: saving the result is the caller's business.
//
// Whatever the board's bounds (a band wider than the grid, anchors off the grid, a grid
// without cells), nothing outside the occupancy grid is read or written. A board whose
// grid has more than kMaxCells cells is not laid out: its tiles come back as given.
class BoardOrganizerService {
public:
    static constexpr long long kMaxCells = 1 << 20;

    // The same tiles, with new gridColumn and gridRow where they moved (a tile that stays
    // is handed back as the same object); dynamic-row tiles last, unchanged.
    static std::vector<TileEntityPtr> organize(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles);
    // True when organize would leave every tile on its present cell.
    static bool isAlreadyOrganized(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles);

    // Stable: equal areas keep their input order.
    static std::vector<TileEntityPtr> _sortByAreaDesc(std::vector<TileEntityPtr> tiles);

    // Nothing when some tile finds no place.
    static std::optional<std::vector<TileEntityPtr>>
    _attemptOrganize(const BoardEntity &board, const std::vector<TileEntityPtr> &tiles, bool grouped);
};

} // namespace kivoru
