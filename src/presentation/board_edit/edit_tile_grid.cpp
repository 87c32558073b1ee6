#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/board_edit/tile_selection_overlay.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tile_edit/interim_tile_edit_page.h"
#include "presentation/tiles/dynamic_row_band_view.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/magnifier.h"
#include "presentation/widgets/sideways_wheel.h"
#include "presentation/widgets/ui_clock.h"

#include <QLineF>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

QSize editStackPixels(const QSizeF &size)
{
    return {int(std::ceil(size.width() - 1e-6)), int(std::ceil(size.height() - 1e-6))};
}

// The pixels a rectangle covers with each edge rounded to the nearest pixel, so that two
// rectangles that meet still meet and a height of 72 stays 72 wherever it starts.
QRect snappedToPixels(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    return {left, top, int(std::lround(rect.right())) - left, int(std::lround(rect.bottom())) - top};
}

} // namespace

EditTileGrid::EditTileGrid(QWidget *parent) : QWidget(parent)
{
    m_viewport = new QWidget(this);
    m_canvas = new EditGridCanvas(m_viewport);
    m_bandInside = new DynamicRowBandView(m_canvas);
    m_bandInside->hide();
    m_bandPinned = new DynamicRowBandView(this);
    m_bandPinned->hide();
    m_leftArrow = new ScrollIndicator(true, this);
    m_rightArrow = new ScrollIndicator(false, this);
    m_leftArrow->hide();
    m_rightArrow->hide();
    m_leftArrow->setStep([this] { return scrollByOneColumn(true); });
    m_rightArrow->setStep([this] { return scrollByOneColumn(false); });
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(kScrollAnimationMs);
    m_scrollAnimation->setEasingCurve(easingCurve(Easing::easeOut));
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
    connect(m_canvas, &EditGridCanvas::emptyCellTapped, this, &EditTileGrid::onEmptyCellTapped);
    connect(m_canvas, &EditGridCanvas::tileTapped, this, &EditTileGrid::onTileTapped);
    // Dragging
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_leftArrow->setEditorLook(true);
    m_rightArrow->setEditorLook(true);
    m_autoScroll = new UiDelay(std::chrono::milliseconds(kAutoScrollPeriodMs), this);
    connect(m_autoScroll, &UiDelay::timeout, this, &EditTileGrid::autoScrollTick);
    connect(m_canvas, &EditGridCanvas::dragStarted, this, &EditTileGrid::onDragStarted);
    connect(m_canvas, &EditGridCanvas::dragMoved, this, &EditTileGrid::onDragMoved);
    connect(m_canvas, &EditGridCanvas::dragReleased, this, &EditTileGrid::finishDrag);
    connect(m_canvas, &EditGridCanvas::dragCancelled, this, [this] {
        stopAutoScroll();
        resetDrag();
        relayout(false);
    });
    connectSelection();
}

EditTileGrid::~EditTileGrid()
{
    m_autoScroll->stop();
    // The overlay floats over the window and goes with the grid.
    if (m_overlay)
        m_overlay->dismiss();
}

void EditTileGrid::setInputs(EditTileGridInputs inputs)
{
    m_in = std::move(inputs);
    partitionTiles();
    m_bandTiles.clear();
    for (const TileEntityPtr &tile : m_in.bandTiles)
        if (tile && tile->gridColumn < m_in.gridColumns)
            m_bandTiles.push_back(tile);
    m_selection->setGrid(m_gridTiles, m_in.gridColumns, m_in.gridRows, m_in.boardId);
    m_selection->setMultiSelectMode(m_in.multiSelectMode);
    m_roundTrip->setContext({.boardId = m_in.boardId,
                             .workspace = m_in.workspace,
                             .gridTiles = m_gridTiles,
                             .bandTiles = m_bandTiles,
                             .gridColumns = m_in.gridColumns,
                             .gridRows = m_in.gridRows,
                             .defaultTextScale = m_in.defaultTextScale,
                             .defaultImageScale = m_in.defaultImageScale});
    relayout(false);
}

