#pragma once

// Where the tiles of a template stand in its small preview card: the grid's shown columns and
// rows inside a 3 px margin with 1.5 px between cells, mirrored for a right-to-left board.

#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

struct MiniGridTile {
    // The tile's place in the list given.
    std::size_t index = 0;
    QRectF rect;

    friend bool operator==(const MiniGridTile &, const MiniGridTile &) = default;
};

struct MiniGridLayout {
    // The core-pack band at the start edge, under the tiles.
    std::optional<QRectF> corePackBand;
    std::vector<MiniGridTile> tiles;
};

inline constexpr double miniGridMargin = 3.0;
inline constexpr double miniGridGap = 1.5;

// Tiles in hidden columns are left out; spans are held to the shown grid; parts outside the
// card are cut. A card too small for a cell gets nothing.
MiniGridLayout layOutTemplateMiniGrid(const QSizeF &card, const BoardEntity &board,
                                      const std::vector<std::shared_ptr<const TileEntity>> &tiles, bool rightToLeft);

} // namespace kivoru
