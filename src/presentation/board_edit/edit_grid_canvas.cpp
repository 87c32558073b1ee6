/*
 * Paints the editor's grid of free cells and tiles and turns one pointer into hovers, taps and
 * drags. setContent() compares new content with the old, repaints what changed and lets moved
 * tiles glide to their new cells. A press goes through pressAt(); it ends as a tap in releaseAt(),
 * is dropped by cancelPress(), or becomes a drag when m_dragDelay runs out. During a drag the
 * canvas only reports the pointer through signals, and what it draws for the drag is handed in
 * through setDragPaint().
 */
#include "presentation/board_edit/edit_grid_canvas.h"

#include "presentation/board_edit/edit_empty_cell.h"
#include "presentation/theme/app_style.h"
#include "presentation/tiles/tile_cell_changes.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/ui_clock.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kEditTilePressMs = 100;

QRectF rectBetween(const QRectF &from, const QRectF &to, double t)
{
    // Position and size are blended separately, so a tile whose span changed also grows or shrinks
    // on its way.
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// Two layouts place cells alike: the same sizes, offsets and direction.
bool sameCellGeometry(const EditGridLayout &a, const EditGridLayout &b)
{
    // corePackRect is left out because setContent() compares it separately.
    return a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight && a.gap == b.gap &&
           a.bandOffset == b.bandOffset && a.direction == b.direction && a.stackSize == b.stackSize &&
           a.columns == b.columns && a.rows == b.rows;
}

} // namespace

EditGridCanvas::EditGridCanvas(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and free cells could not show a
    // hover.
    setMouseTracking(true);
    m_tilePress = new QVariantAnimation(this);
    m_tilePress->setDuration(kEditTilePressMs);
    m_tilePress->setEasingCurve(easingCurve(Easing::easeInOut));
    connect(m_tilePress, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setTilePressScale(value.toDouble()); });
    m_dragDelay = new UiDelay(std::chrono::milliseconds(kDragDelayMs), this);
    connect(m_dragDelay, &UiDelay::timeout, this, &EditGridCanvas::startDrag);
}

EditGridCanvas::~EditGridCanvas() = default;

void EditGridCanvas::setContent(EditGridCanvasContent content, bool everything)
{
    // All comparisons, and the shownRect() calls below, need the old m_content, so it is replaced
    // only after them. A change of style, ink or geometry repaints everything and ends the glides:
    // tiles then appear at their new places at once.
    everything = everything || !(content.style == m_content.style) || content.ink != m_content.ink ||
                 content.corePackFill != m_content.corePackFill ||
                 !sameCellGeometry(content.layout, m_content.layout) ||
                 content.layout.corePackRect != m_content.layout.corePackRect;
    if (everything) {
        stopGlides();
    } else {
        for (const QRectF &changed : changedCellRects(m_content.tiles, content.tiles))
            update(cellRepaintRect(changed));
        // A tile that moved to another cell glides there from where it is drawn now.
        for (const TileGridCell &cell : content.tiles) {
            // An entry in m_landingFrom takes precedence over the place where the canvas itself
            // shows the tile. It serves one setContent() only, as the map is cleared below.
            const auto landing = m_landingFrom.constFind(cell.tile->id);
            const std::optional<QRectF> shown =
                landing != m_landingFrom.constEnd() ? std::optional<QRectF>(*landing) : shownRect(cell.tile->id);
            // The drawn rectangle is compared, not the old cell. A tile still gliding when new
            // content arrives therefore starts a fresh glide from its midway position, even if its
            // target is unchanged. A tile that was not shown before and has no landing entry
            // simply appears.
            if (shown && *shown != cell.rect)
                startGlide(cell.tile->id, *shown, cell.rect);
        }
    }
    m_landingFrom.clear();
    m_content = std::move(content);
    // Glides of tiles that went away end with them.
    for (auto it = m_glides.begin(); it != m_glides.end();) {
        const bool kept = std::any_of(m_content.tiles.begin(), m_content.tiles.end(),
                                      [&](const TileGridCell &cell) { return cell.tile->id == it.key(); });
        if (kept) {
            ++it;
        } else {
            // Deleting the animation also drops its connections, so no further step can arrive for
            // the erased entry.
            delete it->animation;
            it = m_glides.erase(it);
        }
    }
    const EditGridLayout &layout = m_content.layout;
    // m_free is a row-major table: with 4 columns, cell (2, 1) has index 1 × 4 + 2 = 6. The index
    // is not checked, so freeCells must lie within the layout's columns and rows.
    m_free.assign(std::size_t(layout.columns) * std::size_t(layout.rows), false);
    for (const Cell &cell : m_content.freeCells)
        m_free[std::size_t(cell.second) * std::size_t(layout.columns) + std::size_t(cell.first)] = true;
    // A press does not outlive its target. It is cancelled when its tile has gone or tiles no
    // longer take input, and likewise below when the pressed cell is no longer free. Both checks
    // need the new content and the rebuilt m_free.
    if (!m_pressedTileId.isEmpty() && (!m_content.tilesTakeInput || !shownRect(m_pressedTileId)))
        cancelPress();
    if (m_pressedCell && !freeCellAt(m_content.layout.cellRect(m_pressedCell->first, m_pressedCell->second).center()))
        cancelPress();
    showPictures();
    if (everything)
        update();
}

