/*
 * Keeps the edit grid's widgets in step with its inputs. setInputs, setEditorOpen, a resize and
 * style or direction changes all end in relayout, which computes m_layout anew and passes it to
 * the canvas, the viewport, the band and the selection marks. Scrolling takes a shorter path:
 * arrows, animation and wheel end in setOffset, which moves the canvas without a new layout. Taps
 * return from the canvas as signals and are answered by the selection model or sent on to the
 * screen, while band edits go to the round trip.
 */
#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/dynamic_row_band.h"
#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/board_edit/tile_selection_overlay.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/tile_edit/tile_edit_screen.h"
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

// One band is a child of the canvas and so moves with it when the grid scrolls; the other is a
// child of the grid and stays put. Both, like the arrows, start hidden until relayout decides
// which are needed.
EditTileGrid::EditTileGrid(QWidget *parent) : QWidget(parent)
{
    m_viewport = new QWidget(this);
    m_canvas = new EditGridCanvas(m_viewport);
    m_bandInside = new DynamicRowBandWidget(m_canvas);
    m_bandInside->hide();
    m_bandPinned = new DynamicRowBandWidget(this);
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
    // Each animation step goes through setOffset, so it is clamped and updates the arrows just as
    // a wheel scroll does.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
    connect(m_canvas, &EditGridCanvas::emptyCellTapped, this, &EditTileGrid::onEmptyCellTapped);
    connect(m_canvas, &EditGridCanvas::tileTapped, this, &EditTileGrid::onTileTapped);
    connectDragging();
    connectSelection();
    connectBand(m_bandInside);
    connectBand(m_bandPinned);
}

// Connected for both bands, so switching between them needs no rewiring. Changes to tiles go to
// the round trip, which is looked up when the signal arrives; generating, clearing and colouring
// are passed on as the grid's own signals.
void EditTileGrid::connectBand(DynamicRowBandWidget *band)
{
    connect(band, &DynamicRowBandWidget::editTileRequested, this,
            [this](const TileEntityPtr &tile) { m_roundTrip->startEditDynamic(tile); });
    connect(band, &DynamicRowBandWidget::createTileRequested, this,
            [this](int column) { m_roundTrip->startCreateDynamic(column); });
    connect(band, &DynamicRowBandWidget::reorderRequested, this,
            [this](const TileEntityPtr &tile, int column) { m_roundTrip->reorderDynamicTile(tile, column); });
    connect(band, &DynamicRowBandWidget::generateRequested, this, &EditTileGrid::dynamicRowGenerateRequested);
    connect(band, &DynamicRowBandWidget::clearRequested, this, &EditTileGrid::dynamicRowClearRequested);
    connect(band, &DynamicRowBandWidget::colorChosen, this, &EditTileGrid::dynamicRowColorChosen);
}

// m_overlay is a QPointer, so it reads as null here if the overlay was already deleted elsewhere.
EditTileGrid::~EditTileGrid()
{
    m_autoScroll->stop();
    // The overlay floats over the window and goes with the grid.
    if (m_overlay)
        m_overlay->dismiss();
}

// The order matters: the tile lists are rebuilt first, because the selection, the round trip and
// finally relayout all read them. Any of these given the lists earlier would work with the
// previous tiles.
void EditTileGrid::setInputs(EditTileGridInputs inputs)
{
    m_in = std::move(inputs);
    partitionTiles();
    m_bandTiles.clear();
    // With five columns, a band tile in column 4 stays and one in column 5 is left out. Null
    // entries are dropped, so later code can use the band tiles untested.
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

// The hidden band gets the lookup too, so it has its pictures source ready when the layout
// switches to it.
void EditTileGrid::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = lookup;
    m_canvas->setPictureLookup(lookup);
    m_bandInside->setPictureLookup(lookup);
    m_bandPinned->setPictureLookup(std::move(lookup));
}

// The old connection is cut first, so that a replaced source can no longer trigger repaints. A
// null source leaves an empty lookup and no connection.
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

// Nobody checks here which part shows the tile; the canvas and both bands are told.
void EditTileGrid::repaintTile(const QString &tileId)
{
    m_canvas->repaintTile(tileId);
    m_bandInside->repaintTile(tileId);
    m_bandPinned->repaintTile(tileId);
}

