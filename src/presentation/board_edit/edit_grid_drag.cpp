/*
 * Computes where dragged tiles land, which tiles give way, how the edge scroll moves and what two
 * fingers mean, all from plain numbers and without a widget. A drop is first clamped into the
 * grid, then turned into a plan of moves, and the previews are drawn from that same plan, so
 * outlines and result agree. Group moves are handed to GridPlacement, while single-tile swaps are
 * worked out here on a map of taken cells. Board functions keep no state and leave the given tiles
 * unchanged; TwoFingerGesture alone remembers something between calls, so its downs, ups and
 * cancels must arrive in order.
 */
#include "presentation/board_edit/edit_grid_drag.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

struct DragSpan {
    int columns = 1;
    int rows = 1;
};

// Limits a stored span to the grid: a tile 6 columns wide counts as 4 on a 4-column board. The
// inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds in order even
// for a board of zero columns.
DragSpan dragSpanOf(const TileEntity &tile, int columns, int rows)
{
    return {std::clamp(tile.gridColumnSpan, 1, std::max(columns, 1)),
            std::clamp(tile.gridRowSpan, 1, std::max(rows, 1))};
}

// Taken cells of a board's grid, one flag per cell (rows by columns of any size).
class DragCells {
public:
    // Negative sizes become 0 before the multiplication; converted to size_t they would ask for a
    // huge vector.
    DragCells(int columns, int rows)
        : m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0)),
          m_taken(std::size_t(m_columns) * std::size_t(m_rows), false)
    {
    }

    // Takes the cells of the rectangle that lie inside the grid.
    void mark(int column, int row, DragSpan span)
    {
        // Clipping both ends keeps the index inside the vector. A 2-wide rectangle at column 3 of
        // a 4-column grid takes column 3 only.
        for (int r = std::max(row, 0); r < std::min(row + span.rows, m_rows); ++r)
            for (int c = std::max(column, 0); c < std::min(column + span.columns, m_columns); ++c)
                m_taken[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)] = true;
    }
    // The whole rectangle lies inside and is free.
    bool free(int column, int row, DragSpan span) const
    {
        // Unlike mark, which clips, a rectangle that sticks out is refused. The test must come
        // first because the loops below index without checking.
        if (column < 0 || row < 0 || column + span.columns > m_columns || row + span.rows > m_rows)
            return false;
        for (int r = row; r < row + span.rows; ++r)
            for (int c = column; c < column + span.columns; ++c)
                if (m_taken[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)])
                    return false;
        return true;
    }
    // The first free place in reading order for a rectangle of `span`.
    std::optional<GridCell> firstFree(DragSpan span) const
    {
        // A span larger than the grid, or a grid without cells, never enters the loops and gives
        // no place.
        for (int r = 0; r + span.rows <= m_rows; ++r)
            for (int c = 0; c + span.columns <= m_columns; ++c)
                if (free(c, r, span))
                    return GridCell{c, r};
        return std::nullopt;
    }

private:
    // Both sizes must stay declared before m_taken: members are initialised in this order, and the
    // vector's length is computed from them.
    int m_columns;
    int m_rows;
    std::vector<bool> m_taken;
};

// A selection of one tile or none is handled as a single-tile drag.
bool isGroupDrag(const QSet<QString> &groupIds)
{
    return groupIds.size() >= 2;
}

} // namespace

GridCell EditGridDrag::grabCell(const QPointF &local, double cellWidth, double cellHeight, double gap, int columnSpan,
                                int rowSpan, int columns, int rows, bool rightToLeft)
{
    const int spanColumns = std::clamp(columnSpan, 1, std::max(columns, 1));
    const int spanRows = std::clamp(rowSpan, 1, std::max(rows, 1));
    // The gap belongs to the cell before it: with cells of 100 and a gap of 10, 105 is still cell
    // 0 and 110 is cell 1. A size of zero gives cell 0 instead of a division by zero.
    const auto step = [](double at, double size) { return size > 0 ? std::floor(at / size) : 0.0; };
    // Clamped while still a double, so a press outside the tile holds its nearest edge cell and
    // the conversion to int stays in range.
    int column = int(std::clamp(step(local.x(), cellWidth + gap), 0.0, double(spanColumns - 1)));
    const int row = int(std::clamp(step(local.y(), cellHeight + gap), 0.0, double(spanRows - 1)));
    // On a 3-wide tile the leftmost cell on screen is logical column 2.
    if (rightToLeft)
        column = spanColumns - 1 - column;
    return {column, row};
}