void EditGridCanvas::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = std::move(lookup);
    showPictures();
    update();
}

void EditGridCanvas::showPictures() const
{
    const double dpr = devicePixelRatioF();
    // Passes the cell's final rectangle, not the gliding one, matching the size paintTiles() uses
    // for its lookup.
    for (const TileGridCell &cell : m_content.tiles)
        showCellPicture(m_pictures, *cell.tile, cell.rect, m_content.style, dpr);
}

void EditGridCanvas::repaintTile(const QString &tileId)
{
    if (const std::optional<QRectF> shown = shownRect(tileId))
        update(cellRepaintRect(*shown));
}

// Gives the place where a tile is drawn now: midway if it glides, otherwise its cell. Returns
// nothing for an id not in the content.
std::optional<QRectF> EditGridCanvas::shownRect(const QString &tileId) const
{
    for (const TileGridCell &cell : m_content.tiles) {
        if (cell.tile->id != tileId)
            continue;
        const auto glide = m_glides.constFind(tileId);
        if (glide == m_glides.constEnd())
            return cell.rect;
        return rectBetween(glide->from, glide->to, glide->progress);
    }
    return std::nullopt;
}

void EditGridCanvas::startGlide(const QString &tileId, const QRectF &from, const QRectF &to)
{
    Glide &glide = m_glides[tileId];
    // A tile already gliding keeps its animation, so the signals are connected once and only the
    // ends and the progress are reset below.
    if (!glide.animation) {
        glide.animation = new QVariantAnimation(this);
        glide.animation->setDuration(kEditTileGlideMs);
        glide.animation->setEasingCurve(easingCurve(Easing::easeOut));
        glide.animation->setStartValue(0.0);
        glide.animation->setEndValue(1.0);
        connect(glide.animation, &QVariantAnimation::valueChanged, this, [this, tileId](const QVariant &value) {
            // The entry is looked up by id at each step, because a captured reference could
            // outlive its place in m_glides.
            const auto it = m_glides.find(tileId);
            if (it == m_glides.end())
                return;
            const QRectF before = rectBetween(it->from, it->to, it->progress);
            it->progress = value.toDouble();
            // Both the old and the new place are repainted; otherwise the tile would leave a
            // trail.
            update(cellRepaintRect(before));
            update(cellRepaintRect(rectBetween(it->from, it->to, it->progress)));
        });
        connect(glide.animation, &QVariantAnimation::finished, this, [this, tileId] {
            const auto it = m_glides.find(tileId);
            if (it == m_glides.end())
                return;
            update(cellRepaintRect(it->to));
            // The animation is emitting this very signal, so it may not be deleted directly.
            it->animation->deleteLater();
            m_glides.erase(it);
        });
    }
    // A running animation ignores start(), so it is stopped first to begin again from zero.
    glide.animation->stop();
    glide.from = from;
    glide.to = to;
    glide.progress = 0;
    update(cellRepaintRect(from));
    glide.animation->start();
}

void EditGridCanvas::stopGlides()
{
    // Nothing is repainted here; setContent() calls this only when it updates the whole canvas
    // afterwards.
    for (Glide &glide : m_glides)
        delete glide.animation;
    m_glides.clear();
}

EmptyCellPaint EditGridCanvas::emptyCellPaintAt(int column, int row) const
{
    const auto it = m_motions.find({column, row});
    // Only cells the pointer has touched have a motion; the others are drawn in the idle look.
    return it == m_motions.end() ? EmptyCellPaint::of(emptyCellLook(false, false)) : it->second->paintNow();
}