// A new layout is needed though no size changes, because relayout also works out whether the tiles
// take input and whether the band is enabled.
void EditTileGrid::setEditorOpen(bool open)
{
    if (open == m_editorOpen)
        return;
    m_editorOpen = open;
    relayout(false);
}

// placeBand passes this value to the band, so a change in any of the three states reaches the band
// only when it is placed again.
bool EditTileGrid::bandEnabled() const
{
    return !m_drag && !m_editorOpen && !m_in.multiSelectMode;
}

DynamicRowBandWidget *EditTileGrid::band() const
{
    // This test must come first: with the band off, bandInside is false as well, and the pinned
    // band would be returned.
    if (!m_in.dynamicRowEnabled)
        return nullptr;
    return m_layout.bandInside ? m_bandInside : m_bandPinned;
}

// Starts from the user's look; the fields set afterwards replace whatever the look held for them.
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

// Runs from the geometry outwards: layout, scroll offset, canvas content, then the places of the
// widgets. The offset must be settled before placeStack, which moves the canvas by it, and the
// overlay comes last, once the canvas has its place. The flag is handed on to the canvas's
// setContent.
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
        // Set directly and not through setOffset, so this reset doesn't count as a scroll that
        // drops the single selection. The canvas follows in placeStack. The animation is stopped
        // beforehand, or its next step would overwrite the zero.
        m_offset = 0;
        m_wasScrollable = m_layout.scrollable;
    }
    // A wider window or fewer columns can lower the maximum: an offset of 300 with a new maximum
    // of 120 becomes 120.
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());

    EditGridCanvasContent content{.layout = m_layout,
                                  .freeCells = freeEditGridCells(m_gridTiles, m_layout.columns, m_layout.rows),
                                  .style = cellStyle(),
                                  .ink = emptyCellInk(m_in.backgroundColor),
                                  .corePackFill = withAlpha(m_in.divider, 80),
                                  .tilesTakeInput = m_in.editable && !m_editorOpen};
    // Spans are clamped as in freeEditGridCells, so a tile's rectangle and the plus cells agree: a
    // span of 6 in a grid of 4 columns is drawn 4 wide. The tiles are used untested, so
    // m_gridTiles must hold no null entry.
    for (const TileEntityPtr &tile : m_gridTiles) {
        const int columnSpan = std::clamp(tile->gridColumnSpan, 1, m_layout.columns);
        const int rowSpan = std::clamp(tile->gridRowSpan, 1, m_layout.rows);
        content.tiles.push_back({applyBatchOverrides(tile, m_in.batchPreview),
                                 m_layout.cellRect(tile->gridColumn, tile->gridRow, columnSpan, rowSpan)});
    }
    // Copied before the content is moved away on the next line, because placeBand still needs it.
    const TilePaintStyle style = content.style;
    m_canvas->setContent(std::move(content), everything);
    applyDragInput();
    placeStack(phone);
    placeBand(style);
    updateDragPaint();
    updateSelectionMarks();
    if (m_overlay)
        placeSelectionOverlay();
}

void EditTileGrid::placeBand(const TilePaintStyle &style)
{
    const bool on = m_in.dynamicRowEnabled;
    m_bandInside->setVisible(on && m_layout.bandInside);
    m_bandPinned->setVisible(on && !m_layout.bandInside);
    m_bandSawDrag = m_drag.has_value();
    if (!on)
        return;
    DynamicRowBandWidget *band = m_layout.bandInside ? m_bandInside : m_bandPinned;
    const double P = m_layout.padding;
    // The two cases use different coordinates: the inside strip is placed on the canvas, over the
    // stack's full width, and the pinned one in this widget, inside the padding.
    const QRectF strip = m_layout.bandInside ? QRectF(0, 0, m_layout.stackSize.width(), m_layout.bandStripHeight)
                                             : QRectF(P, P, std::max(0.0, width() - 2 * P), m_layout.bandStripHeight);
    band->setGeometry(snappedToPixels(strip));
    band->setInputs({.tiles = m_bandTiles,
                     .columns = m_layout.columns,
                     .cellWidth = m_layout.cellWidth,
                     .cellHeight = m_layout.cellHeight,
                     .gap = m_layout.gap,
                     .isRtl = m_layout.direction == Qt::RightToLeft,
                     .backgroundColor = m_in.backgroundColor,
                     .defaultTextScale = m_in.defaultTextScale,
                     .defaultImageScale = m_in.defaultImageScale,
                     .defaultDisplayMode = m_in.tileDisplayMode,
                     .generating = m_in.generatingDynamicRow,
                     .progress = m_in.dynamicRowProgress,
                     .colorHex = m_in.dynamicRowColor,
                     .topInset = m_layout.bandGap,
                     .pinned = !m_layout.bandInside,
                     .enabled = bandEnabled(),
                     .look = style});
}

