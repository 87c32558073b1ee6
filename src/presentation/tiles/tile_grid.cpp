/*
 * Runs the tiles area through relayout(), which inputs, resizes and style changes all lead to: it
 * computes the layout, hands cells and one shared paint style to the canvas and the band, and
 * places the child widgets. Drags, the wheel, jumps and the arrow animation scroll through
 * setOffset(), which clamps the offset, moves the canvas and updates the arrows. The canvas sits
 * in the plain viewport or, while magnified, in the magnified one, and relayout() moves it between
 * them. Taps on the canvas and the band start the tile's clip before they are passed on.
 */
#include "presentation/tiles/tile_grid.h"

#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/magnifier.h"
#include "presentation/widgets/sideways_wheel.h"

#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

TileGrid::TileGrid(QWidget *parent) : QWidget(parent)
{
    m_band = new DynamicRowBandView(this);
    m_band->hide();
    m_viewport = new QWidget(this);
    m_canvas = new TileGridCanvas(m_viewport);
    m_leftArrow = new ScrollIndicator(true, this);
    m_rightArrow = new ScrollIndicator(false, this);
    m_leftArrow->hide();
    m_rightArrow->hide();
    m_leftArrow->setStep([this] { return scrollByOneColumn(true); });
    m_rightArrow->setStep([this] { return scrollByOneColumn(false); });
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(kScrollAnimationMs);
    m_scrollAnimation->setEasingCurve(easingCurve(Easing::easeOut));
    // Each step of the arrow animation goes through setOffset(), so it obeys the same limits as a
    // drag.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
    // A tap plays an animated tile's clip once, then goes to the listener.
    connect(m_canvas, &TileGridCanvas::tileTapped, this, [this](const TileEntityPtr &tile) {
        if (m_source)
            m_source->playOnce(*tile, TileAnimationContext::boardCell);
        emit tileTapped(tile);
    });
    connect(m_canvas, &TileGridCanvas::tileLongPressed, this, &TileGrid::tileLongPressed);
    connect(m_canvas, &TileGridCanvas::panned, this, [this](double dx) {
        // A running animation would overwrite the dragged offset at its next step.
        m_scrollAnimation->stop();
        // Dragging toward the end edge brings the start back into view.
        const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        // With the offset at 100, a dx of 30 gives 70 in a left-to-right layout and 130 in a
        // right-to-left one.
        setOffset(m_offset + sign * dx);
    });
    connect(m_band, &DynamicRowBandView::tileTapped, this, [this](const TileEntityPtr &tile) {
        if (m_source)
            m_source->playOnce(*tile, TileAnimationContext::boardCell);
        emit tileTapped(tile);
    });
}

TileGrid::~TileGrid() = default;

void TileGrid::setInputs(TileGridInputs inputs)
{
    m_in = std::move(inputs);
    // Passing false lets the canvas keep cells that did not change, unless relayout() finds a new
    // cell size or gap.
    relayout(false);
}

void TileGrid::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = lookup;
    m_canvas->setPictureLookup(lookup);
    m_band->setPictureLookup(std::move(lookup));
}

void TileGrid::setPictureSource(TilePictureSource *source, std::function<bool(const TileEntity &)> renderable)
{
    // Without this the previous source would go on triggering repaints here. With a null source
    // the lookup is emptied and nothing is connected again.
    QObject::disconnect(m_sourceConnection);
    m_source = source;
    if (!source) {
        setPictureLookup({});
        return;
    }
    setPictureLookup(pictureLookupFrom(*source, TileAnimationContext::boardCell, std::move(renderable)));
    m_sourceConnection = connect(source, &TilePictureSource::pictureChanged, this, &TileGrid::repaintTile);
}

void TileGrid::setBandScrollStore(DynamicRowNotifier *store)
{
    m_bandStore = store;
    m_band->setScrollStore(store);
}

void TileGrid::repaintTile(const QString &tileId)
{
    // The same tile can be in the grid and in the band, so both are told.
    m_canvas->repaintTile(tileId);
    m_band->repaintTile(tileId);
}

TilePaintStyle TileGrid::cellStyle() const
{
    // Starts from the user's look and overwrites the fields that the grid decides. The result
    // serves the canvas and the band alike, so their tiles are drawn by the same rules.
    TilePaintStyle style = m_in.look;
    const bool phone = ResponsiveContext::isPhone(this);
    style.isPhone = phone;
    style.densityScale = phone ? 0.6 : 1.0;
    style.defaultTextScale = m_in.defaultTextScale;
    style.defaultImageScale = m_in.defaultImageScale;
    style.defaultDisplayMode = m_in.displayMode;
    style.editMode = false;
    style.layoutDirection = layoutDirection();
    return style;
}

double TileGrid::maxScrollOffset() const
{
    // Zero here also pins the offset, since setOffset() and relayout() clamp to this value.
    if (!m_layout.scrollable || m_in.magnified)
        return 0;
    return kivoru::maxScrollOffset(m_layout.contentSize.width(), m_layout.gridArea.width());
}

