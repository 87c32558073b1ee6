#include "presentation/board_edit/grid_placement.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace kivoru {

namespace {

constexpr int kPlacementMaxCells = GridOccupancy::kMaxRows * GridOccupancy::kMaxColumns;
// The cell (column, row) packed into one byte: row × 16 + column, which keeps reading order.
constexpr int kPlacementRowStride = GridOccupancy::kMaxColumns;

// Bits of the columns first … end − 1 that lie inside 0 … 15 (64-bit ends: spans may be huge).
std::uint16_t placementColumnBits(long long first, long long end)
{
    first = std::max(first, 0LL);
    end = std::min(end, static_cast<long long>(GridOccupancy::kMaxColumns));
    if (end <= first)
        return 0;
    const auto width = static_cast<unsigned>(end - first);
    return static_cast<std::uint16_t>(((1U << width) - 1U) << static_cast<unsigned>(first));
}

// A tile's rectangle with spans of at least 1 (the group move keeps the tiles' own spans).
struct PlacementRect {
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
};

PlacementRect placementOwnRect(const TileEntity &tile)
{
    return {tile.gridColumn, tile.gridRow, std::max(tile.gridColumnSpan, 1), std::max(tile.gridRowSpan, 1)};
}

PlacementRect placementClampedRect(const TileEntity &tile, int columns, int rows)
{
    return {tile.gridColumn, tile.gridRow, std::clamp(tile.gridColumnSpan, 1, std::max(columns, 1)),
            std::clamp(tile.gridRowSpan, 1, std::max(rows, 1))};
}

bool placementInsideGrid(const PlacementRect &rect, int columns, int rows)
{
    return rect.column >= 0 && rect.row >= 0 && static_cast<long long>(rect.column) + rect.columnSpan <= columns &&
           static_cast<long long>(rect.row) + rect.rowSpan <= rows;
}

void placementSetCells(GridOccupancy &occupancy, int column, int row, int columnSpan, int rowSpan, bool taken)
{
    const std::uint16_t bits = placementColumnBits(column, static_cast<long long>(column) + columnSpan);
    for (int r = row; r < row + rowSpan; ++r) {
        const std::uint16_t now = occupancy.rowBits(r);
        occupancy.setRowBits(r, taken ? static_cast<std::uint16_t>(now | bits)
                                      : static_cast<std::uint16_t>(now & static_cast<std::uint16_t>(~bits)));
    }
}

// A displaced tile of the group move: where it was and, ranked, where it may go.
struct DisplacedTile {
    int tileIndex = 0;
    PlacementRect old;
    // Bits of the columns at which its rectangle starts inside the grid.
    std::uint32_t startColumns = 0;
    // Its candidate cells (packed) lowest rank first, and each packed cell's place in that order.
    std::array<std::uint8_t, kPlacementMaxCells> candidates{};
    std::array<std::uint8_t, kPlacementMaxCells> rankOrder{};
};

// The search for places of the displaced tiles: fixed-size state, nothing allocated.
struct GroupMoveSearch {
    GridOccupancy fixed;
    std::array<DisplacedTile, kPlacementMaxCells> displaced;
    int displacedCount = 0;
    std::array<std::uint8_t, kPlacementMaxCells> chosen{};
    int columns = 0;
    int rows = 0;
    int steps = 0;

    // The tile's candidates whose rectangle is free in `fixed`, as bits of their places in the
    // tile's rank order (two words of 64).
    std::array<std::uint64_t, 2> freeCandidates(const DisplacedTile &tile) const
    {
        std::array<std::uint64_t, 2> ordered{};
        for (int row = 0; row + tile.old.rowSpan <= rows; ++row) {
            std::uint32_t taken = 0;
            for (int r = row; r < row + tile.old.rowSpan; ++r)
                taken |= fixed.rowBits(r);
            // A start column is blocked when any column of the rectangle from it is taken.
            std::uint32_t blocked = taken;
            for (int shift = 1; shift < tile.old.columnSpan; ++shift)
                blocked |= taken >> static_cast<unsigned>(shift);
            std::uint32_t open = ~blocked & tile.startColumns;
            while (open != 0) {
                const int column = std::countr_zero(open);
                open &= open - 1;
                const int cell = row * kPlacementRowStride + column;
                const unsigned position = tile.rankOrder[static_cast<std::size_t>(cell)];
                ordered[position / 64U] |= std::uint64_t{1} << (position % 64U);
            }
        }
        return ordered;
    }

