#pragma once

// The dynamic row: a one-row band of word tiles shown beside a board's own tiles. Its tiles live
// only here, never in the tile table; the holder is application-wide, so a filled band follows
// the user from board to board until it is hidden or replaced.

#include "domain/tile_entity.h"
#include "platform/provider_container.h"

#include <optional>
#include <vector>

namespace kivoru {

struct DynamicRowState {
    // In band order; tile i always lies on row 0, column i.
    std::vector<TileEntityPtr> tiles;
    // Shown also on boards whose dynamic row is not switched on.
    bool visible = false;
    // The row count of the board on which the band was last filled or set: while the band
    // shows, the grid sizes its rows for at least this many.
    std::optional<int> hostGridRows;

    // Replaces what is given; keeps hostGridRows.
    DynamicRowState copyWith(std::optional<std::vector<TileEntityPtr>> newTiles,
                             std::optional<bool> newVisible = std::nullopt) const;
};

// The tiles of a board that may go into the band, in band order: the word tiles (action
// addWord) that are not band tiles themselves, those outside the core pack first, each group by
// row and then column.
std::vector<TileEntityPtr> dynamicRowTilesFrom(const std::vector<TileEntityPtr> &tiles);

class DynamicRowNotifier : public StateNotifier<DynamicRowState> {
public:
    DynamicRowNotifier();

    // Shows the band; publishes nothing when it shows already.
    void markVisible();
    // Hides the band and keeps its tiles; publishes nothing when it is hidden already.
    void hide();
    // The band becomes the board's eligible tiles (dynamicRowTilesFrom) and shows; the host
    // rows become `gridRows`, or stay as they were without one.
    void fillFromBoard(const std::vector<TileEntityPtr> &boardTiles, std::optional<int> gridRows = std::nullopt);
    // The band becomes `tiles` with `gridRows` as its host rows; visibility stays.
    void setTiles(const std::vector<TileEntityPtr> &tiles, std::optional<int> gridRows);
    // Empties the band and forgets its host rows; visibility stays.
    void clearTiles();
    void addTile(const TileEntityPtr &tile);
    // Removes every tile with that id (publishes also when there is none).
    void removeTile(const QString &tileId);
    // Replaces every tile with the tile's id by the tile.
    void updateTile(const TileEntityPtr &tile);
    // The tiles at the two indexes change places. Equal indexes, or one outside the band,
    // change and publish nothing.
    void reorder(int fromIndex, int toIndex);

    // The band's last horizontal scroll offset, so that a band shown on another board starts
    // where this one stood; back to 0 whenever the tiles are replaced as a whole. Not published.
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset) { m_scrollOffset = offset; }

private:
    double m_scrollOffset = 0;
};

} // namespace kivoru
