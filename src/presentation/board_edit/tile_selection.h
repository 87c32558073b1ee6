#pragma once

// The rules of the board editor's tile selection, as pure functions: how a tap turns a single
// selection into a multi-selection and back, where the selection overlay's frame and buttons
// stand around a tile, where the selection marks and badges go, and which tiles a resized or
// edited tile moves aside.

#include "core/date_time.h"
#include "domain/tile_entity.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

// The ordered pair {selected, tapped} when a tile is selected and another one is tapped;
// otherwise none.
std::optional<std::vector<QString>> multiSelectionAfterTileTap(const std::optional<QString> &selectedId,
                                                               const QString &tappedId);

// The one id of a multi-selection that holds exactly one; otherwise none.
std::optional<QString> singleSelectionAfterMultiToggle(const std::vector<QString> &ids);

// The round buttons of the overlay.
inline constexpr double kSelectionButtonSize = 42;
inline constexpr double kSelectionButtonIconSize = 22;
// A tile this close to the window's right or bottom edge gets its buttons inside.
inline constexpr double kSelectionEdgeMargin = 30;
// The overlay follows a size change this long after a size button.
inline constexpr int kSelectionRefreshMs = 100;
// The refusal shake: sideways offsets, one step every kSelectionShakeStepMs.
inline constexpr double kSelectionShakeOffsets[] = {8, -8, 6, -6, 3, -3, 0};
inline constexpr int kSelectionShakeStepMs = 40;

struct SelectionOverlayInput {
    // The tile's rectangle (spans clamped to the grid) in the window's coordinates.
    QRectF tileRect;
    // The window's size.
    QSizeF screen;
    int column = 0;
    int row = 0;
    // Spans clamped to 1..gridColumns and 1..gridRows.
    int columnSpan = 1;
    int rowSpan = 1;
    int gridColumns = 1;
    int gridRows = 1;
    // The interface's reading direction (orders the height buttons).
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Where the overlay's parts stand, in the window's coordinates, before the shake offset. A
// button is its 42 x 42 box; an absent one is not offered.
struct SelectionOverlayGeometry {
    QRectF frame;
    bool nearRight = false;
    bool nearBottom = false;
    QRectF edit;
    std::optional<QRectF> widen;
    std::optional<QRectF> narrow;
    std::optional<QRectF> taller;
    std::optional<QRectF> shorter;
};

SelectionOverlayGeometry selectionOverlayGeometry(const SelectionOverlayInput &input);

// The check badge of a tile's selection mark: 24 x 24, 4 in from the frame's top-right corner.
QRectF selectionBadgeRect(const QRectF &tileFrame);
inline constexpr double kSelectionMarkRadius = 12;

// A tile moved aside: as it was and as it goes.
struct MovedTile {
    TileEntity before;
    TileEntity after;
};

// The tiles that the tile `tileId`, given the rectangle at (column, row) with the spans (each
// clamped to the grid), now covers, moved to the first free places found column by column, in
// plan order, with `updatedAt` = now; a tile already at its planned cell is left out. None when
// they cannot all be placed. `tiles` may still hold the tile itself; it is left out.
std::optional<std::vector<MovedTile>> tilesMovedAside(const std::vector<TileEntityPtr> &tiles, int columns, int rows,
                                                      const QString &tileId, int column, int row, int columnSpan,
                                                      int rowSpan, DateTime now);

} // namespace kivoru