    bool place(int index)
    {
        if (index == displacedCount)
            return true;
        if (++steps > GridPlacement::kGroupMoveStepBudget)
            return false;
        const DisplacedTile &tile = displaced[static_cast<std::size_t>(index)];
        // Deeper calls leave `fixed` as they found it, so the cells free now are the cells that
        // test free when their turn comes.
        const std::array<std::uint64_t, 2> ordered = freeCandidates(tile);
        for (std::size_t word = 0; word < ordered.size(); ++word)
            for (std::uint64_t bits = ordered[word]; bits != 0; bits &= bits - 1) {
                const std::size_t position = word * 64U + static_cast<std::size_t>(std::countr_zero(bits));
                const std::uint8_t cell = tile.candidates[position];
                const int column = cell % kPlacementRowStride;
                const int row = cell / kPlacementRowStride;
                placementSetCells(fixed, column, row, tile.old.columnSpan, tile.old.rowSpan, true);
                chosen[static_cast<std::size_t>(index)] = cell;
                if (place(index + 1))
                    return true;
                placementSetCells(fixed, column, row, tile.old.columnSpan, tile.old.rowSpan, false);
            }
        return false;
    }
};

// Every cell where the tile fits in the grid, lowest rank first: the cell it would take by
// moving back against the group's move ranks first, then the Manhattan distance from its old
// cell; equal ranks keep reading order.
void rankCandidates(DisplacedTile &tile, int columns, int rows, int columnOffset, int rowOffset)
{
    // Key: (rank + 2) in the high byte, the packed cell in the low byte, so sorting the keys
    // sorts by rank and then reading order.
    std::array<std::uint16_t, kPlacementMaxCells> keys{};
    int count = 0;
    const int backColumn = tile.old.column - columnOffset;
    const int backRow = tile.old.row - rowOffset;
    for (int row = 0; row + tile.old.rowSpan <= rows; ++row)
        for (int column = 0; column + tile.old.columnSpan <= columns; ++column) {
            const int rank = (column == backColumn && row == backRow)
                                 ? -2
                                 : std::abs(column - tile.old.column) + std::abs(row - tile.old.row);
            keys[static_cast<std::size_t>(count++)] =
                static_cast<std::uint16_t>(((rank + 2) << 8) | (row * kPlacementRowStride + column));
        }
    std::sort(keys.begin(), keys.begin() + count);
    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::uint8_t>(keys[static_cast<std::size_t>(i)]);
        tile.candidates[static_cast<std::size_t>(i)] = cell;
        tile.rankOrder[cell] = static_cast<std::uint8_t>(i);
    }
    tile.startColumns = placementColumnBits(0, columns - tile.old.columnSpan + 1);
}

