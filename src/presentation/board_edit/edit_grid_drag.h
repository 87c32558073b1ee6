#pragma once

// The arithmetic of moving tiles on the board editor's grid, without any widget: the cell of a
// tile that the pointer holds, where a dragged tile or group may land (clamped into the grid),
// the drop plan (a swap, tiles making room, or a refusal), the outlines drawn while a drag
// hovers, the one-time layout of a board whose tiles all sit in the first cell, the edge zones
// of the auto-scroll and the two-finger swipe that undoes or redoes.
//
// Cells are logical: column 0 is the first column in the board's reading direction.

#include "domain/tile_entity.h"
#include "presentation/board_edit/grid_placement.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace kivoru {

// Travel of a drag (logical pixels) up to which its release counts as a tap.
inline constexpr double kDragTapTravel = 8.0;
// The long press that turns a press on a tile into a drag.
inline constexpr int kDragDelayMs = 100;
inline constexpr int kDragDelayMagnifiedMs = 150;
// The dragged picture's scale.
inline constexpr double kDragPictureScale = 1.05;
// The edge auto-scroll: zones this wide at each side, a step every period.
inline constexpr double kAutoScrollZone = 60;
inline constexpr double kAutoScrollStep = 8;
inline constexpr int kAutoScrollPeriodMs = 50;
// A two-finger swipe longer than this undoes or redoes.
inline constexpr double kSwipeTravel = 80;
inline constexpr int kMaxActivePointers = 10;

// What the grid knows of the tiles while a drag runs.
struct DragBoard {
    const std::vector<TileEntityPtr> &tiles;
    int columns = 1;
    int rows = 1;
};

// How an outline drawn during a drag looks.
enum class DropOutlineKind {
    // A tile of the dragged group at its planned cell.
    group,
    // A tile that makes room, at its planned cell.
    displaced,
    // A group tile where it would land, when the drop is refused or lands on its own cell.
    refused,
};

struct DropOutline {
    QString tileId;
    GridCell cell;
    int columnSpan = 1;
    int rowSpan = 1;
    DropOutlineKind kind = DropOutlineKind::group;

    friend bool operator==(const DropOutline &, const DropOutline &) = default;
};

class EditGridDrag final {
public:
    EditGridDrag() = delete;

    // The cell of a tile that a press at `local` (tile coordinates) holds, relative to the
    // tile's top-left cell; mirrored on a right-to-left grid. Spans clamped to the grid.
    static GridCell grabCell(const QPointF &local, double cellWidth, double cellHeight, double gap, int columnSpan,
                             int rowSpan, int columns, int rows, bool rightToLeft);

    // The first grid tile whose rectangle (spans clamped) covers the cell, or none.
    static TileEntityPtr tileAtCell(const DragBoard &board, int column, int row);

    // The top-left cell the dragged tile takes for a target: inside the grid for a single tile;
    // for a group, the dragged tile's cell plus the offset that keeps the whole group inside
    // (the target itself when the group cannot fit).
    static GridCell clampedDrop(const DragBoard &board, const QSet<QString> &groupIds, const TileEntity &tile,
                                int column, int row);

    // Where every tile goes when the dragged tile (alone, or with its group) is dropped with its
    // top-left cell at the target: the dragged tile first, then the tiles that make room. Empty
    // when nothing moves, none when the drop is refused.
    static std::optional<PlacementPlan> computeDropPlan(const DragBoard &board, const QSet<QString> &groupIds,
                                                        const TileEntity &tile, int column, int row);

    // The outlines of a drag hovering at the target: planned cells of the group and of the
    // tiles making room, or the group in red where it would land.
    static std::vector<DropOutline> dropPreviews(const DragBoard &board, const QSet<QString> &groupIds,
                                                 const QString &draggedId, GridCell target);

    // A board whose grid tiles (two or more) all sit at (0, 0) laid out in reading order: the
    // tiles with their new cells, in the same order (a tile that finds no room keeps (0, 0)).
    // None when the rule does not apply.
    static std::optional<std::vector<TileEntityPtr>> firstCellLayout(const std::vector<TileEntityPtr> &gridTiles,
                                                                     int columns, int rows);
};

// Which edge zone of the grid's area a pointer stands in during a drag.
enum class AutoScrollZone { none, left, right };
AutoScrollZone autoScrollZoneAt(double x, double areaWidth);
// The scroll offset one auto-scroll step later (offset 0 shows the start edge; a
// right-to-left grid's offset grows toward the left), clamped to 0..maxOffset.
double autoScrolledOffset(AutoScrollZone zone, Qt::LayoutDirection direction, double offset, double maxOffset);

// The pointers on the grid and what two of them do: a horizontal swipe of the second finger
// undoes or redoes; on a magnified grid two fingers pan instead.
class TwoFingerGesture {
public:
    enum class Swipe { none, undo, redo };

    // A pointer touched at x. True when the magnified pan started.
    bool pointerDown(double x, bool magnified);
    // A pointer was lifted at x: the swipe it ends, if any.
    Swipe pointerUp(double x, bool rightToLeft);
    void pointerCancel();

    int activePointers() const { return m_activePointers; }
    bool multiTouchPan() const { return m_multiTouchPan; }
    std::optional<double> swipeStartX() const { return m_swipeStartX; }

private:
    void syncPan();

    int m_activePointers = 0;
    std::optional<double> m_swipeStartX;
    bool m_multiTouchPan = false;
};

} // namespace kivoru
