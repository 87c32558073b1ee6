#pragma once

// The board editor's grid: one canvas that lays out, paints and hit-tests the board's tiles in
// edit mode, a plus cell on every free cell, the core-pack shading and the dynamic-row band's
// strip; it scrolls sideways when the board shows fewer columns than it has, and moves into a
// pannable magnified viewport on phone-sized windows. It edits nothing itself: taps leave as
// signals for the editor screen; the band's tiles go through the tile editor round trip. The direction is the widget's
// layoutDirection().

#include "core/theme/app_palette.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/board_edit/batch_edit.h"
#include "presentation/board_edit/edit_grid_drag.h"
#include "presentation/board_edit/edit_grid_layout.h"
#include "presentation/board_edit/tile_edit_round_trip.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QEventPoint;
class QTouchEvent;
class QVariantAnimation;

namespace kivoru {

class DynamicRowBandWidget;
class EditGridCanvas;
class MagnifiedViewport;
class ProviderContainer;
class ScrollIndicator;
class TilePictureSource;
class UiDelay;
class TileSelectionMarks;
class TileSelectionModel;
class TileSelectionOverlay;

// Everything the editor screen gives the grid on every build; the grid never changes them.
struct EditTileGridInputs {
    // The board's live tiles as the tile stream delivers them (dynamic-row tiles included; the
    // grid leaves them out).
    std::vector<TileEntityPtr> tiles;
    int gridColumns = 1;
    int gridRows = 1;
    // Already resolved by the screen (effectiveVisibleColumns).
    int visibleColumns = 1;
    // False on a board protected from content edits: plus cells and tiles do nothing.
    bool editable = true;
    QString boardId;
    std::optional<QString> workspace;
    int corePackColumns = 0;
    bool dynamicRowEnabled = false;
    std::optional<QString> dynamicRowColor;
    bool generatingDynamicRow = false;
    // The generation's progress line; none while the screen has none.
    std::optional<QString> dynamicRowProgress;
    // The tiles of the application's dynamic-row state (the grid shows those below
    // gridColumns).
    std::vector<TileEntityPtr> bandTiles;
    // The board's background as the screen shows it (the palette's in high contrast).
    Argb backgroundColor = kLightPalette.background;
    double defaultTextScale = 1;
    double defaultImageScale = 1;
    TileDisplayMode tileDisplayMode = TileDisplayMode::pictureAndWord;
    bool multiSelectMode = false;
    // The magnifier switch is on and the window is phone-sized.
    bool magnified = false;
    // The user's look (high contrast, adult mode, tile style, pictogram scale); the grid fills
    // in edit mode, the board defaults, the screen class and the direction itself.
    TilePaintStyle look;
    double tileSpacingScale = 1;
    // The palette's divider colour (core-pack shading).
    Argb divider = kLightPalette.divider;
    // The batch panel's values drawn on the selected tiles while it is open.
    std::optional<TileBatchPreview> batchPreview;
};

class EditTileGrid : public QWidget {
    Q_OBJECT
public:
    explicit EditTileGrid(QWidget *parent = nullptr);
    ~EditTileGrid() override;

    void setInputs(EditTileGridInputs inputs);
    const EditTileGridInputs &inputs() const { return m_in; }
    // Pictures from `source`, each cell repainted alone when its picture changes.
    void setPictureSource(TilePictureSource *source, std::function<bool(const TileEntity &)> renderable);
    // Pictures from a lookup of the caller's (previews, tests).
    void setPictureLookup(TilePictureLookup lookup);

    // The grid tiles: the inputs' tiles without dynamic-row tiles.
    const std::vector<TileEntityPtr> &gridTiles() const { return m_gridTiles; }
    // The band tiles shown: the dynamic-row tiles whose column is below gridColumns.
    const std::vector<TileEntityPtr> &bandTiles() const { return m_bandTiles; }
    // The geometry of the last layout (cell size, gap, band offset, direction).
    const EditGridLayout &layoutNow() const { return m_layout; }

    // The single selected tile.
    const std::optional<QString> &selectedTileId() const;
    // A tile editor page opened by the grid is showing: nothing takes input.
    bool editorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool open);