TileEntityPtr EditGridDrag::tileAtCell(const DragBoard &board, int column, int row)
{
    // If tiles overlap, the earlier one in the list wins.
    for (const TileEntityPtr &tile : board.tiles) {
        const DragSpan span = dragSpanOf(*tile, board.columns, board.rows);
        if (column >= tile->gridColumn && column < tile->gridColumn + span.columns && row >= tile->gridRow &&
            row < tile->gridRow + span.rows)
            return tile;
    }
    return nullptr;
}

GridCell EditGridDrag::clampedDrop(const DragBoard &board, const QSet<QString> &groupIds, const TileEntity &tile,
                                   int column, int row)
{
    if (isGroupDrag(groupIds)) {
        // An offset is relative, so it is added to the dragged tile's own cell; without one,
        // control falls through to the single-tile clamp.
        if (const std::optional<GridCell> offset =
                GridPlacement::groupMoveOffset(board.tiles, board.columns, board.rows, groupIds, tile.id, column, row))
            return {tile.gridColumn + offset->column, tile.gridRow + offset->row};
    }
    // A single tile, or a group that cannot fit: the dragged tile alone kept inside.
    const DragSpan span = dragSpanOf(tile, board.columns, board.rows);
    return GridPlacement::clampToBounds(column, row, span.columns, span.rows, board.columns, board.rows);
}

std::optional<PlacementPlan> EditGridDrag::computeDropPlan(const DragBoard &board, const QSet<QString> &groupIds,
                                                           const TileEntity &tile, int column, int row)
{
    if (isGroupDrag(groupIds))
        return GridPlacement::computeGroupMovePlan(board.tiles, board.columns, board.rows, groupIds, tile.id, column,
                                                   row);
    const DragSpan span = dragSpanOf(tile, board.columns, board.rows);
    const GridCell target = clampedDrop(board, groupIds, tile, column, row);
    // Compared after clamping, so a drop past the edge that is pushed back to the tile's own cell
    // also counts as no move. The empty plan differs from nullopt, which means refusal.
    if (target.column == tile.gridColumn && target.row == tile.gridRow)
        return PlacementPlan{};

    // The tiles under the target rectangle, each once, in the order they are met.
    std::vector<TileEntityPtr> overlapped;
    for (int r = target.row; r < target.row + span.rows; ++r)
        for (int c = target.column; c < target.column + span.columns; ++c) {
            // The target may cover cells the dragged tile itself occupies now, for instance when a
            // wide tile moves by one column; it must not make room for itself.
            const TileEntityPtr under = tileAtCell(board, c, r);
            if (!under || under->id == tile.id)
                continue;
            // A 2-wide tile under the target is met once per cell but may be given only one new
            // place.
            if (std::none_of(overlapped.begin(), overlapped.end(),
                             [&](const TileEntityPtr &seen) { return seen->id == under->id; }))
                overlapped.push_back(under);
        }

    PlacementPlan plan{{tile.id, target}};
    DragCells cells(board.columns, board.rows);
    // Marks only the tiles that stay put. The dragged tile's old cells are left free, which is
    // what makes a swap possible.
    for (const TileEntityPtr &other : board.tiles) {
        if (other->id == tile.id || std::any_of(overlapped.begin(), overlapped.end(),
                                                [&](const TileEntityPtr &o) { return o->id == other->id; }))
            continue;
        cells.mark(other->gridColumn, other->gridRow, dragSpanOf(*other, board.columns, board.rows));
    }
    // Reserved before anyone is relocated, so no displaced tile is put under the dragged one.
    cells.mark(target.column, target.row, span);

    // The dragged tile's old corner is tried first, then reading order. If a 2x1 tile goes from
    // (0, 0) to (2, 0) over single-cell tiles at (2, 0) and (3, 0), the first gets (0, 0) and the
    // second, finding that taken, gets the first free cell, (1, 0) if nothing else is there.
    for (const TileEntityPtr &under : overlapped) {
        const DragSpan underSpan = dragSpanOf(*under, board.columns, board.rows);
        std::optional<GridCell> place;
        if (cells.free(tile.gridColumn, tile.gridRow, underSpan))
            place = GridCell{tile.gridColumn, tile.gridRow};
        else
            place = cells.firstFree(underSpan);
        // One tile without room refuses the whole drop; the partial plan is discarded.
        if (!place)
            return std::nullopt;
        // Without this mark the next displaced tile could be given the same cells.
        cells.mark(place->column, place->row, underSpan);
        plan.push_back({under->id, *place});
    }
    return plan;
}