// Creates a cell's motion on first use. It removes itself from m_motions once settled, so the map
// holds only cells that are hovered, pressed or still animating back; do not keep the pointer
// beyond the call.
EmptyCellMotion *EditGridCanvas::motionFor(const Cell &cell)
{
    const auto it = m_motions.find(cell);
    if (it != m_motions.end())
        return it->second;
    auto *motion = new EmptyCellMotion(this);
    m_motions.emplace(cell, motion);
    connect(motion, &EmptyCellMotion::changed, this, [this, cell] { repaintCell(cell); });
    connect(motion, &EmptyCellMotion::settled, this, [this, cell, motion] {
        m_motions.erase(cell);
        // Deletion is deferred because the motion is still emitting settled().
        motion->deleteLater();
    });
    return motion;
}

void EditGridCanvas::repaintCell(const Cell &cell)
{
    update(cellRepaintRect(m_content.layout.cellRect(cell.first, cell.second)));
}

const TileGridCell *EditGridCanvas::tileAt(const QPointF &point) const
{
    // Tiles are painted front to back of the list, so searching from the end finds the topmost
    // one. The test uses the tile's final cell, even while it is drawn gliding elsewhere.
    for (auto it = m_content.tiles.rbegin(); it != m_content.tiles.rend(); ++it)
        if (it->rect.width() > 0 && it->rect.height() > 0 && it->rect.contains(point))
            return &*it;
    return nullptr;
}

std::optional<EditGridCanvas::Cell> EditGridCanvas::freeCellAt(const QPointF &point) const
{
    const std::optional<Cell> cell = m_content.layout.cellAt(point);
    if (!cell || !m_free[std::size_t(cell->second) * std::size_t(m_content.layout.columns) + std::size_t(cell->first)])
        return std::nullopt;
    // A tile drawn beyond its own cells (none should be) stays on top.
    if (tileAt(point))
        return std::nullopt;
    return cell;
}

void EditGridCanvas::hoverTo(const std::optional<Cell> &cell)
{
    if (cell == m_hoveredCell)
        return;
    if (m_hoveredCell) {
        // Leaving a pressed cell gives up the press, so returning and releasing there is no tap.
        // The motion's leave() lets the cell grow back.
        if (m_pressedCell == m_hoveredCell)
            m_pressedCell.reset();
        motionFor(*m_hoveredCell)->leave();
    }
    m_hoveredCell = cell;
    if (cell) {
        motionFor(*cell)->enter();
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void EditGridCanvas::pressAt(const QPointF &point)
{
    // Dropping an earlier press first ensures that either a tile or a free cell is pressed, not
    // both.
    cancelPress();
    if (const TileGridCell *tile = tileAt(point)) {
        // With input off, the tile still swallows the press.
        if (!m_content.tilesTakeInput)
            return;
        m_pressedTileId = tile->tile->id;
        if (m_dragAllowed) {
            // Kept so that a drag starts from the point where the tile was grabbed, not from where
            // the pointer is when the delay ends.
            m_pressPoint = point;
            m_dragDelay->start();
        }
        m_tilePress->stop();
        m_tilePress->setStartValue(1.0);
        m_tilePress->setEndValue(kTilePressedScale);
        m_tilePress->start();
        return;
    }
    if (const std::optional<Cell> cell = freeCellAt(point)) {
        m_pressedCell = cell;
        motionFor(*cell)->press();
    }
}

void EditGridCanvas::releaseAt(const QPointF &point)
{
    if (!m_pressedTileId.isEmpty()) {
        const QString pressed = m_pressedTileId;
        const TileGridCell *tile = tileAt(point);
        // The shared pointer is taken before cancelPress() and the signal: a slot may call
        // setContent(), which would leave the raw cell pointer dangling.
        const TileEntityPtr tapped = (tile && tile->tile->id == pressed) ? tile->tile : nullptr;
        cancelPress();
        if (tapped)
            emit tileTapped(tapped);
        return;
    }
    if (!m_pressedCell)
        return;
    const Cell pressed = *m_pressedCell;
    // The press is cleared before the signal, so a slot that changes the content meets no stale
    // press.
    m_pressedCell.reset();
    motionFor(pressed)->release();
    // The tap counts only if the pointer is still over the same cell and that cell is still free.
    if (freeCellAt(point) == pressed)
        emit emptyCellTapped(pressed.first, pressed.second);
}

void EditGridCanvas::cancelPress()
{
    // Also stops a pending long press, so every path that gives up a press prevents the drag too.
    m_dragDelay->stop();
    if (m_pressedCell) {
        motionFor(*m_pressedCell)->release();
        m_pressedCell.reset();
    }
    if (m_pressedTileId.isEmpty())
        return;
    m_tilePress->stop();
    // The id is cleared before the repaint, and the tile returns to full size at once, without an
    // animation.
    const QString pressed = std::exchange(m_pressedTileId, QString());
    m_tilePressScale = 1;
    repaintTile(pressed);
}

void EditGridCanvas::setTilePressScale(double scale)
{
    m_tilePressScale = scale;
    repaintTile(m_pressedTileId);
}

void EditGridCanvas::tapAt(const QPointF &point)
{
    pressAt(point);
    // The release stops the drag delay just started by the press, so this cannot turn into a drag.
    releaseAt(point);
}

void EditGridCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pointerPress(event->position());
    event->accept();
}

void EditGridCanvas::mouseMoveEvent(QMouseEvent *event)
{
    pointerMove(event->position(), event->globalPosition());
}

void EditGridCanvas::pointerMove(const QPointF &point, const QPointF &global)
{
    // A running drag takes all moves: hover stays as it was, and the receiver gets the point both
    // in the canvas and on the screen.
    if (m_dragging) {
        emit dragMoved(point, global);
        return;
    }
    hoverTo(freeCellAt(point));
    if (!m_pressedTileId.isEmpty()) {
        // Moved off the pressed tile: no tap.
        const TileGridCell *tile = tileAt(point);
        // The press is gone for good: moving back onto the tile restores neither the tap nor the
        // long press.
        if (!tile || tile->tile->id != m_pressedTileId)
            cancelPress();
    }
}

void EditGridCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pointerRelease(event->position());
}

