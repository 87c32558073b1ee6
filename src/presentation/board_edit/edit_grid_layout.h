#pragma once

// The arithmetic of the board editor's grid: cell sizes, the band's strip, the core-pack
// shading, where each cell stands in either direction, which cells are free, what a plus cell
// does when tapped and how it looks. Pure functions, checked without a window.

#include "core/theme/argb.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"

#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

#include <optional>
#include <vector>

namespace kivoru {

struct EditGridLayoutInput {
    // The largest width and height the grid may take (W, H).
    double width = 0;
    double height = 0;
    // 0.6 on phone-sized windows, else 1.0 (d).
    double densityScale = 1;
    int gridColumns = 1;
    int gridRows = 1;
    // Resolved visible columns (effectiveVisibleColumns).
    int visibleColumns = 1;
    bool bandOn = false;
    bool magnified = false;
    TileStyle tileStyle = TileStyle::kivoru;
    double tileSpacingScale = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int corePackColumns = 0;
    // The band shows tiles (its pinned strip above a magnified grid is lower without them).
    bool bandHasTiles = false;
};

struct EditGridLayout {
    int columns = 1;
    int rows = 1;
    // The space kept free on each side (P = 8 × d).
    double padding = 0;
    bool upright = false;
    // Fewer visible columns than columns: the grid scrolls sideways (and is not magnified).
    bool scrollable = false;
    bool magnified = false;
    // The band's strip stands inside the grid's stack (band on, not magnified).
    bool bandInside = false;
    // Columns and rows the cells are sized for (n, m).
    double columnsShown = 1;
    double rowsShown = 1;
    // Cell width w, cell height h, gap g, band gap b, top of row 0 (o). Never negative: sizes
    // that come out below zero count as zero.
    double cellWidth = 0;
    double cellHeight = 0;
    double gap = 0;
    double bandGap = 0;
    double bandOffset = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // The content box: C cells and C − 1 gaps wide, o + R rows and R − 1 gaps high.
    QSizeF contentSize;
    // The stack's size: the content box when magnified, the content width by H − 2P when
    // scrollable, else the area inside the padding.
    QSizeF stackSize;
    // The band's strip height (h + 2b) inside the stack, or above the viewport when magnified
    // (72 when the band has no tiles there).
    double bandStripHeight = 0;
    // In stack coordinates, against the start edge; none without core-pack columns.
    std::optional<QRectF> corePackRect;

    // A rectangle of `columnSpan` × `rowSpan` cells whose first cell is (column, row), in stack
    // coordinates: side offsets count from the right edge of the stack when right to left.
    QRectF cellRect(int column, int row, int columnSpan = 1, int rowSpan = 1) const;
    // The cell (column, row) under a stack point, or none outside every cell.
    std::optional<std::pair<int, int>> cellAt(const QPointF &point) const;
};

EditGridLayout layoutEditGrid(const EditGridLayoutInput &input);

// The cells no grid tile covers, row by row from the top and, within a row, from the first
// column. Spans are clamped to 1..columns and 1..rows; cells beyond the grid are skipped.
std::vector<std::pair<int, int>> freeEditGridCells(const std::vector<TileEntityPtr> &gridTiles, int columns, int rows);

// What a tap on a plus cell does at the moment of the tap.
enum class EmptyCellTap {
    // No action (not editable, a drag or a tile editor runs, or multi-select mode).
    none,
    // A tile is singly selected: the tap clears the selection.
    clearSelection,
    // Open the tile editor for a new tile at that cell.
    create,
};
struct EmptyCellTapInput {
    bool editable = true;
    bool dragging = false;
    bool editorOpen = false;
    bool multiSelectMode = false;
    bool tileSelected = false;
};
EmptyCellTap emptyCellTapAction(const EmptyCellTapInput &input);

// The plus cell's ink: #2D3436 on a background of relative luminance 0.4 or more, else white.
Argb emptyCellInk(Argb background);
// The same rule on a relative luminance.
Argb emptyCellInkForLuminance(double luminance);
inline constexpr Argb kEmptyCellDarkInk = 0xFF2D3436;
inline constexpr Argb kEmptyCellLightInk = 0xFFFFFFFF;
// The pinned band strip's height above a magnified grid while the band has no tiles.
inline constexpr double kEmptyPinnedBandHeight = 72;

struct EmptyCellLook {
    int fillAlpha = 17;
    int borderAlpha = 28;
    double borderWidth = 1.0;
    int iconAlpha = 70;
    double iconSize = 34;
    friend bool operator==(const EmptyCellLook &, const EmptyCellLook &) = default;
};
EmptyCellLook emptyCellLook(bool hovered, bool pressed);
inline constexpr double kEmptyCellCornerRadius = 12;
inline constexpr int kEmptyCellLookMs = 150;
inline constexpr int kEmptyCellScaleMs = 100;
inline constexpr double kEmptyCellPressedScale = 0.93;
// Tiles glide to a new place over this time.
inline constexpr int kEditTileGlideMs = 200;

// The app bar's diagonal stripes: lines 4 pixels wide, 18 apart along the top edge, falling to
// the left at 45 degrees, covering a box of `size`.
std::vector<QLineF> diagonalStripeLines(const QSizeF &size);
inline constexpr double kStripeWidth = 4;
inline constexpr double kStripeSpacing = 18;

} // namespace kivoru