void EditTileGrid::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = lookup;
    m_canvas->setPictureLookup(lookup);
    m_bandInside->setPictureLookup(lookup);
    m_bandPinned->setPictureLookup(std::move(lookup));
}

void EditTileGrid::setPictureSource(TilePictureSource *source, std::function<bool(const TileEntity &)> renderable)
{
    QObject::disconnect(m_sourceConnection);
    m_source = source;
    if (!source) {
        setPictureLookup({});
        return;
    }
    setPictureLookup(pictureLookupFrom(*source, TileAnimationContext::boardCell, std::move(renderable)));
    m_sourceConnection = connect(source, &TilePictureSource::pictureChanged, this, &EditTileGrid::repaintTile);
}

void EditTileGrid::repaintTile(const QString &tileId)
{
    m_canvas->repaintTile(tileId);
    m_bandInside->repaintTile(tileId);
    m_bandPinned->repaintTile(tileId);
}

void EditTileGrid::setEditorOpen(bool open)
{
    if (open == m_editorOpen)
        return;
    m_editorOpen = open;
    relayout(false);
}

DynamicRowBandView *EditTileGrid::bandView() const
{
    if (!m_in.dynamicRowEnabled)
        return nullptr;
    return m_layout.bandInside ? m_bandInside : m_bandPinned;
}

TilePaintStyle EditTileGrid::cellStyle() const
{
    TilePaintStyle style = m_in.look;
    const bool phone = ResponsiveContext::isPhone(this);
    style.isPhone = phone;
    style.densityScale = ResponsiveContext::densityScale(this);
    style.defaultTextScale = m_in.defaultTextScale;
    style.defaultImageScale = m_in.defaultImageScale;
    style.defaultDisplayMode = m_in.tileDisplayMode;
    style.editMode = true;
    style.layoutDirection = layoutDirection();
    return style;
}

void EditTileGrid::relayout(bool everything)
{
    const bool phone = ResponsiveContext::isPhone(this);
    m_layout = layoutEditGrid({.width = double(width()),
                               .height = double(height()),
                               .densityScale = ResponsiveContext::densityScale(this),
                               .gridColumns = m_in.gridColumns,
                               .gridRows = m_in.gridRows,
                               .visibleColumns = m_in.visibleColumns,
                               .bandOn = m_in.dynamicRowEnabled,
                               .magnified = m_in.magnified,
                               .tileStyle = m_in.look.tileStyle,
                               .tileSpacingScale = m_in.tileSpacingScale,
                               .direction = layoutDirection(),
                               .corePackColumns = m_in.corePackColumns,
                               .bandHasTiles = !m_bandTiles.empty()});
    if (m_layout.scrollable != m_wasScrollable) {
        // A grid that starts or stops scrolling starts at its start edge.
        m_scrollAnimation->stop();
        m_offset = 0;
        m_wasScrollable = m_layout.scrollable;
    }
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());

    EditGridCanvasContent content{.layout = m_layout,
                                  .freeCells = freeEditGridCells(m_gridTiles, m_layout.columns, m_layout.rows),
                                  .style = cellStyle(),
                                  .ink = emptyCellInk(m_in.backgroundColor),
                                  .corePackFill = withAlpha(m_in.divider, 80),
                                  .tilesTakeInput = m_in.editable && !m_editorOpen};
    for (const TileEntityPtr &tile : m_gridTiles) {
        const int columnSpan = std::clamp(tile->gridColumnSpan, 1, m_layout.columns);
        const int rowSpan = std::clamp(tile->gridRowSpan, 1, m_layout.rows);
        content.tiles.push_back({applyBatchOverrides(tile, m_in.batchPreview),
                                 m_layout.cellRect(tile->gridColumn, tile->gridRow, columnSpan, rowSpan)});
    }
    const TilePaintStyle style = content.style;
    m_canvas->setContent(std::move(content), everything);
    applyDragInput();
    placeStack(phone);
    placeBand(style, phone);
    updateDragPaint();
    updateSelectionMarks();
    if (m_overlay)
        placeSelectionOverlay();
}

