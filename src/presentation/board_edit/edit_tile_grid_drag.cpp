// The edit grid's dragging: the long-press drag of tiles and groups, its drop plan and previews,
// edge scrolling and the two-finger gestures.

#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/theme/app_style.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/magnifier.h"
#include "presentation/widgets/ui_clock.h"

#include <QLineF>
#include <QTouchEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

// Turns pointer and touch input into moves of board tiles. The canvas's signals fill m_drag, the
// pointer picks a target cell from it, the target gives the outlines, and updateDragPaint hands
// the picture back to the canvas. A release ends as a tap, as a return to the old cells or as a
// drop, which rewrites m_gridTiles at once, notes the new cells in m_pendingMoves and asks for the
// move. partitionTiles forgets a pending cell when the stored tile arrives in it. Edge scrolling
// reuses the target and paint steps, while m_fingers decides whether touches drag, pan or swipe.
void EditTileGrid::connectDragging()
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_leftArrow->setEditorLook(true);
    m_rightArrow->setEditorLook(true);
    m_autoScroll = new UiDelay(std::chrono::milliseconds(kAutoScrollPeriodMs), this);
    connect(m_autoScroll, &UiDelay::timeout, this, &EditTileGrid::autoScrollTick);
    connect(m_canvas, &EditGridCanvas::dragStarted, this, &EditTileGrid::onDragStarted);
    connect(m_canvas, &EditGridCanvas::dragMoved, this, &EditTileGrid::onDragMoved);
    connect(m_canvas, &EditGridCanvas::dragReleased, this, &EditTileGrid::finishDrag);
    // Before onDrop a drag changes nothing in m_gridTiles, so forgetting the drag state and laying
    // out again is enough to put the tiles back.
    connect(m_canvas, &EditGridCanvas::dragCancelled, this, [this] {
        stopAutoScroll();
        resetDrag();
        relayout(false);
    });
}

// Rebuilds m_gridTiles from the input, with the cells of moves not yet seen in the input laid over
// the stored ones. Null tiles and dynamic rows are left out.
void EditTileGrid::partitionTiles()
{
    // While a drag runs the grid keeps the tiles it started with.
    if (m_drag)
        return;
    m_gridTiles.clear();
    for (const TileEntityPtr &tile : m_in.tiles) {
        if (!tile || tile->isDynamicRow)
            continue;
        // A tile stored at column 0, row 0 and dropped on column 2, row 1 is shown at 2, 1 here
        // until the input carries that cell. Without this, an input refresh in between would make
        // it jump back.
        const auto pending = m_pendingMoves.find(tile->id);
        if (pending == m_pendingMoves.end()) {
            m_gridTiles.push_back(tile);
            continue;
        }
        if (tile->gridColumn == pending->second.column && tile->gridRow == pending->second.row) {
            // The stored tile arrived in its new cell.
            m_pendingMoves.erase(pending);
            m_gridTiles.push_back(tile);
            continue;
        }
        // The tile is shared and const, so the pending cell goes on a copy and other holders keep
        // seeing the stored one.
        TileEntity moved = *tile;
        moved.gridColumn = pending->second.column;
        moved.gridRow = pending->second.row;
        m_gridTiles.push_back(std::make_shared<const TileEntity>(std::move(moved)));
    }
    std::optional<std::vector<TileEntityPtr>> laidOut =
        EditGridDrag::firstCellLayout(m_gridTiles, m_in.gridColumns, m_in.gridRows);
    if (!laidOut)
        return;
    m_gridTiles = std::move(*laidOut);
    // A protected board shows the layout and keeps its stored cells.
    if (!m_in.editable)
        return;
    // The key is the board id and the tile ids in layout order, without their cells: board b with
    // tiles x and y gives b/x/y. The request is skipped while the key stays the same and goes out
    // again once a tile is added or removed.
    QString asked = m_in.boardId;
    for (const TileEntityPtr &tile : m_gridTiles)
        asked += QLatin1Char('/') + tile->id;
    if (asked == m_firstCellLayoutAsked)
        return;
    // Noted before the signal, so a receiver that leads straight back here finds the request
    // already made.
    m_firstCellLayoutAsked = asked;
    std::vector<TileEntity> tiles;
    tiles.reserve(m_gridTiles.size());
    for (const TileEntityPtr &tile : m_gridTiles)
        tiles.push_back(*tile);
    emit firstCellLayoutRequested(m_in.boardId, tiles);
}