// Switches the canvas between its two parents, m_viewport and the magnified viewport, and creates
// or deletes the latter on the way. Repeated calls in the same mode only update sizes and colours.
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
        // Kept beneath its siblings, so that it doesn't cover the pinned band.
        m_magnified->lower();
    } else {
        if (m_magnified) {
            // The canvas must change parents before the delete below, since a QWidget deletes its
            // children with it. Its size limits are lifted so that none left from the magnified
            // state can hold back the resize, and show is needed because setParent hides a widget.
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
        // Resized before it is placed, because placeCanvas reads the canvas's width.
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
    // Both arrows share the width taken from the left one, rounded up to whole pixels. They stand
    // at this widget's outer edges, over the padding, at the viewport's height.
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

// Does nothing while magnified, when the canvas belongs to the magnified viewport. Otherwise the
// offset, counted from the start edge, is turned into a left position that depends on the
// direction.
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
    // The qualified name calls the free function; without it the name would find this method,
    // which takes no arguments.
    return kivoru::maxScrollOffset(m_layout.stackSize.width(), std::max(0.0, width() - 2 * m_layout.padding));
}

void EditTileGrid::setOffset(double offset)
{
    // Clamped before the comparison, so pushing on at the end changes nothing: at the maximum of
    // 120, a request for 150 becomes 120 and returns early, and the single selection isn't
    // touched.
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
    // Quick taps add up: at offset 40 on the way to 100, the next step is reckoned from 100, not
    // from 40. The new animation still starts at the present offset, so the canvas doesn't jump.
    const double from = m_scrollAnimation->state() == QAbstractAnimation::Running ? m_scrollTarget : m_offset;
    const std::optional<double> target = scrollByOneColumnTarget(revealsLeftEdge, layoutDirection(), from,
                                                                 maxScrollOffset(), m_layout.cellWidth, m_layout.gap);
    // Returns before the stop below, so a tap that can't move further leaves a running animation
    // to finish.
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
    // The selection is read at the moment of the tap. With a tile selected, the first tap on a
    // plus cell therefore only clears the selection, and creating a tile takes another tap.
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

// Multi-select mode isn't tested here, because setInputs has told the selection model about it and
// the model decides what the tap means.
void EditTileGrid::onTileTapped(const TileEntityPtr &tile)
{
    if (!m_in.editable || m_editorOpen)
        return;
    m_selection->handleTileTap(tile->id);
}

QRectF EditTileGrid::cellRectInWidget(int column, int row) const
{
    // Asking the canvas for its position takes in the padding, the scroll offset and the magnified
    // pan at once, whichever viewport holds it.
    const QPointF origin = m_canvas->mapTo(this, QPointF(0, 0));
    return m_layout.cellRect(column, row).translated(origin);
}

void EditTileGrid::tapAt(const QPointF &point)
{
    // The canvas can be larger than the frame that shows it, so a point outside the frame could
    // still fall on a hidden cell; the frame's rectangle rules that out.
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
    // A style or palette change leaves m_in as it was, so this path passes true, where setInputs,
    // setEditorOpen and resizeEvent pass false.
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
    // The step is half a column with its gap: cells of 90 and a gap of 10 give 50. A running arrow
    // animation is stopped first, or its next value would undo the wheel's move. A positive amount
    // lowers the offset, toward the start edge.
    scrollSidewaysWithWheel(event, m_layout.scrollable, (m_layout.cellWidth + m_layout.gap) / 2, [this](double by) {
        m_scrollAnimation->stop();
        setOffset(m_offset - by);
    });
}

} // namespace kivoru