void EditGridCanvas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Through hoverTo() this also drops a press on the hovered cell; a pressed tile is not
    // affected.
    hoverTo(std::nullopt);
}

void EditGridCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty = event->rect();
    const EditGridLayout &layout = m_content.layout;
    // Painted from back to front: the core pack panel, the plus cells, the tiles, then the drag on
    // top.
    if (layout.corePackRect && layout.corePackRect->intersects(dirty)) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(m_content.corePackFill));
        painter.drawRoundedRect(*layout.corePackRect, 8, 8);
        painter.restore();
    }
    for (const Cell &cell : m_content.freeCells) {
        const QRectF rect = layout.cellRect(cell.first, cell.second);
        // Tests the same enlarged area that repaintCell() invalidates, so a cell is not skipped
        // when only its margin is dirty.
        if (!QRectF(cellRepaintRect(rect)).intersects(dirty))
            continue;
        paintEmptyCell(painter, rect, m_content.ink, emptyCellPaintAt(cell.first, cell.second));
    }
    paintTiles(painter, dirty);
    paintDrag(painter);
}

void EditGridCanvas::paintTiles(QPainter &painter, const QRectF &dirty) const
{
    const double dpr = devicePixelRatioF();
    for (const TileGridCell &cell : m_content.tiles) {
        // Lifted tiles are left out of the grid; paintDrag() draws the floating ones.
        if (m_dragPaint.lifted.contains(cell.tile->id))
            continue;
        const std::optional<QRectF> shown = shownRect(cell.tile->id);
        if (!shown || shown->width() <= 0 || shown->height() <= 0 || !QRectF(cellRepaintRect(*shown)).intersects(dirty))
            continue;
        // The picture is looked up at the cell's own size, so a glide decodes nothing new.
        ResolvedTilePicture picture = lookUpCellPicture(m_pictures, *cell.tile, cell.rect, m_content.style, dpr);
        TilePaintState state;
        if (cell.tile->id == m_pressedTileId)
            state.pressScale = m_tilePressScale;
        paintTile(painter, *shown, *cell.tile, picture, m_content.style, state);
    }
}

// --- Dragging --------------------------------------------------------------------------------------

void EditGridCanvas::setDragStart(std::chrono::milliseconds delay, bool allowed)
{
    m_dragDelay->setInterval(delay);
    m_dragAllowed = allowed;
    // Forbidding drags also cancels a long press already counting, but does not end a drag that is
    // running.
    if (!allowed)
        m_dragDelay->stop();
}