// The group's common offset: the anchor's move clamped so that every group tile stays inside
// the grid. None when the anchor is not in the group, a selected id has no tile, or the group
// cannot fit.
std::optional<GridCell> placementGroupOffset(const std::vector<TileEntityPtr> &tiles, int columns, int rows,
                                             const QSet<QString> &selectedIds, const QString &anchorId, GridCell target)
{
    const TileEntity *anchor = nullptr;
    qsizetype groupCount = 0;
    GridCell low{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
    GridCell high{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    for (const TileEntityPtr &tile : tiles) {
        if (!selectedIds.contains(tile->id))
            continue;
        ++groupCount;
        if (anchor == nullptr && tile->id == anchorId)
            anchor = tile.get();
        const PlacementRect rect = placementOwnRect(*tile);
        low = {std::max(low.column, -rect.column), std::max(low.row, -rect.row)};
        high = {std::min(high.column, columns - rect.column - rect.columnSpan),
                std::min(high.row, rows - rect.row - rect.rowSpan)};
    }
    if (anchor == nullptr || groupCount < selectedIds.size() || low.column > high.column || low.row > high.row)
        return std::nullopt;
    return GridCell{std::clamp(target.column - anchor->gridColumn, low.column, high.column),
                    std::clamp(target.row - anchor->gridRow, low.row, high.row)};
}

// Marks the group's new rectangles in `moved` and keeps their packed cells in tile-list order;
// false when two of them overlap.
bool placementMoveGroup(const std::vector<TileEntityPtr> &tiles, const QSet<QString> &selectedIds, GridCell offset,
                        GridOccupancy &moved, std::array<std::uint8_t, kPlacementMaxCells> &groupCells, int &count)
{
    count = 0;
    for (const TileEntityPtr &tile : tiles) {
        if (!selectedIds.contains(tile->id))
            continue;
        const PlacementRect rect = placementOwnRect(*tile);
        const int column = rect.column + offset.column;
        const int row = rect.row + offset.row;
        if (!GridPlacement::cellsFree(moved, column, row, rect.columnSpan, rect.rowSpan))
            return false;
        GridPlacement::markCells(moved, column, row, rect.columnSpan, rect.rowSpan);
        groupCells[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(row * kPlacementRowStride + column);
    }
    return true;
}

// Sorts every other tile into staying (marked in the search's fixed matrix) and displaced;
// false when one of them lies even partly outside the grid, or when more are displaced than the
// grid has cells (they could never all find one).
bool placementSplitOthers(const std::vector<TileEntityPtr> &tiles, const QSet<QString> &selectedIds,
                          const GridOccupancy &moved, GroupMoveSearch &search)
{
    search.displacedCount = 0;
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
        const TileEntity &tile = *tiles[static_cast<std::size_t>(i)];
        if (selectedIds.contains(tile.id))
            continue;
        const PlacementRect rect = placementOwnRect(tile);
        if (!placementInsideGrid(rect, search.columns, search.rows))
            return false;
        if (GridPlacement::cellsFree(moved, rect.column, rect.row, rect.columnSpan, rect.rowSpan)) {
            GridPlacement::markCells(search.fixed, rect.column, rect.row, rect.columnSpan, rect.rowSpan);
            continue;
        }
        if (search.displacedCount == kPlacementMaxCells)
            return false;
        DisplacedTile &displaced = search.displaced[static_cast<std::size_t>(search.displacedCount++)];
        displaced.tileIndex = i;
        displaced.old = rect;
    }
    return true;
}

// Largest first, then the top row, then the first column; ties keep tile-list order.
bool placementDisplacedBefore(const DisplacedTile &a, const DisplacedTile &b)
{
    const int areaA = a.old.columnSpan * a.old.rowSpan;
    const int areaB = b.old.columnSpan * b.old.rowSpan;
    if (areaA != areaB)
        return areaA > areaB;
    if (a.old.row != b.old.row)
        return a.old.row < b.old.row;
    if (a.old.column != b.old.column)
        return a.old.column < b.old.column;
    return a.tileIndex < b.tileIndex;
}

GridCell placementUnpack(std::uint8_t cell)
{
    return {cell % kPlacementRowStride, cell / kPlacementRowStride};
}

} // namespace

GridOccupancy::GridOccupancy(int columns, int rows)
    : m_rowCount(std::clamp(rows, 0, kMaxRows)), m_columnCount(std::clamp(columns, 0, kMaxColumns))
{
}

bool GridOccupancy::taken(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columnCount || row >= m_rowCount)
        return false;
    return (rowBits(row) & (1U << static_cast<unsigned>(column))) != 0;
}

GridCell GridPlacement::clampToBounds(int column, int row, int columnSpan, int rowSpan, int columns, int rows)
{
    const int lastColumn = std::max(columns - std::max(columnSpan, 1), 0);
    const int lastRow = std::max(rows - std::max(rowSpan, 1), 0);
    return {std::clamp(column, 0, lastColumn), std::clamp(row, 0, lastRow)};
}

void GridPlacement::markCells(GridOccupancy &occupancy, int column, int row, int columnSpan, int rowSpan)
{
    const std::uint16_t inside = placementColumnBits(0, occupancy.columns());
    const std::uint16_t bits =
        placementColumnBits(column, static_cast<long long>(column) + std::max(columnSpan, 1)) & inside;
    const auto end =
        std::min(static_cast<long long>(row) + std::max(rowSpan, 1), static_cast<long long>(occupancy.rows()));
    for (int r = std::max(row, 0); r < end; ++r)
        occupancy.setRowBits(r, static_cast<std::uint16_t>(occupancy.rowBits(r) | bits));
}

