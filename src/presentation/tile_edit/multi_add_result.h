#pragma once

// What the multi-add flow is opened with and what it hands back. The flow stores nothing: the
// board editor stores its result (the grid's new size, the deletions and the new tiles) with
// one history entry.

#include "domain/tile_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kivoru {

// The flow's inputs, fixed while its page is open.
struct MultiAddRequest {
    QString boardId;
    int gridColumns = 1;
    int gridRows = 1;
    // The columns the board shows at once: its visible-column setting when that lies between 1
    // and gridColumns - 1, else gridColumns.
    int visibleColumns = 1;
    // The board's tiles as the editor shows them; dynamic-row tiles may be among them.
    std::vector<TileEntityPtr> tiles;
};

// The flow's answer when the person confirmed.
struct MultiAddResult {
    // Complete new tiles of the board, each placed in a free cell (one cell each) and numbered.
    std::vector<TileEntity> tiles;
    // Existing tiles to delete to make room, in marking order.
    std::vector<QString> deleteTileIds;
    // The grid's new size; none leaves that dimension as it is.
    std::optional<int> newGridColumns;
    std::optional<int> newGridRows;
    // Picks carrying a catalogue (ARASAAC) id, and picks from the device gallery.
    int arasaacCount = 0;
    int galleryCount = 0;

    // New tiles without a word (a picture only).
    int imageOnlyCount() const
    {
        return static_cast<int>(std::count_if(tiles.begin(), tiles.end(),
                                              [](const TileEntity &tile) { return tile.wordHebrew.isEmpty(); }));
    }
    // Whether the grid gets a new size.
    bool resizes() const { return newGridColumns.has_value() || newGridRows.has_value(); }
    // Nothing to create and nothing to delete.
    bool isEmpty() const { return tiles.empty() && deleteTileIds.empty(); }
};

// Pushes the flow's page over `screen` and waits for it: none when it was left without
// confirming or removed by another navigation.
using MultiAddOpener = std::function<QCoro::Task<std::optional<MultiAddResult>>(QWidget *screen, MultiAddRequest)>;

} // namespace kivoru