void EditTileGrid::placeBand(const TilePaintStyle &style, bool phone)
{
    const bool on = m_in.dynamicRowEnabled;
    m_bandInside->setVisible(on && m_layout.bandInside);
    m_bandPinned->setVisible(on && !m_layout.bandInside);
    if (!on)
        return;
    DynamicRowBandView *band = m_layout.bandInside ? m_bandInside : m_bandPinned;
    const double P = m_layout.padding;
    const QRectF strip = m_layout.bandInside ? QRectF(0, 0, m_layout.stackSize.width(), m_layout.bandStripHeight)
                                             : QRectF(P, P, std::max(0.0, width() - 2 * P), m_layout.bandStripHeight);
    band->setGeometry(snappedToPixels(strip));
    const AppPalette &palette = colors(this);
    // Inside the stack the band's cells stand over the grid's columns; pinned, as many stand
    // across as the magnified cells are sized for.
    const int across = m_layout.bandInside ? m_layout.columns : std::max(1, int(std::lround(m_layout.columnsShown)));
    band->setInputs({.tiles = m_bandTiles,
                     .fill = DynamicRowBand::bandFill(m_in.dynamicRowColor),
                     .pageColor = m_in.backgroundColor,
                     .highContrast = m_in.look.highContrast,
                     .divider = m_in.divider,
                     .textPrimary = palette.textPrimary,
                     .inset = m_layout.bandGap,
                     .gap = m_layout.gap,
                     .cellsAcross = across,
                     .phone = phone,
                     .style = style});
}

void EditTileGrid::placeStack(bool phone)
{
    const double P = m_layout.padding;
    const QSize stack = editStackPixels(m_layout.stackSize);
    const QColor background = toQColor(m_in.backgroundColor);
    if (m_in.magnified) {
        // The pinned band's strip and a gap above the viewport.
        const double top = P + (m_in.dynamicRowEnabled ? m_layout.bandStripHeight + m_layout.gap : 0.0);
        const QRectF area(P, top, std::max(0.0, width() - 2 * P), std::max(0.0, height() - P - top));
        if (!m_magnified) {
            m_magnified = new MagnifiedViewport(m_canvas, stack, background, this);
            m_magnified->show();
            m_viewport->hide();
        } else {
            m_magnified->setContentSize(stack);
            m_magnified->setFadeColor(background);
        }
        m_magnified->setGeometry(snappedToPixels(area));
        m_magnified->lower();
    } else {
        if (m_magnified) {
            m_canvas->setParent(m_viewport);
            m_canvas->setMinimumSize(0, 0);
            m_canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_canvas->show();
            delete m_magnified;
            m_magnified = nullptr;
        }
        m_viewport->setGeometry(
            snappedToPixels(QRectF(P, P, std::max(0.0, width() - 2 * P), std::max(0.0, height() - 2 * P))));
        m_viewport->show();
        m_canvas->resize(stack);
        placeCanvas();
    }

    const bool arrows = m_layout.scrollable;
    m_leftArrow->setVisible(arrows);
    m_rightArrow->setVisible(arrows);
    if (!arrows) {
        m_leftArrow->setShown(false);
        m_rightArrow->setShown(false);
        return;
    }
    const QRect area = m_viewport->geometry();
    const int stripWidth = int(std::ceil(m_leftArrow->restingGeometry(area.height()).stripWidth));
    m_leftArrow->setGeometry(0, area.top(), stripWidth, area.height());
    m_rightArrow->setGeometry(width() - stripWidth, area.top(), stripWidth, area.height());
    const bool highContrast = m_in.look.highContrast;
    for (ScrollIndicator *arrow : {m_leftArrow, m_rightArrow}) {
        arrow->setAppearance(m_in.backgroundColor, P, phone, highContrast);
        arrow->raise();
    }
    updateArrows();
}

void EditTileGrid::placeCanvas()
{
    if (m_in.magnified)
        return;
    if (!m_layout.scrollable) {
        m_canvas->move(0, 0);
        return;
    }
    const double x = scrolledX(0, m_canvas->width(), m_viewport->width(), m_offset, layoutDirection());
    m_canvas->move(int(std::lround(x)), 0);
}