    // The rectangle of a grid cell (column, row) in this widget's coordinates, as laid out now
    // (scroll offset and magnified pan applied).
    QRectF cellRectInWidget(int column, int row) const;
    // What a tap at a point of this widget would do (the same path a mouse release takes).
    void tapAt(const QPointF &point);

    // The parts, for the screen's tests: the canvas of the stack, the dynamic-row band (inside
    // the stack, or pinned above a magnified grid; null while the band is off), the scroll
    // arrows and the magnified viewport (null unless magnified).
    EditGridCanvas *canvas() const { return m_canvas; }
    DynamicRowBandWidget *band() const;
    // The band accepts edits: no drag on the grid, no tile editor open, not multi-selecting.
    bool bandEnabled() const;
    ScrollIndicator *arrow(bool left) const { return left ? m_leftArrow : m_rightArrow; }
    MagnifiedViewport *magnifiedViewport() const { return m_magnified; }
    // The tile style the cells are painted with.
    TilePaintStyle cellStyle() const;

    // The sideways scroll of a scrollable grid: offset 0 shows the start edge.
    double scrollOffset() const { return m_offset; }
    double maxScrollOffset() const;
    // One column toward the edge the arrow reveals, animated over 200 ms; false when it would
    // not move (at the end, or nothing scrolls).
    bool scrollByOneColumn(bool revealsLeftEdge);

    // Selection (shared with dragging)
    // The multi-selection, in the order the tiles were added.
    const std::vector<QString> &multiSelection() const;
    // Ends the single selection (with its overlay) and the multi-selection, reporting nothing.
    void clearSelections();

    // Selection and the tile editor round trip
    // The services the selection and the tile editor store through, and the tile editor page
    // (pushed on the grid's router) that the plus cells and the edit button open.
    void setServices(ProviderContainer *container);
    TileSelectionModel *selection() const { return m_selection; }
    TileEditRoundTrip *roundTrip() const { return m_roundTrip; }
    // The overlay of the single selection while it is shown, else null.
    TileSelectionOverlay *selectionOverlay() const;
    TileSelectionMarks *selectionMarks() const { return m_marks; }

