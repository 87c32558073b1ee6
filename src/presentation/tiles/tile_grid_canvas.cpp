/*
 * Paints the board's tile cells over the core-pack area and turns left-button input into taps,
 * long presses and sideways pans. setCells() stores the cells, area and style that painting and
 * hit-testing read, and asks for repaints only where something changed. A press keeps its tile's
 * id in m_pressedId; the animation, the long-press timer and the move and release handlers work
 * from that id until cancelPress() clears it. showPictures() announces the wanted pictures when
 * the cells or the lookup change, and paintEvent() then looks them up.
 */
#include "presentation/tiles/tile_grid_canvas.h"

#include "presentation/theme/app_style.h"
#include "presentation/tiles/tile_cell_changes.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/ui_clock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr int kLongPressMs = 500;
constexpr int kTilePressMs = 100;

} // namespace

TileGridCanvas::TileGridCanvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_pressAnimation = new QVariantAnimation(this);
    m_pressAnimation->setDuration(kTilePressMs);
    m_pressAnimation->setEasingCurve(easingCurve(Easing::easeInOut));
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPressScale(value.toDouble()); });
    m_longPress = new UiDelay(std::chrono::milliseconds(kLongPressMs), this);
    connect(m_longPress, &UiDelay::timeout, this, [this] {
        // The cells may have been replaced since the press, so the tile is found again by its id.
        const auto it = std::find_if(m_cells.begin(), m_cells.end(),
                                     [this](const TileGridCell &cell) { return cell.tile->id == m_pressedId; });
        if (it == m_cells.end())
            return;
        // The release that follows reads this flag and sends no tap. The press itself lasts until
        // then, so the tile stays shrunk.
        m_longPressed = true;
        // Copied before the signal goes out, since a slot that calls setCells() would destroy the
        // cell `it` points to.
        const TileEntityPtr tile = it->tile;
        emit tileLongPressed(tile);
    });
}

TileGridCanvas::~TileGridCanvas() = default;

QRect TileGridCanvas::dirtyRectOf(const QRectF &cell) const
{
    return cellRepaintRect(cell);
}

void TileGridCanvas::setCells(std::vector<TileGridCell> cells, std::optional<QRectF> corePackRect,
                              const TilePaintStyle &style, bool everything)
{
    // Both this test and changedCellRects() need the old values, so they run before the members
    // are overwritten.
    everything = everything || !(style == m_style) || corePackRect != m_corePack;
    if (!everything)
        for (const QRectF &changed : changedCellRects(m_cells, cells))
            update(dirtyRectOf(changed));
    m_cells = std::move(cells);
    m_corePack = corePackRect;
    m_style = style;
    // A press survives new cells as long as its tile's id is still among them; otherwise it ends
    // here, without a tap.
    if (!m_pressedId.isEmpty() && std::none_of(m_cells.begin(), m_cells.end(), [this](const TileGridCell &cell) {
            return cell.tile->id == m_pressedId;
        }))
        cancelPress();
    showPictures();
    if (everything)
        update();
}

void TileGridCanvas::showPictures() const
{
    const double dpr = devicePixelRatioF();
    for (const TileGridCell &cell : m_cells)
        showCellPicture(m_pictures, *cell.tile, cell.rect, m_style, dpr);
}

const TileGridCell *TileGridCanvas::cellAt(const QPointF &point) const
{
    // Searched backwards because paintEvent() paints forwards: where cells overlap, the last one
    // lies on top. The returned pointer goes stale with the next setCells().
    for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it)
        if (it->rect.contains(point))
            return &*it;
    return nullptr;
}

void TileGridCanvas::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = std::move(lookup);
    showPictures();
    update();
}

void TileGridCanvas::setCorePackColours(bool highContrast, Argb divider)
{
    if (m_highContrast == highContrast && m_divider == divider)
        return;
    m_highContrast = highContrast;
    m_divider = divider;
    if (m_corePack)
        update(dirtyRectOf(*m_corePack));
}

void TileGridCanvas::repaintTile(const QString &tileId)
{
    for (const TileGridCell &cell : m_cells)
        if (cell.tile->id == tileId)
            update(dirtyRectOf(cell.rect));
}

void TileGridCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty = event->rect();
    if (m_corePack && m_corePack->intersects(dirty)) {
        painter.save();
        painter.setPen(m_highContrast ? QPen(toQColor(m_divider), 1.5) : Qt::NoPen);
        painter.setBrush(m_highContrast ? toQColor(0xFF2A2A2A) : toQColor(withAlpha(kLightPalette.divider, 80)));
        // Half the 1.5 pen width, which keeps the whole outline inside the area's rectangle.
        const double inset = m_highContrast ? 0.75 : 0;
        painter.drawRoundedRect(m_corePack->adjusted(inset, inset, -inset, -inset), 8, 8);
        painter.restore();
    }
    const double dpr = devicePixelRatioF();
    for (const TileGridCell &cell : m_cells) {
        // A neighbour's shadow can reach into the dirty area. With an overdraw of 8, a cell ending
        // at x 100 is still painted when the dirty area starts at 105.
        if (!cell.rect.adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw).intersects(dirty))
            continue;
        const ResolvedTilePicture picture = lookUpCellPicture(m_pictures, *cell.tile, cell.rect, m_style, dpr);
        TilePaintState state;
        if (cell.tile->id == m_pressedId) {
            state.pressed = true;
            state.pressScale = m_pressScale;
        }
        paintTile(painter, cell.rect, *cell.tile, picture, m_style, state);
    }
}

void TileGridCanvas::setPressScale(double scale)
{
    m_pressScale = scale;
    repaintTile(m_pressedId);
}

void TileGridCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const TileGridCell *cell = cellAt(event->position());
    m_lastGlobal = event->globalPosition();
    m_pressPoint = event->globalPosition();
    m_dragging = false;
    if (!cell) {
        // Empty space goes to the parent, unless drags scroll the grid: then the press must be
        // accepted for the following moves to arrive here.
        event->ignore();
        if (m_dragScrolls)
            event->accept();
        return;
    }
    m_pressedId = cell->tile->id;
    m_longPressed = false;
    m_pressAnimation->stop();
    m_pressAnimation->setStartValue(1.0);
    m_pressAnimation->setEndValue(kTilePressedScale);
    m_pressAnimation->start();
    m_longPress->start();
    repaintTile(m_pressedId);
    event->accept();
}

void TileGridCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF global = event->globalPosition();
    if (m_dragScrolls && (event->buttons() & Qt::LeftButton)) {
        // Only sideways distance starts a pan. After a press at x 100, a move to 108 does nothing
        // and one to 111 starts the drag; its first step is 3, counted from the last move and not
        // from the press.
        if (!m_dragging && std::abs(global.x() - m_pressPoint.x()) > kGridDragThreshold) {
            m_dragging = true;
            cancelPress();
        }
        if (m_dragging) {
            emit panned(global.x() - m_lastGlobal.x());
            m_lastGlobal = global;
            return;
        }
    }
    m_lastGlobal = global;
    // Distance alone does not end the press: 12 across and 9 down make 21, past the limit of 20,
    // yet the press goes on while the pointer is still over its own cell.
    if (!m_pressedId.isEmpty() && (global - m_pressPoint).manhattanLength() > kGridDragThreshold * 2) {
        // Moved far from the press: a drag, not a tap.
        const TileGridCell *cell = cellAt(event->position());
        if (!cell || cell->tile->id != m_pressedId)
            cancelPress();
    }
}

void TileGridCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    if (m_pressedId.isEmpty())
        return;
    // cancelPress() clears the id and the long-press flag, so both are read first. The tap is sent
    // last, when the canvas is already idle again and a slot may replace the cells.
    const QString pressed = m_pressedId;
    const bool longPressed = m_longPressed;
    const TileGridCell *cell = cellAt(event->position());
    const TileEntityPtr tile = (cell && cell->tile->id == pressed) ? cell->tile : nullptr;
    cancelPress();
    if (tile && !longPressed)
        emit tileTapped(tile);
}

void TileGridCanvas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

void TileGridCanvas::cancelPress()
{
    m_longPress->stop();
    if (m_pressedId.isEmpty())
        return;
    // Repainting needs the id after the member is cleared; with the member empty, the tile is
    // painted at full size again.
    const QString pressed = m_pressedId;
    m_pressAnimation->stop();
    m_pressedId.clear();
    m_pressScale = 1;
    m_longPressed = false;
    repaintTile(pressed);
}

} // namespace kivoru