std::vector<DropOutline> EditGridDrag::dropPreviews(const DragBoard &board, const QSet<QString> &groupIds,
                                                    const QString &draggedId, GridCell target)
{
    std::vector<DropOutline> outlines;
    const auto dragged = std::find_if(board.tiles.begin(), board.tiles.end(),
                                      [&](const TileEntityPtr &tile) { return tile->id == draggedId; });
    if (dragged == board.tiles.end())
        return outlines;
    const TileEntity &tile = **dragged;
    const std::optional<PlacementPlan> plan = computeDropPlan(board, groupIds, tile, target.column, target.row);
    const auto spanOutline = [&](const TileEntity &of, GridCell cell, DropOutlineKind kind) {
        const DragSpan span = dragSpanOf(of, board.columns, board.rows);
        outlines.push_back({of.id, cell, span.columns, span.rows, kind});
    };
    const auto inGroup = [&](const QString &id) { return id == draggedId || groupIds.contains(id); };
    // A refusal and an empty plan both skip this block and end in the red outlines.
    if (plan && !plan->empty()) {
        for (const PlacementMove &move : *plan)
            for (const TileEntityPtr &moved : board.tiles)
                if (moved->id == move.tileId) {
                    // A move carries only an id and a cell, so the tile is looked up for its span.
                    spanOutline(*moved, move.cell,
                                inGroup(move.tileId) ? DropOutlineKind::group : DropOutlineKind::displaced);
                    break;
                }
        return outlines;
    }
    // Refused or on its own cell: the group in red where the target puts it.
    const GridCell at = clampedDrop(board, groupIds, tile, target.column, target.row);
    // Members keep their distance to the dragged tile: if it goes from (2, 1) to (0, 1), a member
    // at (3, 1) is outlined at (1, 1). For a group that cannot fit, only the dragged tile is
    // clamped, so other outlines may lie outside the grid.
    for (const TileEntityPtr &member : board.tiles)
        if (inGroup(member->id))
            spanOutline(*member,
                        {at.column + member->gridColumn - tile.gridColumn, at.row + member->gridRow - tile.gridRow},
                        DropOutlineKind::refused);
    return outlines;
}

std::optional<std::vector<TileEntityPtr>> EditGridDrag::firstCellLayout(const std::vector<TileEntityPtr> &gridTiles,
                                                                        int columns, int rows)
{
    if (gridTiles.size() < 2 || std::any_of(gridTiles.begin(), gridTiles.end(), [](const TileEntityPtr &tile) {
            return tile->gridColumn != 0 || tile->gridRow != 0;
        }))
        return std::nullopt;
    DragCells cells(columns, rows);
    std::vector<TileEntityPtr> laidOut;
    laidOut.reserve(gridTiles.size());
    for (const TileEntityPtr &tile : gridTiles) {
        const DragSpan span = dragSpanOf(*tile, columns, rows);
        const std::optional<GridCell> place = cells.firstFree(span);
        // Nothing is marked for a tile without room, so a smaller one later in the list can still
        // find a place.
        if (!place) {
            laidOut.push_back(tile);
            continue;
        }
        cells.mark(place->column, place->row, span);
        if (place->column == 0 && place->row == 0) {
            laidOut.push_back(tile);
            continue;
        }
        // Changes a copy, so the caller's tiles keep their old cells. On 4 columns, one-row tiles
        // of widths 2, 2 and 1 land at (0, 0), (2, 0) and (0, 1).
        TileEntity moved = *tile;
        moved.gridColumn = place->column;
        moved.gridRow = place->row;
        laidOut.push_back(std::make_shared<const TileEntity>(std::move(moved)));
    }
    return laidOut;
}

