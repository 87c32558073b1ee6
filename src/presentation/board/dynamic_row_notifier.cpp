#include "presentation/board/dynamic_row_notifier.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kivoru {

namespace {

// Each tile on row 0 at its index; a tile already there stays the same value.
std::vector<TileEntityPtr> normalized(const std::vector<TileEntityPtr> &tiles)
{
    std::vector<TileEntityPtr> result;
    result.reserve(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const TileEntityPtr &tile = tiles[i];
        if (tile->gridColumn == int(i) && tile->gridRow == 0)
            result.push_back(tile);
        else
            result.push_back(std::make_shared<const TileEntity>(
                tile->copyWith(TileEntityChanges{.gridColumn = int(i), .gridRow = 0})));
    }
    return result;
}

} // namespace

DynamicRowState DynamicRowState::copyWith(std::optional<std::vector<TileEntityPtr>> newTiles,
                                          std::optional<bool> newVisible) const
{
    return DynamicRowState{newTiles ? std::move(*newTiles) : std::vector<TileEntityPtr>(tiles),
                           newVisible.value_or(visible), hostGridRows};
}

std::vector<TileEntityPtr> dynamicRowTilesFrom(const std::vector<TileEntityPtr> &tiles)
{
    std::vector<TileEntityPtr> board;
    std::vector<TileEntityPtr> corePack;
    for (const TileEntityPtr &tile : tiles) {
        if (tile->isDynamicRow || tile->tileAction != TileAction::addWord)
            continue;
        (tile->isCorePack ? corePack : board).push_back(tile);
    }
    const auto byGrid = [](const TileEntityPtr &a, const TileEntityPtr &b) {
        return std::pair(a->gridRow, a->gridColumn) < std::pair(b->gridRow, b->gridColumn);
    };
    std::stable_sort(board.begin(), board.end(), byGrid);
    std::stable_sort(corePack.begin(), corePack.end(), byGrid);
    board.insert(board.end(), corePack.begin(), corePack.end());
    return board;
}

DynamicRowNotifier::DynamicRowNotifier() : StateNotifier(DynamicRowState{}) {}

void DynamicRowNotifier::markVisible()
{
    if (state().visible)
        return;
    setState(state().copyWith(std::nullopt, true));
}

void DynamicRowNotifier::hide()
{
    if (!state().visible)
        return;
    setState(state().copyWith(std::nullopt, false));
}

void DynamicRowNotifier::fillFromBoard(const std::vector<TileEntityPtr> &boardTiles, std::optional<int> gridRows)
{
    m_scrollOffset = 0;
    setState(
        DynamicRowState{normalized(dynamicRowTilesFrom(boardTiles)), true, gridRows ? gridRows : state().hostGridRows});
}

void DynamicRowNotifier::setTiles(const std::vector<TileEntityPtr> &tiles, std::optional<int> gridRows)
{
    m_scrollOffset = 0;
    setState(DynamicRowState{normalized(tiles), state().visible, gridRows});
}

void DynamicRowNotifier::clearTiles()
{
    m_scrollOffset = 0;
    setState(DynamicRowState{{}, state().visible, std::nullopt});
}

void DynamicRowNotifier::addTile(const TileEntityPtr &tile)
{
    std::vector<TileEntityPtr> tiles = state().tiles;
    tiles.push_back(tile);
    setState(state().copyWith(normalized(tiles)));
}

void DynamicRowNotifier::removeTile(const QString &tileId)
{
    std::vector<TileEntityPtr> tiles = state().tiles;
    std::erase_if(tiles, [&tileId](const TileEntityPtr &tile) { return tile->id == tileId; });
    setState(state().copyWith(normalized(tiles)));
}

void DynamicRowNotifier::updateTile(const TileEntityPtr &tile)
{
    std::vector<TileEntityPtr> tiles = state().tiles;
    for (TileEntityPtr &current : tiles) {
        if (current->id == tile->id)
            current = tile;
    }
    setState(state().copyWith(normalized(tiles)));
}

void DynamicRowNotifier::reorder(int fromIndex, int toIndex)
{
    const int count = int(state().tiles.size());
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= count || toIndex >= count)
        return;
    std::vector<TileEntityPtr> tiles = state().tiles;
    std::swap(tiles[std::size_t(fromIndex)], tiles[std::size_t(toIndex)]);
    setState(state().copyWith(normalized(tiles)));
}

} // namespace kivoru
