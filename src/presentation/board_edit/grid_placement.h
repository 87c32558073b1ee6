#pragma once

// The rules by which tiles take the cells of a board's grid: clamping a tile into the grid,
// occupancy of the cells, free cells, where a dragged group lands and where the tiles it lands
// on go, and where the tiles under a resized tile go. Pure functions over small fixed-size
// values; they run between two frames on every drag rebuild, so the searches allocate nothing
// (only a returned plan or cell list allocates, once).
//
// Cells are 0-based and logical: column 0 is the first column in the board's reading direction.

#include "domain/tile_entity.h"

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivoru {

// A cell as (column, row).
struct GridCell {
    int column = 0;
    int row = 0;

    friend bool operator==(const GridCell &, const GridCell &) = default;
};

// Which cells of a grid of at most 8 rows by 16 columns are taken. Its size is the grid it was
// made for (rows by columns, each clamped to 0 … the largest grid); cells beyond it do not exist.
class GridOccupancy {
public:
    static constexpr int kMaxRows = 8;
    static constexpr int kMaxColumns = 16;

    // The largest grid, all free.
    GridOccupancy() = default;
    // A grid of `rows` by `columns`, all free.
    GridOccupancy(int columns, int rows);

    int rows() const { return m_rowCount; }
    int columns() const { return m_columnCount; }
    // False for a cell outside the grid.
    bool taken(int column, int row) const;
    // One bit per column, bit 0 for column 0.
    std::uint16_t rowBits(int row) const { return m_bits[static_cast<std::size_t>(row)]; }
    void setRowBits(int row, std::uint16_t bits) { m_bits[static_cast<std::size_t>(row)] = bits; }

private:
    std::array<std::uint16_t, kMaxRows> m_bits{};
    int m_rowCount = kMaxRows;
    int m_columnCount = kMaxColumns;
};

// One tile's new top-left cell.
struct PlacementMove {
    QString tileId;
    GridCell cell;

    friend bool operator==(const PlacementMove &, const PlacementMove &) = default;
};

// Tiles with their new top-left cells, in the order the callers write them. Empty: nothing
// moves. An absent plan (std::nullopt) refuses the move.
using PlacementPlan = std::vector<PlacementMove>;

// How much of its step budget a group move's search spent.
struct GroupMoveSearchStats {
    // Calls of the search that counted against the budget (beyond the budget once it ran out).
    int steps = 0;
};

class GridPlacement final {
public:
    GridPlacement() = delete;

    // Calls of the group move's search that may count before it gives up.
    static constexpr int kGroupMoveStepBudget = 10'000;

    // The top-left cell nearest to (column, row) at which a tile of the given spans stays inside
    // a grid of `columns` × `rows`. A span wider than the grid gives column 0 (rows alike); a span
    // below 1 counts as 1, so the cell is always inside the grid.
    static GridCell clampToBounds(int column, int row, int columnSpan, int rowSpan, int columns, int rows);

    // Takes every cell of the rectangle that lies inside the grid; the rest is skipped.
    static void markCells(GridOccupancy &occupancy, int column, int row, int columnSpan, int rowSpan);

    // Whether the whole rectangle lies inside the grid and none of its cells is taken. Spans
    // below 1 count as 1.
    static bool cellsFree(const GridOccupancy &occupancy, int column, int row, int columnSpan, int rowSpan);

    // The largest grid with every cell that a tile covers taken, spans clamped to the largest
    // grid; whatever lies beyond it is ignored. The board's own size plays no part.
    static GridOccupancy buildOccupancy(const std::vector<TileEntityPtr> &tiles);

    // Free cells in the first `rows` rows and first `columns` columns (no further than the grid).
    static int freeCellCount(const GridOccupancy &occupancy, int columns, int rows);

    // Free cells of the first `columns` columns, row by row from the top, each row from column 0;
    // at most `limit` of them, but always the first free cell when there is one, even for a
    // limit of 0 or less.
    static std::vector<GridCell> freeCellsInReadingOrder(const GridOccupancy &occupancy, int columns, int rows,
                                                         int limit);

    // The offset by which a group move shifts the selected tiles: the anchor's move to the target,
    // clamped so that the whole group stays inside the grid. None for an anchor outside the
    // selection, a selected id without a tile, or a group that cannot fit.
    static std::optional<GridCell> groupMoveOffset(const std::vector<TileEntityPtr> &tiles, int columns, int rows,
                                                   const QSet<QString> &selectedIds, const QString &anchorId,
                                                   int targetColumn, int targetRow);

    // Moves the selected tiles by one offset, the anchor's move to (targetColumn, targetRow)
    // clamped so that the whole group stays inside the grid, and finds new places for the tiles
    // it lands on (largest first, each as near as it can to its old place, preferring the cell
    // the group left). The plan lists the group's tiles in tile-list order, then the moved
    // tiles; an empty plan when the offset comes to (0, 0). Refused for a grid below 1 × 1, an
    // anchor outside the selection, a selected id without a tile, a group that cannot fit, a
    // tile outside the selection lying partly outside the grid, and a search that finds no
    // places within `kGroupMoveStepBudget` steps.
    static std::optional<PlacementPlan> computeGroupMovePlan(const std::vector<TileEntityPtr> &tiles, int columns,
                                                             int rows, const QSet<QString> &selectedIds,
                                                             const QString &anchorId, int targetColumn, int targetRow,
                                                             GroupMoveSearchStats *stats = nullptr);

    // The resized tile takes the rectangle at (column, row) with the new spans; every tile it
    // now covers goes, in tile-list order, to the first free place found column by column, each
    // column from the top. The plan starts with the resized tile; refused when a covered tile
    // finds no place.
    static std::optional<PlacementPlan> computeResizePlan(const std::vector<TileEntityPtr> &tiles, int columns,
                                                          int rows, const QString &resizedId, int column, int row,
                                                          int newColumnSpan, int newRowSpan);
};

} // namespace kivoru