    // --- Dragging ------------------------------------------------------------------------------
    // The tile being dragged, the tiles moving with it (itself included), its target and the
    // travel so far; none while no drag runs.
    struct DragState {
        TileEntityPtr tile;
        QSet<QString> groupIds;
        // The cell of the tile that the pointer holds, relative to its top-left cell.
        GridCell grab;
        // The cell under the pointer minus the grab cell (may lie outside the grid).
        std::optional<GridCell> target;
        double distance = 0;
        // Where the pointer holds the tile, relative to the tile's rectangle (canvas pixels).
        QPointF holdOffset;
        // The pointer now, on the canvas and on the screen.
        QPointF point;
        QPointF global;
    };
    const std::optional<DragState> &dragState() const { return m_drag; }
    // The outlines of the running drag, as drawn now.
    std::vector<DropOutline> dropPreviewsNow() const;
    // Moves the running drag's pointer to a point of this widget, as a pointer move does.
    void dragPointerTo(const QPointF &point);
    const TwoFingerGesture &fingers() const { return m_fingers; }
    bool autoScrolling() const;
    // The store of the last drop failed: the tiles show their stored cells again.
    void showStoredPlaces();

signals:
    // A plus cell asked for a new tile at this cell.
    void createRequested(int column, int row);
    // The selection overlay's edit button asked to edit a tile.
    void tileEditRequested(const kivoru::TileEntityPtr &tile);
    // Multi-select mode starts or ends; the number of selected tiles.
    void multiSelectChanged(bool on);
    void selectionCountChanged(int count);
    // Dragging: tiles dropped in new cells, to be stored with their one history entry; the
    // tiles as they were and as moved, in the order of the drop.
    void moveRequested(const QString &boardId, const std::vector<kivoru::TileEntity> &before,
                       const std::vector<kivoru::TileEntity> &after);
    // The first-cell layout of an editable board: every grid tile with its cell, in list order.
    void firstCellLayoutRequested(const QString &boardId, const std::vector<kivoru::TileEntity> &tiles);
    // A two-finger swipe asked to undo or redo the board's history.
    void undoRequested(const QString &boardId);
    void redoRequested(const QString &boardId);
    // The dynamic-row band asked to generate the row from a topic, to clear the row, or to
    // give it a background colour (the screen does these).
    void dynamicRowGenerateRequested(const QString &prompt);
    void dynamicRowClearRequested();
    void dynamicRowColorChosen(const QString &hex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relayout(bool everything);
    void placeBand(const TilePaintStyle &style);
    void connectBand(DynamicRowBandWidget *band);
    void placeStack(bool phone);
    void placeCanvas();
    void updateArrows();
    void setOffset(double offset);
    void onEmptyCellTapped(int column, int row);
    void onTileTapped(const TileEntityPtr &tile);
    void repaintTile(const QString &tileId);

    EditTileGridInputs m_in;
    EditGridLayout m_layout;
    std::vector<TileEntityPtr> m_gridTiles;
    std::vector<TileEntityPtr> m_bandTiles;
    bool m_editorOpen = false;

    TilePictureLookup m_pictures;
    QPointer<TilePictureSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    QWidget *m_viewport = nullptr;
    EditGridCanvas *m_canvas = nullptr;
    // The band inside the stack, and the one pinned above a magnified grid.
    DynamicRowBandWidget *m_bandInside = nullptr;
    DynamicRowBandWidget *m_bandPinned = nullptr;
    // The band last heard of a drag on the grid (it is not enabled during one).
    bool m_bandSawDrag = false;
    MagnifiedViewport *m_magnified = nullptr;
    ScrollIndicator *m_leftArrow = nullptr;
    ScrollIndicator *m_rightArrow = nullptr;
    double m_offset = 0;
    bool m_wasScrollable = false;
    double m_scrollTarget = 0;
    QVariantAnimation *m_scrollAnimation = nullptr;

    // --- Dragging ------------------------------------------------------------------------------
    void connectDragging();
    void partitionTiles();
    void onDragStarted(const TileEntityPtr &tile, const QPointF &point);
    void onDragMoved(const QPointF &point, const QPointF &global);
    void finishDrag(const QPointF &point);
    void resetDrag();
    void onDrop(const TileEntity &tile, GridCell target);
    void updateDragPaint();
    void updateDragTarget();
    void handleAutoScroll();
    void stopAutoScroll();
    void autoScrollTick();
    void dropSingleSelectionOnScroll();
    bool handleTouch(QTouchEvent *event);
    void touchPointChanged(const QEventPoint &point);
    std::vector<TileGridCell> floatingTiles() const;
    void applyDragInput();
    std::optional<DragState> m_drag;
    // The lifted tiles the selection marks leave out.
    QSet<QString> m_marksLifted;
    // The outlines for the drag's target, computed when the target changes.
    std::vector<DropOutline> m_outlines;
    TwoFingerGesture m_fingers;
    UiDelay *m_autoScroll = nullptr;
    AutoScrollZone m_autoScrollZone = AutoScrollZone::none;
    // Cells of the last drop shown until the tiles arrive with them or the store fails.
    std::map<QString, GridCell> m_pendingMoves;
    // The board and tiles whose first-cell layout was asked for.
    QString m_firstCellLayoutAsked;
    // The first touch point, which drives the canvas as the mouse does.
    std::optional<int> m_touchPointId;

    // Selection and the tile editor round trip
    void connectSelection();
    void updateSelectionMarks();
    void updateSelectionOverlay();
    void placeSelectionOverlay();
    void onSelectionButton(int kind);
    void onPressOutsideOverlay(QPoint globalPosition);
    void showStoreFailed();
    TileSelectionModel *m_selection = nullptr;
    TileEditRoundTrip *m_roundTrip = nullptr;
    TileSelectionMarks *m_marks = nullptr;
    QPointer<TileSelectionOverlay> m_overlay;
    // The spans of the tile the overlay was last placed around.
    int m_overlayColumnSpan = 1;
    int m_overlayRowSpan = 1;
};

} // namespace kivoru
