#pragma once

// The arithmetic of the board's tile grid, its scroll arrows and its dynamic-row band: pure
// functions of their inputs, so that every size and position can be checked without a window.

#include "core/theme/app_palette.h"
#include "domain/colors/board_tile_spacing.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace kivoru {

// The fill of the dynamic-row band for a board's dynamicRowColor: the text's colour, or the
// light green at alpha 48 when there is no text or it does not read as a colour.
struct DynamicRowBand {
    static constexpr Argb defaultFill = withAlpha(kLightPalette.primary, 48);
    static Argb bandFill(const std::optional<QString> &dynamicRowColor);
};

// The gap of the shared spacing rule when `columnsAcross` columns stand across the width, a real
// number since the next column may peek in by a fraction (the input's own column count is
// ignored): the rule's cap on the width then counts that many columns.
double tileGapAcross(BoardTileSpacing::Input input, double columnsAcross);

// The visible columns of a board, reduced to the column count when below 1 or not below it.
int effectiveVisibleColumns(int visibleColumns, int gridColumns);

// Where the laid-out tiles (those that are not band tiles) reach; 0 for no tiles.
struct TileExtent {
    int lastColumn = 0;
    int lastRow = 0;
};
TileExtent tileExtentOf(const std::vector<TileEntityPtr> &tiles);

// A board scrolls sideways when it shows fewer columns than it has and a laid-out tile reaches
// past the visible ones; empty extra columns never scroll.
bool isTileGridScrollable(const std::vector<TileEntityPtr> &tiles, int gridColumns, int visibleColumns);

struct TileGridLayoutInput {
    std::vector<TileEntityPtr> tiles;
    int gridColumns = 1;
    int gridRows = 1;
    int visibleColumns = 1;
    int corePackColumns = 0;
    bool bandShown = false;
    std::optional<int> hostRows;
    bool magnified = false;
    bool phone = false;
    // The whole tiles area the board screen gives the grid.
    double width = 0;
    double height = 0;
    TileStyle tileStyle = TileStyle::kivoru;
    double tileSpacingScale = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

struct TileGridCell {
    TileEntityPtr tile;
    // In the content box's coordinates.
    QRectF rect;
};

struct TileGridLayout {
    bool portrait = false;
    bool scrollable = false;
    int visibleColumns = 1;
    // The columns laid out side by side in the content box (T).
    int laidOutColumns = 1;
    // Columns across the visible width (A), 0.3 more when the next column peeks in.
    double columnsAcross = 1;
    int magColumns = 1;
    int magRows = 1;
    double margin = 0;
    double gap = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    // The band's row height (F) and the room above and below its cells (w).
    double bandRowHeight = 0;
    double bandInset = 0;
    // Band cells across the band's width (Q).
    int bandCellsAcross = 0;
    // In the widget's coordinates: the band view, and the area the grid arrangement fills
    // (the scroll view's viewport, or the magnified viewport).
    QRectF bandRect;
    QRectF gridArea;
    // The content box; cells and the core-pack area are in its coordinates.
    QSizeF contentSize;
    std::optional<QRectF> corePackRect;
    std::vector<TileGridCell> cells;
};

TileGridLayout layoutTileGrid(const TileGridLayoutInput &input);

// The largest scroll offset of a content box of `contentWidth` in a viewport of `viewportWidth`.
double maxScrollOffset(double contentWidth, double viewportWidth);

// The offset one column further toward the edge the arrow reveals, or none when it would move
// by less than a pixel. Offset 0 shows the start edge (the right one in right-to-left text).
std::optional<double> scrollByOneColumnTarget(bool revealsLeftEdge, Qt::LayoutDirection direction, double offset,
                                              double maxOffset, double cellWidth, double gap);

struct ScrollArrowVisibility {
    bool left = false;
    bool right = false;
    friend bool operator==(const ScrollArrowVisibility &, const ScrollArrowVisibility &) = default;
};
// Before the scroll view has a size only the arrow at the end edge shows.
ScrollArrowVisibility scrollArrowsFor(bool attached, double offset, double maxOffset, Qt::LayoutDirection direction);

// The scroll arrow's geometry within its strip (strip x 0 is the screen edge side).
struct ScrollIndicatorGeometry {
    double stripWidth = 0;
    double tabWidth = 0;
    double tabHeight = 0;
    double tabTop = 0;
    double iconSize = 0;
    // The chevron's centre, measured from the edge.
    double iconCentreFromEdge = 0;
};
ScrollIndicatorGeometry scrollIndicatorGeometry(bool phone, double margin, double stripHeight, bool pressed);
double scrollIndicatorBase(bool phone);
// The board editor's arrows: the same geometry on every screen class.
ScrollIndicatorGeometry editScrollIndicatorGeometry(double margin, double stripHeight, bool pressed);
inline constexpr Argb kEditScrollPillColor = 0xFF8A9A8E;

// The band's cells: bw wide, gap apart, in band order from the start edge.
struct BandStripLayout {
    double cellWidth = 0;
    double contentWidth = 0;
    bool overflowing = false;
    double maxOffset = 0;
    bool moreAtStart = false;
    bool moreAtEnd = false;
    bool fadeLeft = false;
    bool fadeRight = false;
};
// `offset` and `attachedMaxOffset` come from the band's scroll position once it has a size;
// before that (none) the offset is 0 and the largest offset follows from the content.
BandStripLayout layoutBandStrip(int tileCount, double bandWidth, int cellsAcross, double gap,
                                Qt::LayoutDirection direction, double offset,
                                std::optional<double> attachedMaxOffset = std::nullopt);

// The x of a content point in a viewport scrolled to `offset`, in the given direction.
double scrolledX(double contentX, double contentWidth, double viewportWidth, double offset,
                 Qt::LayoutDirection direction);

// Repeat timing of a held scroll arrow.
inline constexpr int kScrollRepeatDelayMs = 350;
inline constexpr int kScrollRepeatPeriodMs = 300;
inline constexpr int kScrollAnimationMs = 200;

// A pressed tile shrinks to this scale; a pointer that moves farther than the threshold (in
// pixels) drags instead of pressing.
inline constexpr double kTilePressedScale = 0.95;
inline constexpr double kGridDragThreshold = 10;
// Shadows and rings reach a little past a cell: the margin repainted around one.
inline constexpr int kCellOverdraw = 8;

} // namespace kivoru