bool GridPlacement::cellsFree(const GridOccupancy &occupancy, int column, int row, int columnSpan, int rowSpan)
{
    const PlacementRect rect{column, row, std::max(columnSpan, 1), std::max(rowSpan, 1)};
    if (!placementInsideGrid(rect, occupancy.columns(), occupancy.rows()))
        return false;
    const std::uint16_t bits = placementColumnBits(column, static_cast<long long>(column) + rect.columnSpan);
    for (int r = row; r < row + rect.rowSpan; ++r)
        if ((occupancy.rowBits(r) & bits) != 0)
            return false;
    return true;
}

GridOccupancy GridPlacement::buildOccupancy(const std::vector<TileEntityPtr> &tiles)
{
    GridOccupancy occupancy;
    for (const TileEntityPtr &tile : tiles) {
        const PlacementRect rect = placementClampedRect(*tile, GridOccupancy::kMaxColumns, GridOccupancy::kMaxRows);
        markCells(occupancy, rect.column, rect.row, rect.columnSpan, rect.rowSpan);
    }
    return occupancy;
}

int GridPlacement::freeCellCount(const GridOccupancy &occupancy, int columns, int rows)
{
    const std::uint16_t counted = placementColumnBits(0, std::min(columns, occupancy.columns()));
    const int rowEnd = std::min(rows, occupancy.rows());
    int count = 0;
    for (int row = 0; row < rowEnd; ++row)
        count += std::popcount(static_cast<std::uint16_t>(counted & ~occupancy.rowBits(row)));
    return count;
}

std::vector<GridCell> GridPlacement::freeCellsInReadingOrder(const GridOccupancy &occupancy, int columns, int rows,
                                                             int limit)
{
    std::vector<GridCell> cells;
    const int rowEnd = std::min(rows, occupancy.rows());
    const int columnEnd = std::min(columns, occupancy.columns());
    for (int row = 0; row < rowEnd; ++row)
        for (int column = 0; column < columnEnd; ++column) {
            if (occupancy.taken(column, row))
                continue;
            cells.push_back({column, row});
            if (static_cast<int>(cells.size()) >= limit)
                return cells;
        }
    return cells;
}

std::optional<GridCell> GridPlacement::groupMoveOffset(const std::vector<TileEntityPtr> &tiles, int columns, int rows,
                                                       const QSet<QString> &selectedIds, const QString &anchorId,
                                                       int targetColumn, int targetRow)
{
    if (columns < 1 || rows < 1)
        return std::nullopt;
    return placementGroupOffset(tiles, std::min(columns, GridOccupancy::kMaxColumns),
                                std::min(rows, GridOccupancy::kMaxRows), selectedIds, anchorId,
                                {targetColumn, targetRow});
}