void EditTileGrid::showStoredPlaces()
{
    // Must come before partitionTiles, which would otherwise lay the pending cells over the stored
    // ones again. During a drag partitionTiles returns at once, and the stored cells show only
    // after a later call.
    m_pendingMoves.clear();
    partitionTiles();
    relayout(false);
}

void EditTileGrid::applyDragInput()
{
    // The touch code calls this after each press, release and cancel, because those can change
    // multiTouchPan() and with it whether a drag may start.
    const int delay = m_in.magnified ? kDragDelayMagnifiedMs : kDragDelayMs;
    m_canvas->setDragStart(std::chrono::milliseconds(delay), !m_fingers.multiTouchPan());
}

void EditTileGrid::onDragStarted(const TileEntityPtr &tile, const QPointF &point)
{
    // The canvas has already begun its drag when this signal arrives, so it has to be told to give
    // it up. m_drag is still empty here, and later moves are ignored.
    if (!m_in.editable || m_editorOpen || m_fingers.multiTouchPan()) {
        m_canvas->pointerCancel();
        return;
    }
    // Brings a stored span of 0, or one wider than the grid, into range. std::clamp needs its
    // upper bound to be no lower than its lower one, so the layout must have at least one column
    // and one row.
    const int columnSpan = std::clamp(tile->gridColumnSpan, 1, m_layout.columns);
    const int rowSpan = std::clamp(tile->gridRowSpan, 1, m_layout.rows);
    const QRectF rect = m_layout.cellRect(tile->gridColumn, tile->gridRow, columnSpan, rowSpan);
    DragState drag;
    drag.tile = tile;
    // Where the pointer holds the tile: for a tile at (100, 50) pressed at (130, 60) it is (30,
    // 10). floatingTiles uses it to keep that spot under the pointer.
    drag.holdOffset = point - rect.topLeft();
    drag.grab =
        EditGridDrag::grabCell(drag.holdOffset, m_layout.cellWidth, m_layout.cellHeight, m_layout.gap, columnSpan,
                               rowSpan, m_layout.columns, m_layout.rows, m_layout.direction == Qt::RightToLeft);
    const std::vector<QString> &selected = multiSelection();
    const bool inSelection = std::find(selected.begin(), selected.end(), tile->id) != selected.end();
    // Only a tile that belongs to the multi-selection takes the group along; another tile is
    // dragged alone even in multi-select mode.
    if (m_selection->multiSelecting() && inSelection)
        drag.groupIds = QSet<QString>(selected.begin(), selected.end());
    else
        drag.groupIds = {tile->id};
    drag.point = point;
    drag.global = m_canvas->mapToGlobal(point);
    m_drag = std::move(drag);
    // resetDrag lifts this again, so each path that ends a drag has to go through it.
    if (m_magnified)
        m_magnified->setPanSuspended(true);
    updateDragTarget();
    updateDragPaint();
}

void EditTileGrid::onDragMoved(const QPointF &point, const QPointF &)
{
    if (!m_drag)
        return;
    // The screen point is taken from the canvas as it stands now, as the drag's start was.
    const QPointF global = m_canvas->mapToGlobal(point);
    // Adds up the path, not the distance from the start: 20 pixels right and 20 back count as 40,
    // so finishDrag does not take a tile carried away and back for a tapped one. Screen
    // coordinates keep edge scrolling under a still pointer from counting as travel.
    m_drag->distance += QLineF(m_drag->global, global).length();
    m_drag->global = global;
    m_drag->point = point;
    // The target comes before the paint, which draws the outlines worked out for it.
    updateDragTarget();
    handleAutoScroll();
    updateDragPaint();
}

void EditTileGrid::dragPointerTo(const QPointF &point)
{
    if (!m_drag)
        return;
    const QPointF onCanvas = m_canvas->mapFrom(this, point);
    onDragMoved(onCanvas, m_canvas->mapToGlobal(onCanvas));
}