void EditGridCanvas::setDragPaint(EditGridDragPaint paint)
{
    const bool none = paint.outlines.empty() && paint.floating.empty() && paint.lifted.isEmpty();
    // Empty drag paint following empty drag paint needs no repaint; otherwise the whole canvas is
    // updated, as outlines and floating tiles may have been anywhere.
    if (none && m_dragPaint.outlines.empty() && m_dragPaint.floating.empty() && m_dragPaint.lifted.isEmpty())
        return;
    m_dragPaint = std::move(paint);
    update();
}

void EditGridCanvas::pointerPress(const QPointF &point)
{
    if (m_dragging)
        return;
    pressAt(point);
}

void EditGridCanvas::pointerRelease(const QPointF &point)
{
    if (m_dragging) {
        // Cleared before the signal, so that slots find the canvas out of the drag. A release that
        // ends a drag is not a tap.
        m_dragging = false;
        emit dragReleased(point);
        return;
    }
    releaseAt(point);
}

void EditGridCanvas::pointerCancel()
{
    cancelPress();
    if (!m_dragging)
        return;
    m_dragging = false;
    emit dragCancelled();
}

void EditGridCanvas::startDrag()
{
    // The conditions are checked again, since they may have changed during the delay.
    if (m_pressedTileId.isEmpty() || !m_dragAllowed || !m_content.tilesTakeInput)
        return;
    TileEntityPtr tile;
    // The tile is found before cancelPress(), which clears the id. Holding the shared pointer
    // keeps it alive through the signal.
    for (const TileGridCell &cell : m_content.tiles)
        if (cell.tile->id == m_pressedTileId)
            tile = cell.tile;
    cancelPress();
    if (!tile)
        return;
    m_dragging = true;
    emit dragStarted(tile, m_pressPoint);
}

void EditGridCanvas::paintDrag(QPainter &painter) const
{
    if (m_dragPaint.outlines.empty() && m_dragPaint.floating.empty())
        return;
    painter.save();
    for (const EditGridDragPaint::Outline &outline : m_dragPaint.outlines) {
        QColor colour;
        int fill = 0;
        int border = 0;
        switch (outline.kind) {
        case DropOutlineKind::group:
            colour = toQColor(m_dragPaint.primary);
            fill = 35;
            border = 120;
            break;
        case DropOutlineKind::displaced:
            colour = QColor(0x42, 0xA5, 0xF5);
            fill = 25;
            border = 90;
            break;
        case DropOutlineKind::refused:
            colour = QColor(0xE5, 0x39, 0x35);
            fill = 25;
            border = 80;
            break;
        }
        QColor fillColour = colour;
        fillColour.setAlpha(fill);
        QColor borderColour = colour;
        borderColour.setAlpha(border);
        painter.setBrush(fillColour);
        painter.setPen(QPen(borderColour, 2));
        // The inset of 1 px is half the 2 px pen, so the border stays inside the outline's
        // rectangle.
        painter.drawRoundedRect(outline.rect.adjusted(1, 1, -1, -1), 12, 12);
    }
    const double dpr = devicePixelRatioF();
    for (const TileGridCell &cell : m_dragPaint.floating) {
        // Spans are clamped to the grid: 0 counts as 1, and 9 on a grid of 6 columns counts as 6.
        // std::clamp needs a lower bound no greater than the upper, so the layout must have at
        // least one column and one row.
        const QRectF own = m_content.layout.cellRect(cell.tile->gridColumn, cell.tile->gridRow,
                                                     std::clamp(cell.tile->gridColumnSpan, 1, m_content.layout.columns),
                                                     std::clamp(cell.tile->gridRowSpan, 1, m_content.layout.rows));
        // The picture at the cell's own size, drawn scaled: nothing new is decoded while dragging.
        ResolvedTilePicture picture = lookUpCellPicture(m_pictures, *cell.tile, own, m_content.style, dpr);
        painter.save();
        painter.translate(cell.rect.topLeft());
        // The tile is painted at its own size and stretched to the floating rectangle: 100 px
        // shown at 105 gives 1.05. The floor of 1 avoids a division by zero for an empty cell.
        painter.scale(cell.rect.width() / std::max(own.width(), 1.0), cell.rect.height() / std::max(own.height(), 1.0));
        paintTile(painter, QRectF(QPointF(0, 0), own.size()), *cell.tile, picture, m_content.style, {});
        painter.restore();
    }
    painter.restore();
}

} // namespace kivoru