double EditTileGrid::maxScrollOffset() const
{
    if (!m_layout.scrollable)
        return 0;
    return kivoru::maxScrollOffset(m_layout.stackSize.width(), std::max(0.0, width() - 2 * m_layout.padding));
}

void EditTileGrid::setOffset(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxScrollOffset());
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    placeCanvas();
    updateArrows();
    dropSingleSelectionOnScroll();
}

bool EditTileGrid::scrollByOneColumn(bool revealsLeftEdge)
{
    if (!m_layout.scrollable || width() <= 0)
        return false;
    const double from = m_scrollAnimation->state() == QAbstractAnimation::Running ? m_scrollTarget : m_offset;
    const std::optional<double> target = scrollByOneColumnTarget(revealsLeftEdge, layoutDirection(), from,
                                                                 maxScrollOffset(), m_layout.cellWidth, m_layout.gap);
    if (!target)
        return false;
    m_scrollAnimation->stop();
    m_scrollTarget = *target;
    m_scrollAnimation->setStartValue(m_offset);
    m_scrollAnimation->setEndValue(*target);
    m_scrollAnimation->start();
    return true;
}

void EditTileGrid::updateArrows()
{
    if (!m_layout.scrollable)
        return;
    const ScrollArrowVisibility shown =
        scrollArrowsFor(m_viewport->width() > 0, m_offset, maxScrollOffset(), layoutDirection());
    m_leftArrow->setShown(shown.left);
    m_rightArrow->setShown(shown.right);
}

void EditTileGrid::onEmptyCellTapped(int column, int row)
{
    switch (emptyCellTapAction({.editable = m_in.editable,
                                .dragging = false,
                                .editorOpen = m_editorOpen,
                                .multiSelectMode = m_in.multiSelectMode,
                                .tileSelected = m_selection->selectedTileId().has_value()})) {
    case EmptyCellTap::none:
        return;
    case EmptyCellTap::clearSelection:
        m_selection->clearSingleSelection();
        return;
    case EmptyCellTap::create:
        emit createRequested(column, row);
        return;
    }
}

void EditTileGrid::onTileTapped(const TileEntityPtr &tile)
{
    if (!m_in.editable || m_editorOpen)
        return;
    m_selection->handleTileTap(tile->id);
}

QRectF EditTileGrid::cellRectInWidget(int column, int row) const
{
    const QPointF origin = m_canvas->mapTo(this, QPointF(0, 0));
    return m_layout.cellRect(column, row).translated(origin);
}

void EditTileGrid::tapAt(const QPointF &point)
{
    const QWidget *frame = m_magnified ? static_cast<QWidget *>(m_magnified) : m_viewport;
    if (!frame->geometry().contains(point.toPoint()))
        return;
    m_canvas->tapAt(m_canvas->mapFrom(this, point));
}

void EditTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout(false);
}

void EditTileGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        relayout(true);
        break;
    default:
        break;
    }
}

void EditTileGrid::wheelEvent(QWheelEvent *event)
{
    scrollSidewaysWithWheel(event, m_layout.scrollable, (m_layout.cellWidth + m_layout.gap) / 2, [this](double by) {
        m_scrollAnimation->stop();
        setOffset(m_offset - by);
    });
}

// --- Dragging --------------------------------------------------------------------------------------