void EditTileGrid::updateDragTarget()
{
    if (!m_drag)
        return;
    // The canvas may have scrolled under a pointer that stood still.
    m_drag->point = m_canvas->mapFromGlobal(m_drag->global);
    const std::optional<std::pair<int, int>> cell = m_layout.cellAt(m_drag->point);
    // Between cells and outside the grid the last target stays.
    if (!cell)
        return;
    // The target is the cell for the tile's origin, not the cell under the pointer. A tile two
    // columns wide held by the cell at offset 1 targets column 2 when the pointer is over column
    // 3.
    const GridCell target{cell->first - m_drag->grab.column, cell->second - m_drag->grab.row};
    if (m_drag->target == target)
        return;
    // Outlines are kept as cells and worked out only for a new target; updateDragPaint turns them
    // into rectangles of the current layout on each paint.
    m_drag->target = target;
    m_outlines = EditGridDrag::dropPreviews({m_gridTiles, m_layout.columns, m_layout.rows}, m_drag->groupIds,
                                            m_drag->tile->id, target);
}

std::vector<DropOutline> EditTileGrid::dropPreviewsNow() const
{
    return m_drag ? m_outlines : std::vector<DropOutline>{};
}

std::vector<TileGridCell> EditTileGrid::floatingTiles() const
{
    std::vector<TileGridCell> floating;
    if (!m_drag)
        return floating;
    const auto ownRect = [this](const TileEntity &tile) {
        return m_layout.cellRect(tile.gridColumn, tile.gridRow, std::clamp(tile.gridColumnSpan, 1, m_layout.columns),
                                 std::clamp(tile.gridRowSpan, 1, m_layout.rows));
    };
    const QRectF dragged = ownRect(*m_drag->tile);
    // One shift serves the whole group, which keeps its shape. With the tile at (100, 50), held at
    // (30, 10) and the pointer now at (200, 90), the shift is (70, 30).
    const QPointF shift = m_drag->point - m_drag->holdOffset - dragged.topLeft();
    const QPointF pivot = m_drag->point;
    const auto scaled = [&](const QRectF &rect) {
        // Scaling about the pointer leaves the pointer's own position fixed, so the held spot does
        // not slide away as the picture changes size.
        const QPointF topLeft = pivot + (rect.topLeft() - pivot) * kDragPictureScale;
        return QRectF(topLeft, rect.size() * kDragPictureScale);
    };
    for (const TileEntityPtr &tile : m_gridTiles)
        if (tile->id != m_drag->tile->id && m_drag->groupIds.contains(tile->id))
            floating.push_back({tile, scaled(ownRect(*tile).translated(shift))});
    floating.push_back({m_drag->tile, scaled(dragged.translated(shift))});
    return floating;
}

void EditTileGrid::updateDragPaint()
{
    EditGridDragPaint paint;
    if (m_drag) {
        paint.lifted = m_drag->groupIds;
        for (const DropOutline &outline : m_outlines)
            paint.outlines.push_back(
                {m_layout.cellRect(outline.cell.column, outline.cell.row, outline.columnSpan, outline.rowSpan),
                 outline.kind});
        paint.floating = floatingTiles();
        paint.primary = colors(this).primary;
    }
    const QSet<QString> lifted = m_drag ? m_drag->groupIds : QSet<QString>();
    // Handed over without a drag too: the paint is then empty and replaces the last drag's
    // picture.
    m_canvas->setDragPaint(std::move(paint));
    // The band takes no edits while a grid tile is dragged.
    if (m_drag.has_value() != m_bandSawDrag)
        placeBand(cellStyle());
    // The marks leave the lifted tiles' cells when a drag starts and come back when it ends.
    if (lifted != m_marksLifted) {
        m_marksLifted = lifted;
        updateSelectionMarks();
    }
}

// Clears the state but paints nothing, so the callers here follow it with relayout(false).
void EditTileGrid::resetDrag()
{
    m_drag.reset();
    m_outlines.clear();
    if (m_magnified)
        m_magnified->setPanSuspended(false);
}