std::optional<PlacementPlan> GridPlacement::computeGroupMovePlan(const std::vector<TileEntityPtr> &tiles, int columns,
                                                                 int rows, const QSet<QString> &selectedIds,
                                                                 const QString &anchorId, int targetColumn,
                                                                 int targetRow, GroupMoveSearchStats *stats)
{
    if (stats != nullptr)
        *stats = {};
    if (columns < 1 || rows < 1)
        return std::nullopt;
    // Matrices hold the largest grid that board settings allow; a larger grid counts as that.
    columns = std::min(columns, GridOccupancy::kMaxColumns);
    rows = std::min(rows, GridOccupancy::kMaxRows);

    const std::optional<GridCell> offset =
        placementGroupOffset(tiles, columns, rows, selectedIds, anchorId, {targetColumn, targetRow});
    if (!offset)
        return std::nullopt;
    if (offset->column == 0 && offset->row == 0)
        return PlacementPlan{};

    GridOccupancy moved(columns, rows);
    std::array<std::uint8_t, kPlacementMaxCells> groupCells{};
    int groupCount = 0;
    if (!placementMoveGroup(tiles, selectedIds, *offset, moved, groupCells, groupCount))
        return std::nullopt;

    GroupMoveSearch search;
    search.fixed = GridOccupancy(columns, rows);
    search.columns = columns;
    search.rows = rows;
    if (!placementSplitOthers(tiles, selectedIds, moved, search))
        return std::nullopt;
    for (int row = 0; row < rows; ++row)
        search.fixed.setRowBits(row, static_cast<std::uint16_t>(search.fixed.rowBits(row) | moved.rowBits(row)));
    const auto displacedEnd = search.displaced.begin() + search.displacedCount;
    std::sort(search.displaced.begin(), displacedEnd, placementDisplacedBefore);
    for (auto it = search.displaced.begin(); it != displacedEnd; ++it)
        rankCandidates(*it, columns, rows, offset->column, offset->row);

    const bool placed = search.place(0);
    if (stats != nullptr)
        stats->steps = search.steps;
    if (!placed)
        return std::nullopt;

    // The group in tile-list order, then the displaced tiles in the order they were placed.
    PlacementPlan plan;
    const int planSize = groupCount + search.displacedCount;
    plan.reserve(static_cast<std::size_t>(planSize));
    int groupIndex = 0;
    for (const TileEntityPtr &tile : tiles)
        if (selectedIds.contains(tile->id))
            plan.push_back({tile->id, placementUnpack(groupCells[static_cast<std::size_t>(groupIndex++)])});
    for (int i = 0; i < search.displacedCount; ++i) {
        const DisplacedTile &displaced = search.displaced[static_cast<std::size_t>(i)];
        plan.push_back({tiles[static_cast<std::size_t>(displaced.tileIndex)]->id,
                        placementUnpack(search.chosen[static_cast<std::size_t>(i)])});
    }
    return plan;
}

std::optional<PlacementPlan> GridPlacement::computeResizePlan(const std::vector<TileEntityPtr> &tiles, int columns,
                                                              int rows, const QString &resizedId, int column, int row,
                                                              int newColumnSpan, int newRowSpan)
{
    columns = std::min(columns, GridOccupancy::kMaxColumns);
    rows = std::min(rows, GridOccupancy::kMaxRows);
    const PlacementRect resized{column, row, std::clamp(newColumnSpan, 1, std::max(columns, 1)),
                                std::clamp(newRowSpan, 1, std::max(rows, 1))};
    const auto overlaps = [&resized](const PlacementRect &other) {
        return resized.column < other.column + other.columnSpan && other.column < resized.column + resized.columnSpan &&
               resized.row < other.row + other.rowSpan && other.row < resized.row + resized.rowSpan;
    };

    // Everything that stays, then the new rectangle.
    GridOccupancy occupancy(columns, rows);
    int overlappedCount = 0;
    for (const TileEntityPtr &tile : tiles) {
        if (tile->id == resizedId)
            continue;
        const PlacementRect rect = placementClampedRect(*tile, columns, rows);
        if (overlaps(rect))
            ++overlappedCount;
        else
            markCells(occupancy, rect.column, rect.row, rect.columnSpan, rect.rowSpan);
    }
    markCells(occupancy, resized.column, resized.row, resized.columnSpan, resized.rowSpan);

    PlacementPlan plan;
    const int planSize = 1 + overlappedCount;
    plan.reserve(static_cast<std::size_t>(planSize));
    plan.push_back({resizedId, {column, row}});
    if (overlappedCount == 0)
        return plan;

    for (const TileEntityPtr &tile : tiles) {
        if (tile->id == resizedId)
            continue;
        const PlacementRect rect = placementClampedRect(*tile, columns, rows);
        if (!overlaps(rect))
            continue;
        std::optional<GridCell> found;
        for (int c = 0; c + rect.columnSpan <= columns && !found; ++c)
            for (int r = 0; r + rect.rowSpan <= rows; ++r)
                if (cellsFree(occupancy, c, r, rect.columnSpan, rect.rowSpan)) {
                    found = GridCell{c, r};
                    break;
                }
        if (!found)
            return std::nullopt;
        plan.push_back({tile->id, *found});
        markCells(occupancy, found->column, found->row, rect.columnSpan, rect.rowSpan);
    }
    return plan;
}

} // namespace kivoru