double TileGrid::scrollTarget() const
{
    // m_scrollTarget only means something while the animation runs; after a drag or a jump it is
    // out of date, and the offset is the answer.
    return m_scrollAnimation->state() == QAbstractAnimation::Running ? m_scrollTarget : m_offset;
}

void TileGrid::setOffset(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxScrollOffset());
    // At either end a further scroll clamps to the current offset and costs no move. relayout()
    // changes m_offset directly and therefore calls placeCanvas() itself.
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    placeCanvas();
    updateArrows();
}

void TileGrid::jumpTo(double offset)
{
    m_scrollAnimation->stop();
    setOffset(offset);
}

bool TileGrid::scrollByOneColumn(bool revealsLeftEdge)
{
    if (!m_layout.scrollable || m_in.magnified || width() <= 0)
        return false;
    // The step is reckoned from the offset on screen, even if an earlier animation has not
    // finished. When there is no target, that animation is left running.
    const std::optional<double> target = scrollByOneColumnTarget(revealsLeftEdge, layoutDirection(), m_offset,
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

void TileGrid::relayout(bool everything)
{
    const bool phone = ResponsiveContext::isPhone(this);
    const Qt::LayoutDirection direction = layoutDirection();
    // Kept to compare cell sizes and gap with the new layout further down.
    const TileGridLayout previous = m_layout;
    m_layout = layoutTileGrid({.tiles = m_in.tiles,
                               .gridColumns = m_in.gridColumns,
                               .gridRows = m_in.gridRows,
                               .visibleColumns = m_in.visibleColumns,
                               .corePackColumns = m_in.corePackColumns,
                               .bandShown = m_in.bandShown,
                               .hostRows = m_in.hostRows,
                               .magnified = m_in.magnified,
                               .phone = phone,
                               .width = double(width()),
                               .height = double(height()),
                               .tileStyle = m_in.look.tileStyle,
                               .tileSpacingScale = m_in.tileSpacingScale,
                               .direction = direction});
    const bool scrollable = m_layout.scrollable && !m_in.magnified;
    if (scrollable != m_wasScrollable) {
        // A grid that starts or stops scrolling starts at its start edge.
        m_scrollAnimation->stop();
        m_offset = 0;
        m_wasScrollable = scrollable;
    }
    // The range may have shrunk: an offset of 500 becomes 300 when the new content can scroll only
    // 300.
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());

    const AppPalette &palette = colors(this);
    const TilePaintStyle style = cellStyle();
    // A new cell size or gap counts as a change of everything for the canvas, even when the tiles
    // are the same.
    const bool geometryChanged = previous.cellWidth != m_layout.cellWidth ||
                                 previous.cellHeight != m_layout.cellHeight || previous.gap != m_layout.gap;
    m_canvas->setCorePackColours(palette.isHighContrast, palette.divider);
    m_canvas->setDragScrolls(scrollable);
    m_canvas->setCells(m_layout.cells, m_layout.corePackRect, style, everything || geometryChanged);

    // The band.
    if (m_in.bandShown) {
        m_band->setGeometry(m_layout.bandRect.toAlignedRect());
        m_band->setInputs({.tiles = m_in.bandTiles,
                           .fill = DynamicRowBand::bandFill(m_in.bandColor),
                           .pageColor = m_in.pageColor,
                           .highContrast = palette.isHighContrast,
                           .divider = palette.divider,
                           .textPrimary = palette.textPrimary,
                           .inset = m_layout.bandInset,
                           .gap = m_layout.gap,
                           .cellsAcross = m_layout.bandCellsAcross,
                           .phone = phone,
                           .style = style});
        // isHidden() tells whether the band itself was hidden, not whether it is on screen, so a
        // band inside a grid that is not yet shown does not count as appearing again.
        if (m_band->isHidden()) {
            // A band that appears starts where the last band view stood.
            m_band->setScrollStore(m_bandStore);
            m_band->show();
        }
    } else {
        m_band->hide();
    }

    // The grid arrangement.
    const QRect area = m_layout.gridArea.toAlignedRect();
    // The small subtraction absorbs floating-point noise: 300.0000001 stays 300 pixels, while
    // 300.2 still rounds up to 301 so that the last cell is not cut.
    const QSize content(int(std::ceil(m_layout.contentSize.width() - 1e-6)),
                        int(std::ceil(m_layout.contentSize.height() - 1e-6)));
    if (m_in.magnified) {
        // The magnified viewport is made once on entering this mode and then only updated, so new
        // inputs do not rebuild it.
        if (!m_magnified) {
            m_magnified = new MagnifiedViewport(m_canvas, content, toQColor(m_in.pageColor), this);
            m_magnified->show();
            m_viewport->hide();
        } else {
            m_magnified->setContentSize(content);
            m_canvas->setFixedSize(content);
            m_magnified->setFadeColor(toQColor(m_in.pageColor));
        }
        m_magnified->setGeometry(area);
    } else {
        if (m_magnified) {
            // A widget deletes its children, so the canvas must be back under m_viewport before
            // the magnified viewport is deleted.
            m_canvas->setParent(m_viewport);
            // Undoes the fixed size of the magnified mode, which would otherwise block the
            // resize() below.
            m_canvas->setMinimumSize(0, 0);
            m_canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // setParent() hides a widget, so it has to be shown again.
            m_canvas->show();
            delete m_magnified;
            m_magnified = nullptr;
        }
        m_viewport->setGeometry(area);
        m_viewport->show();
        // The size comes before placeCanvas(), which works out the position from the canvas and
        // viewport widths.
        m_canvas->resize(content);
        placeCanvas();
    }

    // The arrows.
    const bool arrows = scrollable;
    m_leftArrow->setVisible(arrows);
    m_rightArrow->setVisible(arrows);
    if (arrows) {
        const ScrollIndicatorGeometry g = scrollIndicatorGeometry(phone, m_layout.margin, area.height(), false);
        const int stripWidth = int(std::ceil(g.stripWidth));
        m_leftArrow->setGeometry(0, area.top(), stripWidth, area.height());
        m_rightArrow->setGeometry(width() - stripWidth, area.top(), stripWidth, area.height());
        for (ScrollIndicator *arrow : {m_leftArrow, m_rightArrow}) {
            arrow->setAppearance(m_in.pageColor, m_layout.margin, phone, palette.isHighContrast);
            // The arrows are siblings of the viewport and must stay above it to be seen and
            // clicked.
            arrow->raise();
        }
        // Runs last because it reads the viewport width and the clamped offset set above.
        updateArrows();
    } else {
        // Resets the arrows' own shown state as well as the widgets' visibility, so no old state
        // is left when scrolling returns.
        m_leftArrow->setShown(false);
        m_rightArrow->setShown(false);
    }
}

void TileGrid::placeCanvas()
{
    if (m_in.magnified)
        return;
    if (!m_layout.scrollable) {
        m_canvas->move(0, 0);
        return;
    }
    // The offset counts from the start edge, so the direction is needed to turn it into an x
    // position. Rounding keeps the canvas on whole pixels.
    const double x = scrolledX(0, m_canvas->width(), m_viewport->width(), m_offset, layoutDirection());
    m_canvas->move(int(std::lround(x)), 0);
}

void TileGrid::updateArrows()
{
    if (!m_layout.scrollable || m_in.magnified)
        return;
    const ScrollArrowVisibility shown =
        scrollArrowsFor(m_viewport->width() > 0, m_offset, maxScrollOffset(), layoutDirection());
    m_leftArrow->setShown(shown.left);
    m_rightArrow->setShown(shown.right);
}

TileEntityPtr TileGrid::tileAt(const QPointF &point) const
{
    // A point inside the band is settled here: rectangle i belongs to band tile i, and a point
    // between the cells gives none without trying the grid.
    if (m_band->isVisible() && m_band->geometry().contains(point.toPoint())) {
        const QPointF local = point - m_band->pos();
        const std::vector<QRectF> rects = m_band->cellRects();
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (rects[i].contains(local))
                return m_in.bandTiles[i];
        return nullptr;
    }
    const QPointF local = m_canvas->mapFrom(this, point.toPoint());
    const QWidget *frame = m_in.magnified ? static_cast<QWidget *>(m_magnified) : m_viewport;
    // The canvas can be wider than the frame that clips it, so a point outside the frame must not
    // hit a cell scrolled out of view.
    if (!frame || !frame->geometry().contains(point.toPoint()))
        return nullptr;
    const TileGridCell *cell = m_canvas->cellAt(local);
    return cell ? cell->tile : nullptr;
}

std::optional<QRectF> TileGrid::cellRectInGrid(const QString &tileId) const
{
    // Searches the grid cells only, not the band. mapTo() includes the scroll position, so the
    // rectangle of a cell scrolled away can lie outside this widget.
    for (const TileGridCell &cell : m_canvas->cells())
        if (cell.tile->id == tileId)
            return cell.rect.translated(m_canvas->mapTo(this, QPoint(0, 0)));
    return std::nullopt;
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize passes true, so the canvas treats every cell as changed and not just those that
    // differ.
    relayout(true);
}

void TileGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    // Direction, style and palette feed the layout or the paint style without new inputs arriving,
    // so the grid must be laid out again here.
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        relayout(true);
        break;
    default:
        break;
    }
}

void TileGrid::wheelEvent(QWheelEvent *event)
{
    // Hands over half a column with its gap as the step: cells 100 wide with a gap of 10 give 55.
    scrollSidewaysWithWheel(event, m_layout.scrollable && !m_in.magnified, (m_layout.cellWidth + m_layout.gap) / 2,
                            [this](double by) {
                                // The wheel takes over from a running arrow animation, as a drag
                                // does.
                                m_scrollAnimation->stop();
                                setOffset(m_offset - by);
                            });
}

// Empty because the child widgets do the drawing.
void TileGrid::paintEvent(QPaintEvent *) {}

} // namespace kivoru