void EditTileGrid::finishDrag(const QPointF &point)
{
    stopAutoScroll();
    if (!m_drag)
        return;
    // The release may come at a point no move has reported; running it as a move brings the travel
    // and the target up to date before they are judged.
    if (m_drag->point != point)
        onDragMoved(point, m_canvas->mapToGlobal(point));
    // A copy, because resetDrag empties m_drag while the tap below still needs the tile.
    const DragState drag = *m_drag;
    // A long press that hardly travelled counts as a tap on the tile, unless the editor is open.
    if (drag.distance <= kDragTapTravel) {
        resetDrag();
        relayout(false);
        if (!m_editorOpen)
            onTileTapped(drag.tile);
        return;
    }
    const auto current = std::find_if(m_gridTiles.begin(), m_gridTiles.end(),
                                      [&](const TileEntityPtr &tile) { return tile->id == drag.tile->id; });
    // There is no target when the pointer has not been over a cell during the whole drag.
    if (!drag.target || current == m_gridTiles.end()) {
        resetDrag();
        relayout(false);
        return;
    }
    const DragBoard board{m_gridTiles, m_layout.columns, m_layout.rows};
    const std::optional<PlacementPlan> plan =
        EditGridDrag::computeDropPlan(board, drag.groupIds, **current, drag.target->column, drag.target->row);
    // A plan can list tiles that stay where they are, so it counts as a move only if at least one
    // tile changes its column or row.
    const bool moves = plan && std::any_of(plan->begin(), plan->end(), [&](const PlacementMove &move) {
                           const auto tile = std::find_if(m_gridTiles.begin(), m_gridTiles.end(),
                                                          [&](const TileEntityPtr &t) { return t->id == move.tileId; });
                           return tile != m_gridTiles.end() &&
                                  ((*tile)->gridColumn != move.cell.column || (*tile)->gridRow != move.cell.row);
                       });
    if (!moves) {
        // Refused, on its own cell, or nothing moves: the tiles show in their cells again.
        resetDrag();
        relayout(false);
        return;
    }
    // After a group drag the selection stays; after a single tile's drop it is cleared and
    // listeners are told that nothing is selected.
    const bool groupDrag = drag.groupIds.size() >= 2 && drag.groupIds.contains(drag.tile->id);
    onDrop(**current, *drag.target);
    if (!groupDrag) {
        clearSelections();
        emit selectionCountChanged(0);
        emit multiSelectChanged(false);
    }
}

// Needs a running drag, since it reads m_drag for the group. It changes the grid first and
// announces the move afterwards.
void EditTileGrid::onDrop(const TileEntity &tile, GridCell target)
{
    const DragBoard board{m_gridTiles, m_layout.columns, m_layout.rows};
    const std::optional<PlacementPlan> plan =
        EditGridDrag::computeDropPlan(board, m_drag->groupIds, tile, target.column, target.row);
    if (!plan || plan->empty()) {
        resetDrag();
        relayout(false);
        return;
    }
    // The two lists run in parallel: the same index holds one tile with its old cell and with its
    // new one.
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
    for (const PlacementMove &move : *plan) {
        // The caller passes a reference to a tile held by m_gridTiles, and this loop replaces such
        // entries, so the tile parameter is read only above it.
        for (TileEntityPtr &gridTile : m_gridTiles) {
            if (gridTile->id != move.tileId)
                continue;
            before.push_back(*gridTile);
            TileEntity moved = *gridTile;
            moved.gridColumn = move.cell.column;
            moved.gridRow = move.cell.row;
            after.push_back(moved);
            gridTile = std::make_shared<const TileEntity>(std::move(moved));
            m_pendingMoves[move.tileId] = move.cell;
            break;
        }
    }
    // The lifted tiles land from where they were let go; the others glide from their cells.
    QHash<QString, QRectF> landing;
    // Has to run before resetDrag, because floatingTiles returns nothing once m_drag is empty.
    for (const TileGridCell &cell : floatingTiles())
        landing.insert(cell.tile->id, cell.rect);
    m_canvas->setLandingFrom(std::move(landing));
    resetDrag();
    relayout(false);
    // Sent last, when the drag is over and the grid already shows the new cells, so a receiver may
    // change the input straight away.
    emit moveRequested(m_in.boardId, before, after);
}

void EditTileGrid::handleAutoScroll()
{
    if (!m_drag || m_in.magnified || !m_layout.scrollable) {
        stopAutoScroll();
        return;
    }
    // Measured across the visible grid and not the canvas, which moves as it scrolls.
    const AutoScrollZone zone = autoScrollZoneAt(mapFromGlobal(m_drag->global).x(), width());
    if (zone == AutoScrollZone::none) {
        stopAutoScroll();
        return;
    }
    // A running timer keeps its direction until the pointer passes the middle.
    if (m_autoScroll->isActive())
        return;
    m_autoScrollZone = zone;
    m_autoScroll->start();
}

