#pragma once

// What the tile editor page is opened with and what it hands back. The page stores nothing:
// the board editor stores its result.

#include "domain/tile_entity.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace kivoru {

// The page's arguments. A tile given means editing it; none means creating a tile at
// (gridColumn, gridRow). The grid size bounds the tile's place and spans; `tiles` are the
// board's tiles (or the band's), which give the board's language and the next sort order.
struct TileEditRequest {
    QString boardId;
    std::optional<QString> workspace;
    TileEntityPtr tile;
    int gridColumn = 0;
    int gridRow = 0;
    int gridColumns = 1;
    int gridRows = 1;
    std::vector<TileEntityPtr> tiles;
    double defaultTextScale = 1;
    double defaultImageScale = 1;
};

// A complete tile to store, new or changed.
struct TileEditSaved {
    TileEntity tile;

    friend bool operator==(const TileEditSaved &, const TileEditSaved &) = default;
};

// The id of the edited tile, to delete without asking.
struct TileEditDeleted {
    QString id;

    friend bool operator==(const TileEditDeleted &, const TileEditDeleted &) = default;
};

using TileEditResult = std::variant<TileEditSaved, TileEditDeleted>;

} // namespace kivoru