void EditTileGrid::partitionTiles()
{
    // While a drag runs the grid keeps the tiles it started with.
    if (m_drag)
        return;
    m_gridTiles.clear();
    for (const TileEntityPtr &tile : m_in.tiles) {
        if (!tile || tile->isDynamicRow)
            continue;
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
    QString asked = m_in.boardId;
    for (const TileEntityPtr &tile : m_gridTiles)
        asked += QLatin1Char('/') + tile->id;
    if (asked == m_firstCellLayoutAsked)
        return;
    m_firstCellLayoutAsked = asked;
    std::vector<TileEntity> tiles;
    tiles.reserve(m_gridTiles.size());
    for (const TileEntityPtr &tile : m_gridTiles)
        tiles.push_back(*tile);
    emit firstCellLayoutRequested(m_in.boardId, tiles);
}

void EditTileGrid::showStoredPlaces()
{
    m_pendingMoves.clear();
    partitionTiles();
    relayout(false);
}

void EditTileGrid::applyDragInput()
{
    const int delay = m_in.magnified ? kDragDelayMagnifiedMs : kDragDelayMs;
    m_canvas->setDragStart(std::chrono::milliseconds(delay), !m_fingers.multiTouchPan());
}

void EditTileGrid::onDragStarted(const TileEntityPtr &tile, const QPointF &point)
{
    if (!m_in.editable || m_editorOpen || m_fingers.multiTouchPan()) {
        m_canvas->pointerCancel();
        return;
    }
    const int columnSpan = std::clamp(tile->gridColumnSpan, 1, m_layout.columns);
    const int rowSpan = std::clamp(tile->gridRowSpan, 1, m_layout.rows);
    const QRectF rect = m_layout.cellRect(tile->gridColumn, tile->gridRow, columnSpan, rowSpan);
    DragState drag;
    drag.tile = tile;
    drag.holdOffset = point - rect.topLeft();
    drag.grab =
        EditGridDrag::grabCell(drag.holdOffset, m_layout.cellWidth, m_layout.cellHeight, m_layout.gap, columnSpan,
                               rowSpan, m_layout.columns, m_layout.rows, m_layout.direction == Qt::RightToLeft);
    const std::vector<QString> &selected = multiSelection();
    const bool inSelection = std::find(selected.begin(), selected.end(), tile->id) != selected.end();
    if (m_selection->multiSelecting() && inSelection)
        drag.groupIds = QSet<QString>(selected.begin(), selected.end());
    else
        drag.groupIds = {tile->id};
    drag.point = point;
    drag.global = m_canvas->mapToGlobal(point);
    m_drag = std::move(drag);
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
    m_drag->distance += QLineF(m_drag->global, global).length();
    m_drag->global = global;
    m_drag->point = point;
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
    const GridCell target{cell->first - m_drag->grab.column, cell->second - m_drag->grab.row};
    if (m_drag->target == target)
        return;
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
    const QPointF shift = m_drag->point - m_drag->holdOffset - dragged.topLeft();
    const QPointF pivot = m_drag->point;
    const auto scaled = [&](const QRectF &rect) {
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
    m_canvas->setDragPaint(std::move(paint));
    // The marks leave the lifted tiles' cells when a drag starts and come back when it ends.
    if (lifted != m_marksLifted) {
        m_marksLifted = lifted;
        updateSelectionMarks();
    }
}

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
    if (m_drag->point != point)
        onDragMoved(point, m_canvas->mapToGlobal(point));
    const DragState drag = *m_drag;
    if (drag.distance <= kDragTapTravel) {
        resetDrag();
        relayout(false);
        if (!m_editorOpen)
            onTileTapped(drag.tile);
        return;
    }
    const auto current = std::find_if(m_gridTiles.begin(), m_gridTiles.end(),
                                      [&](const TileEntityPtr &tile) { return tile->id == drag.tile->id; });
    if (!drag.target || current == m_gridTiles.end()) {
        resetDrag();
        relayout(false);
        return;
    }
    const DragBoard board{m_gridTiles, m_layout.columns, m_layout.rows};
    const std::optional<PlacementPlan> plan =
        EditGridDrag::computeDropPlan(board, drag.groupIds, **current, drag.target->column, drag.target->row);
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
    const bool groupDrag = drag.groupIds.size() >= 2 && drag.groupIds.contains(drag.tile->id);
    onDrop(**current, *drag.target);
    if (!groupDrag) {
        clearSelections();
        emit selectionCountChanged(0);
        emit multiSelectChanged(false);
    }
}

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
    std::vector<TileEntity> before;
    std::vector<TileEntity> after;
    for (const PlacementMove &move : *plan) {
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
    for (const TileGridCell &cell : floatingTiles())
        landing.insert(cell.tile->id, cell.rect);
    m_canvas->setLandingFrom(std::move(landing));
    resetDrag();
    relayout(false);
    emit moveRequested(m_in.boardId, before, after);
}

void EditTileGrid::handleAutoScroll()
{
    if (!m_drag || m_in.magnified || !m_layout.scrollable) {
        stopAutoScroll();
        return;
    }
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
    if (!m_drag || m_autoScrollZone == AutoScrollZone::none || !isVisible())
        return;
    m_scrollAnimation->stop();
    setOffset(autoScrolledOffset(m_autoScrollZone, layoutDirection(), m_offset, maxScrollOffset()));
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
                event->ignore();
                return false;
            }
    }
    if (event->type() == QEvent::TouchCancel) {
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
            m_magnified->panBy(at - point.lastPosition());
        }
        return;
    case QEventPoint::Released: {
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

// ---- Selection and the tile editor round trip ----

void EditTileGrid::connectSelection()
{
    m_selection = new TileSelectionModel(nullptr, this);
    m_roundTrip = new TileEditRoundTrip(nullptr, this);
    m_marks = new TileSelectionMarks(m_canvas);
    m_marks->hide();
    connect(m_selection, &TileSelectionModel::selectionChanged, this, &EditTileGrid::updateSelectionMarks);
    connect(m_selection, &TileSelectionModel::overlayChanged, this, &EditTileGrid::updateSelectionOverlay);
    connect(m_selection, &TileSelectionModel::multiSelectChanged, this, &EditTileGrid::multiSelectChanged);
    connect(m_selection, &TileSelectionModel::selectionCountChanged, this, &EditTileGrid::selectionCountChanged);
    connect(m_selection, &TileSelectionModel::editRequested, this, &EditTileGrid::tileEditRequested);
    connect(m_selection, &TileSelectionModel::resizeRefused, this, [this] {
        if (m_overlay)
            m_overlay->shake();
    });
    connect(m_selection, &TileSelectionModel::storeFailed, this, &EditTileGrid::showStoreFailed);
    connect(m_roundTrip, &TileEditRoundTrip::storeFailed, this, &EditTileGrid::showStoreFailed);
    connect(m_roundTrip, &TileEditRoundTrip::noRoomForSize, this,
            [this] { AppToast::show(this, l10nOr(this, AppLanguage::he).noRoomForTileSize(), ToastType::info); });
    connect(m_roundTrip, &TileEditRoundTrip::editorOpenChanged, this, &EditTileGrid::setEditorOpen);
    connect(this, &EditTileGrid::createRequested, m_roundTrip,
            [this](int column, int row) { m_roundTrip->startCreate(column, row); });
    connect(this, &EditTileGrid::tileEditRequested, m_roundTrip,
            [this](const TileEntityPtr &tile) { m_roundTrip->startEdit(tile); });
}

void EditTileGrid::setServices(ProviderContainer *container)
{
    m_selection->setContainer(container);
    m_roundTrip->setContainer(container);
    m_roundTrip->setOpener(interimTileEditOpener(this, container));
}

const std::optional<QString> &EditTileGrid::selectedTileId() const
{
    return m_selection->selectedTileId();
}

const std::vector<QString> &EditTileGrid::multiSelection() const
{
    return m_selection->multiSelection();
}

void EditTileGrid::clearSelections()
{
    m_selection->clearSelections();
}

TileSelectionOverlay *EditTileGrid::selectionOverlay() const
{
    return m_overlay.data();
}

void EditTileGrid::showStoreFailed()
{
    AppToast::show(this, l10nOr(this, AppLanguage::he).changeNotSaved(), ToastType::error);
}

void EditTileGrid::updateSelectionMarks()
{
    // With a single selection every other tile carries an empty badge; in multi-select mode
    // every tile carries one, ticked when selected.
    const bool multi = m_selection->multiSelecting();
    const std::optional<QString> &single = m_selection->selectedTileId();
    std::vector<SelectionMark> marks;
    if (multi || single) {
        for (const TileGridCell &cell : m_canvas->content().tiles) {
            if (!multi && cell.tile->id == *single)
                continue;
            // A lifted tile's cell stays empty while it is dragged.
            if (m_drag && m_drag->groupIds.contains(cell.tile->id))
                continue;
            marks.push_back({cell.rect, multi && m_selection->isSelected(cell.tile->id)});
        }
    }
    m_marks->setGeometry(m_canvas->rect());
    m_marks->raise();
    m_marks->setMarks(std::move(marks), colors(this));
}

void EditTileGrid::updateSelectionOverlay()
{
    if (!m_selection->overlayShown()) {
        if (m_overlay)
            m_overlay->dismiss();
        m_overlay = nullptr;
        return;
    }
    // Not shown before the grid has been laid out.
    if (!isVisible() || m_layout.cellWidth <= 0 || !m_selection->selectedTile())
        return;
    if (!m_overlay) {
        m_overlay = new TileSelectionOverlay(window());
        connect(m_overlay.data(), &TileSelectionOverlay::buttonClicked, this,
                [this](SelectionButton::Kind kind) { onSelectionButton(int(kind)); });
        connect(m_overlay.data(), &TileSelectionOverlay::pressedOutside, this, &EditTileGrid::onPressOutsideOverlay);
        connect(m_overlay.data(), &TileSelectionOverlay::refreshRequested, this, [this] {
            if (m_overlay && m_selection->selectedTileId() && isVisible())
                placeSelectionOverlay();
        });
    }
    placeSelectionOverlay();
}

void EditTileGrid::placeSelectionOverlay()
{
    const TileEntityPtr tile = m_selection->selectedTile();
    if (!tile) {
        m_overlay->showNothing();
        return;
    }
    const int s = std::clamp(tile->gridColumnSpan, 1, std::max(1, m_in.gridColumns));
    const int u = std::clamp(tile->gridRowSpan, 1, std::max(1, m_in.gridRows));
    const QRectF inStack = m_layout.cellRect(tile->gridColumn, tile->gridRow, s, u);
    QWidget *frame = window();
    const QRectF inWindow(m_canvas->mapTo(frame, inStack.topLeft()), inStack.size());
    m_overlayColumnSpan = s;
    m_overlayRowSpan = u;
    m_overlay->place({.tileRect = inWindow,
                      .screen = QSizeF(frame->size()),
                      .column = tile->gridColumn,
                      .row = tile->gridRow,
                      .columnSpan = s,
                      .rowSpan = u,
                      .gridColumns = m_in.gridColumns,
                      .gridRows = m_in.gridRows,
                      .direction = layoutDirection()},
                     colors(this));
}

void EditTileGrid::onSelectionButton(int kind)
{
    const int s = m_overlayColumnSpan;
    const int u = m_overlayRowSpan;
    switch (SelectionButton::Kind(kind)) {
    case SelectionButton::Kind::edit:
        m_selection->editSelected();
        return;
    case SelectionButton::Kind::widen:
        m_selection->resizeSelected(s + 1, u);
        break;
    case SelectionButton::Kind::narrow:
        m_selection->resizeSelected(s - 1, u);
        break;
    case SelectionButton::Kind::taller:
        m_selection->resizeSelected(s, u + 1);
        break;
    case SelectionButton::Kind::shorter:
        m_selection->resizeSelected(s, u - 1);
        break;
    }
    if (m_overlay)
        m_overlay->refreshLater();
}

void EditTileGrid::onPressOutsideOverlay(QPoint globalPosition)
{
    // A press on a tile is the tile's own: its tap decides.
    const QPointF onCanvas = m_canvas->mapFromGlobal(QPointF(globalPosition));
    if (m_canvas->rect().contains(onCanvas.toPoint()) && m_canvas->content().tilesTakeInput)
        for (const TileGridCell &cell : m_canvas->content().tiles)
            if (cell.rect.contains(onCanvas))
                return;
    m_selection->pressedElsewhere();
}

void EditTileGrid::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The overlay floats over the window: it goes with the grid.
    m_selection->clearSingleSelection();
}

} // namespace kivoru