void EditTileGrid::stopAutoScroll()
{
    m_autoScroll->stop();
    m_autoScrollZone = AutoScrollZone::none;
}

bool EditTileGrid::autoScrolling() const
{
    return m_autoScroll->isActive();
}

void EditTileGrid::autoScrollTick()
{
    // Returning here skips the start() at the end, so this tick asks for no further one.
    if (!m_drag || m_autoScrollZone == AutoScrollZone::none || !isVisible())
        return;
    // A scroll animation still running would work against the offset set on the next line.
    m_scrollAnimation->stop();
    setOffset(autoScrolledOffset(m_autoScrollZone, layoutDirection(), m_offset, maxScrollOffset()));
    // The pointer may rest while the canvas moves under it; the target is found anew from the kept
    // screen point.
    updateDragTarget();
    updateDragPaint();
    m_autoScroll->start();
}

void EditTileGrid::dropSingleSelectionOnScroll()
{
    if (selectedTileId())
        m_selection->clearSingleSelection();
}

bool EditTileGrid::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent *>(event));
    default:
        return QWidget::event(event);
    }
}

bool EditTileGrid::handleTouch(QTouchEvent *event)
{
    if (event->type() == QEvent::TouchBegin) {
        // A touch that starts on a shown arrow is the arrow's, as a mouse press.
        for (ScrollIndicator *arrow : {m_leftArrow, m_rightArrow})
            if (arrow->isShown() && arrow->geometry().contains(event->points().front().position().toPoint())) {
                // Qt by default turns a touch nobody accepts into mouse events, and that is how
                // the press reaches the arrow.
                event->ignore();
                return false;
            }
    }
    if (event->type() == QEvent::TouchCancel) {
        // Lets go of the fingers one by one without pointerUp, so a cancelled touch never ends as
        // an undo or redo swipe.
        while (m_fingers.activePointers() > 0)
            m_fingers.pointerCancel();
        m_touchPointId.reset();
        m_canvas->pointerCancel();
        applyDragInput();
        event->accept();
        return true;
    }
    for (const QEventPoint &point : event->points())
        touchPointChanged(point);
    // Accepting the begin event makes Qt deliver the rest of the touch here and keeps it from also
    // sending mouse events for it.
    event->accept();
    return true;
}

void EditTileGrid::touchPointChanged(const QEventPoint &point)
{
    const QPointF at = point.position();
    const QPointF onCanvas = m_canvas->mapFrom(this, at);
    switch (point.state()) {
    case QEventPoint::Pressed:
        m_fingers.pointerDown(at.x(), m_in.magnified);
        // The first finger is the one the canvas follows. A second finger cancels its press, but a
        // drag already running goes on.
        if (m_fingers.activePointers() == 1) {
            m_touchPointId = point.id();
            m_canvas->pointerPress(onCanvas);
        } else if (!m_canvas->dragging()) {
            // Two fingers: no tap and no drag of the first finger's tile.
            m_canvas->pointerCancel();
        }
        applyDragInput();
        return;
    case QEventPoint::Updated:
        if (!m_fingers.multiTouchPan()) {
            if (point.id() == m_touchPointId)
                m_canvas->pointerMove(onCanvas, point.globalPosition());
        } else if (m_magnified && point.id() == m_touchPointId) {
            // Only the first finger's movement pans: two fingers moving 10 pixels together shift
            // the view by 10, not 20.
            m_magnified->panBy(at - point.lastPosition());
        }
        return;
    case QEventPoint::Released: {
        // With the id cleared, a finger still down moves neither the canvas nor the magnified
        // view, as its id matches nothing. A new first finger is taken only once all others are
        // up.
        if (point.id() == m_touchPointId) {
            m_touchPointId.reset();
            m_canvas->pointerRelease(onCanvas);
        }
        const TwoFingerGesture::Swipe swipe = m_fingers.pointerUp(at.x(), layoutDirection() == Qt::RightToLeft);
        if (swipe == TwoFingerGesture::Swipe::undo)
            emit undoRequested(m_in.boardId);
        else if (swipe == TwoFingerGesture::Swipe::redo)
            emit redoRequested(m_in.boardId);
        applyDragInput();
        return;
    }
    default:
        return;
    }
}

} // namespace kivoru