// Both borders are exclusive: in an area 300 wide, 60 to 240 is no zone. Where the area is so
// narrow that the zones overlap, left wins.
AutoScrollZone autoScrollZoneAt(double x, double areaWidth)
{
    if (x < kAutoScrollZone)
        return AutoScrollZone::left;
    if (x > areaWidth - kAutoScrollZone)
        return AutoScrollZone::right;
    return AutoScrollZone::none;
}

double autoScrolledOffset(AutoScrollZone zone, Qt::LayoutDirection direction, double offset, double maxOffset)
{
    if (zone == AutoScrollZone::none)
        return std::clamp(offset, 0.0, std::max(maxOffset, 0.0));
    // Left zone: more of the content's left part; on a left-to-right grid that is toward offset 0.
    const bool towardStart = (zone == AutoScrollZone::left) == (direction == Qt::LeftToRight);
    // In the left zone, offset 100 becomes 92 on a left-to-right grid and 108 on a right-to-left
    // one. The clamp then stops at the ends, and content that fits, with a maximum of 0 or less,
    // stays at 0.
    const double next = offset + (towardStart ? -kAutoScrollStep : kAutoScrollStep);
    return std::clamp(next, 0.0, std::max(maxOffset, 0.0));
}

bool TwoFingerGesture::pointerDown(double x, bool magnified)
{
    const int before = m_activePointers;
    m_activePointers = std::min(m_activePointers + 1, kMaxActivePointers);
    // Only the second pointer starts a gesture; a third one leaves the swipe's start and the pan
    // as they are.
    if (before != 1)
        return false;
    if (magnified) {
        const bool started = !m_multiTouchPan;
        m_multiTouchPan = true;
        return started;
    }
    m_swipeStartX = x;
    return false;
}

TwoFingerGesture::Swipe TwoFingerGesture::pointerUp(double x, bool rightToLeft)
{
    Swipe swipe = Swipe::none;
    // The first lift with at least two pointers down decides the swipe. From 200 to 110 is -90,
    // beyond the travel of 80, so it undoes on a left-to-right grid and redoes on a right-to-left
    // one; exactly 80 does nothing.
    if (m_activePointers > 1 && m_swipeStartX) {
        const double dx = x - *m_swipeStartX;
        if (dx != 0 && std::abs(dx) > kSwipeTravel)
            swipe = ((dx < 0) != rightToLeft) ? Swipe::undo : Swipe::redo;
    }
    // Cleared at every lift, so the fingers still down cannot end the same swipe again.
    m_swipeStartX.reset();
    m_activePointers = std::clamp(m_activePointers - 1, 0, kMaxActivePointers);
    syncPan();
    return swipe;
}

void TwoFingerGesture::pointerCancel()
{
    m_activePointers = std::clamp(m_activePointers - 1, 0, kMaxActivePointers);
    // A cancel that leaves two or more pointers down keeps the swipe's start, unlike a lift.
    if (m_activePointers < 2)
        m_swipeStartX.reset();
    syncPan();
}

// Must run after the count has been lowered; the pan ends as soon as fewer than two pointers
// remain.
void TwoFingerGesture::syncPan()
{
    if (m_multiTouchPan && m_activePointers < 2)
        m_multiTouchPan = false;
}

} // namespace kivoru
