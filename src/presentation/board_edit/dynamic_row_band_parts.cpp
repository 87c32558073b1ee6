/*
 * Works out which view the band shows and where its slots lie, paints them, and turns mouse input
 * on them into signals. DynamicRowBandSlots holds one content snapshot, and both painting and hit
 * testing read it through slotRect, so what is drawn matches what responds to a click. A press
 * arms an edit button, a tile or a free slot. Release or cancel resolves it, and for a tile the
 * hold delay turns it into a drag that finishes in endDrag. Tiles are not modified here: edits,
 * drops and new tiles are only requested.
 */
#include "presentation/board_edit/dynamic_row_band_parts.h"

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/ui_clock.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// The edit button on a band tile: a disc in the corner at the tile's end edge.
constexpr double kBandEditButtonSide = 30;
constexpr double kBandEditButtonInset = 4;

} // namespace

DynamicRowBandState dynamicRowBandStateFor(bool generating, bool prompting, bool hasTiles)
{
    // The order of the tests is the precedence: a band that has tiles and is also generating shows
    // progress, not the tiles.
    if (generating)
        return DynamicRowBandState::generating;
    if (prompting)
        return DynamicRowBandState::prompting;
    return hasTiles ? DynamicRowBandState::populated : DynamicRowBandState::empty;
}

DynamicRowBandPanel dynamicRowBandPanel(const std::optional<QString> &colorHex, const AppPalette &palette)
{
    // High contrast ignores the board's own colour, so the fixed fill and the outline apply
    // whatever colorHex holds.
    if (palette.isHighContrast)
        return {.fill = kDynamicRowBandHighContrastFill, .border = palette.divider, .borderWidth = 1.5};
    return {.fill = DynamicRowBand::bandFill(colorHex)};
}

QRectF dynamicRowBandSlot(int column, double width, double cellWidth, double cellHeight, double gap, double topInset,
                          bool rtl)
{
    // With cells 100 wide, a gap of 10 and width 430, column 2 starts at 220. Right to left, its
    // left edge is 430 - 220 - 100 = 110.
    const double start = column * (cellWidth + gap);
    const double left = rtl ? width - start - cellWidth : start;
    return {left, topInset, cellWidth, cellHeight};
}

std::vector<int> freeDynamicRowBandSlots(const std::vector<TileEntityPtr> &tiles, int columns)
{
    // Columns come out in ascending order. Null tiles and tiles outside the range take no slot,
    // and zero columns give an empty list.
    std::vector<int> free;
    for (int column = 0; column < columns; ++column) {
        const bool taken = std::any_of(tiles.begin(), tiles.end(), [column](const TileEntityPtr &tile) {
            return tile && tile->gridColumn == column;
        });
        if (!taken)
            free.push_back(column);
    }
    return free;
}

double pinnedDynamicRowBandWidth(int columns, double cellWidth, double gap)
{
    // There is one gap fewer than columns: 4 columns of 100 with gaps of 10 need 430. Zero columns
    // would give minus one gap, hence the clamp; the end room is added in either case.
    return std::max(0.0, columns * (cellWidth + gap) - gap) + kPinnedBandEndRoom;
}

// --- BandActionButton ---------------------------------------------------------------------------

BandActionButton::BandActionButton(ToolbarSymbol symbol, QWidget *parent) : QAbstractButton(parent), m_symbol(symbol)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // The button is reached with the Tab key, while a click leaves the keyboard focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
}

void BandActionButton::setColors(Argb disc, Argb icon)
{
    m_disc = disc;
    m_icon = icon;
    update();
}

Argb BandActionButton::discNow() const
{
    // Only the disc fades when disabled; paintEvent draws the icon at full colour.
    return isEnabled() ? m_disc : withAlpha(m_disc, kDisabledAlpha);
}

void BandActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(discNow()));
    // The half-pixel inset keeps the smoothed edge of the disc inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const double offset = (kSide - kIconSide) / 2.0;
    painter.fillPath(toolbarSymbolIn(m_symbol, QPointF(offset, offset), kIconSide), toQColor(m_icon));
}

// --- BandMenuHandle -----------------------------------------------------------------------------

BandMenuHandle::BandMenuHandle(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void BandMenuHandle::setPalette(const AppPalette &palette)
{
    m_palette = palette;
    update();
}

void BandMenuHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom inset is larger to make room for the shadow: drawn 2 lower, it ends 1 pixel above
    // the widget's bottom edge.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -3);
    // A soft shadow: the box's outline a little lower, in the palette's shadow colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(m_palette.shadow));
    painter.drawRoundedRect(box.translated(0, 2), 10, 10);
    painter.setBrush(toQColor(withAlpha(m_palette.surface, 235)));
    painter.setPen(QPen(toQColor(m_palette.divider), 1.5));
    painter.drawRoundedRect(box, 10, 10);
    QColor dots = toQColor(m_palette.textPrimary);
    if (!isEnabled())
        dots.setAlpha(100);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dots);
    const QPointF centre = box.center();
    // Three dots in a column, at 7 above, on and 7 below the centre.
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(centre + QPointF(0, i * 7.0), 2.2, 2.2);
}

// --- DynamicRowBandSlots ------------------------------------------------------------------------

DynamicRowBandSlots::DynamicRowBandSlots(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and free slots would not react
    // to hovering.
    setMouseTracking(true);
    m_dragDelay = new UiDelay(std::chrono::milliseconds(kBandDragDelayMs), this);
    connect(m_dragDelay, &UiDelay::timeout, this, &DynamicRowBandSlots::startDrag);
}

DynamicRowBandSlots::~DynamicRowBandSlots()
{
    // The delay is a child object and outlives this body, so it is stopped before the members it
    // works on go away.
    m_dragDelay->stop();
}

void DynamicRowBandSlots::setContent(DynamicRowBandSlotsContent content)
{
    m_content = std::move(content);
    if (m_draggingTileId) {
        // A drag of a tile that left the band, or of a band that may no longer be edited, ends.
        const bool stillThere = std::any_of(m_content.tiles.begin(), m_content.tiles.end(),
                                            [this](const auto &tile) { return tile && tile->id == *m_draggingTileId; });
        // endDrag emits draggingChanged during this call. The drag state is already cleared by
        // then, so a listener that calls setContent again does not end the drag twice.
        if (!stillThere || !m_content.enabled)
            endDrag();
    }
    // A tile still being held must not turn into a drag once editing is off.
    if (!m_content.enabled)
        m_dragDelay->stop();
    const double dpr = devicePixelRatioF();
    // Uses the column filter, slot rectangle, style and pixel ratio that paintEvent uses, so both
    // passes ask about the same picture.
    for (const TileEntityPtr &tile : m_content.tiles)
        if (tile && tile->gridColumn >= 0 && tile->gridColumn < m_content.columns)
            showCellPicture(m_pictures, *tile, slotRect(tile->gridColumn), m_content.style, dpr);
    update();
}

void DynamicRowBandSlots::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = std::move(lookup);
    update();
}

void DynamicRowBandSlots::repaintTile(const QString &tileId)
{
    // The repainted area is grown by kCellOverdraw because a tile's painting can reach beyond its
    // slot. An unknown id repaints nothing.
    for (const TileEntityPtr &tile : m_content.tiles)
        if (tile && tile->id == tileId)
            update(slotRect(tile->gridColumn)
                       .toAlignedRect()
                       .adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw));
}

QRectF DynamicRowBandSlots::slotRect(int column) const
{
    // The widget's own width is the right-hand origin in right-to-left layout, so resizing moves
    // every slot there.
    return dynamicRowBandSlot(column, width(), m_content.cellWidth, m_content.cellHeight, m_content.gap,
                              m_content.topInset, m_content.rtl);
}

QRectF DynamicRowBandSlots::editButtonRect(const QRectF &tileRect, bool rtl)
{
    // Small tiles shrink the button: a 60 by 100 tile gives min(30, 60 / 2.5) = 24, so it cannot
    // cover the tile.
    const double side = std::min(kBandEditButtonSide, std::min(tileRect.width(), tileRect.height()) / 2.5);
    const double left = rtl ? tileRect.left() + kBandEditButtonInset : tileRect.right() - kBandEditButtonInset - side;
    return {left, tileRect.top() + kBandEditButtonInset, side, side};
}

std::optional<int> DynamicRowBandSlots::slotAt(const QPointF &point) const
{
    // Points in a gap, or above or below the slots, match nothing. With no gap, a point on a
    // shared edge goes to the lower column.
    for (int column = 0; column < m_content.columns; ++column)
        if (slotRect(column).contains(point))
            return column;
    return std::nullopt;
}

TileEntityPtr DynamicRowBandSlots::tileInSlot(int column) const
{
    // If two tiles share a column, the first in the list answers for it.
    for (const TileEntityPtr &tile : m_content.tiles)
        if (tile && tile->gridColumn == column)
            return tile;
    return nullptr;
}

bool DynamicRowBandSlots::slotIsFree(int column) const
{
    return column >= 0 && column < m_content.columns && !tileInSlot(column);
}

bool DynamicRowBandSlots::editButtonsShown() const
{
    return m_content.enabled && !m_draggingTileId;
}

std::optional<QRectF> DynamicRowBandSlots::dragFeedbackRect() const
{
    if (!m_draggingTileId)
        return std::nullopt;
    const QSizeF size(m_content.cellWidth * kBandDragScale, m_content.cellHeight * kBandDragScale);
    // The grab offset is scaled with the tile so the grabbed spot stays under the pointer. At a
    // scale of 1.1, a grab at (20, 10) puts the corner 22 left of the pointer and 11 above it.
    return QRectF(m_pointer - m_grab * kBandDragScale, size);
}

// Motions exist only for slots that are animating or were touched. One is created on first use,
// kept by column and dropped once it settles; paintEvent draws a slot without one in its resting
// look.
EmptyCellMotion *DynamicRowBandSlots::motionFor(int column)
{
    const auto it = m_motions.find(column);
    if (it != m_motions.end())
        return it->second;
    auto *motion = new EmptyCellMotion(this);
    m_motions.emplace(column, motion);
    connect(motion, &EmptyCellMotion::changed, this,
            [this, column] { update(slotRect(column).toAlignedRect().adjusted(-2, -2, 2, 2)); });
    connect(motion, &EmptyCellMotion::settled, this, [this, column, motion] {
        m_motions.erase(column);
        // The motion is still emitting its signal here, so it can't be deleted directly.
        motion->deleteLater();
    });
    return motion;
}

void DynamicRowBandSlots::hoverTo(std::optional<int> column)
{
    // A slot that holds a tile counts as no hover, so moving from a free slot onto a tile also
    // plays the leave motion.
    if (column && !slotIsFree(*column))
        column.reset();
    if (column == m_hoveredSlot)
        return;
    if (m_hoveredSlot)
        motionFor(*m_hoveredSlot)->leave();
    m_hoveredSlot = column;
    if (column && m_content.enabled)
        motionFor(*column)->enter();
}

void DynamicRowBandSlots::pointerPress(const QPointF &point)
{
    // Clears whatever an earlier press left, including a drag, so at most one of m_pressedEdit,
    // m_pressedTile and m_pressedSlot is set afterwards.
    pointerCancel();
    m_pressPoint = point;
    m_pointer = point;
    const std::optional<int> slot = slotAt(point);
    if (!slot)
        return;
    if (const TileEntityPtr tile = tileInSlot(*slot)) {
        // Tested before the tile itself: a press on the button does not start the hold delay and
        // so can't become a drag.
        if (editButtonsShown() && editButtonRect(slotRect(*slot), m_content.rtl).contains(point)) {
            m_pressedEdit = tile;
            return;
        }
        if (m_content.enabled) {
            m_pressedTile = tile;
            m_dragDelay->start();
        }
        return;
    }
    // Remembered even while editing is off; pointerRelease checks m_content.enabled again before
    // it requests anything.
    m_pressedSlot = slot;
    if (m_content.enabled)
        motionFor(*slot)->press();
}

void DynamicRowBandSlots::pointerMove(const QPointF &point)
{
    m_pointer = point;
    // Movement before the delay runs out only updates the hover and does not cancel the hold.
    if (!m_draggingTileId) {
        hoverTo(slotAt(point));
        return;
    }
    // Leaving every slot keeps the highlight on the last one passed over.
    const std::optional<int> slot = slotAt(point);
    if (slot && slot != m_hoverColumn)
        m_hoverColumn = slot;
    // The floating tile follows the pointer, so each move repaints even if the highlighted slot
    // stays the same.
    update();
}

void DynamicRowBandSlots::pointerRelease(const QPointF &point)
{
    m_pointer = point;
    m_dragDelay->stop();
    if (m_draggingTileId) {
        // Copied first because endDrag clears m_dragTile. The drop is emitted after
        // draggingChanged(false), so its listener finds the drag already over.
        const TileEntityPtr tile = m_dragTile;
        // The drop goes by the slot under the pointer, not by the highlight: releasing outside
        // every slot drops nothing even if one is still highlighted. An occupied slot, or the
        // tile's own, is reported too.
        const std::optional<int> slot = slotAt(point);
        endDrag();
        if (slot && tile)
            emit dropped(tile, *slot);
        return;
    }
    const TileEntityPtr edit = std::exchange(m_pressedEdit, nullptr);
    // A tap on the tile's body that ends before the delay does nothing more than this.
    m_pressedTile = nullptr;
    if (edit) {
        const std::optional<int> slot = slotAt(point);
        // The release must land on the same tile's button, and that button must still be shown, so
        // sliding off it abandons the edit.
        if (editButtonsShown() && slot && tileInSlot(*slot) == edit &&
            editButtonRect(slotRect(*slot), m_content.rtl).contains(point))
            emit editRequested(edit);
        return;
    }
    const std::optional<int> pressed = std::exchange(m_pressedSlot, std::nullopt);
    if (!pressed)
        return;
    // The count check avoids creating a motion just to release it.
    if (m_motions.count(*pressed))
        motionFor(*pressed)->release();
    // The slot is checked again because setContent may have put a tile there since the press.
    if (m_content.enabled && !m_draggingTileId && slotAt(point) == pressed && slotIsFree(*pressed))
        emit createRequested(*pressed);
}

// Undoes a press without requesting an edit, a new tile or a drop. A running drag still reports
// its end through draggingChanged(false).
void DynamicRowBandSlots::pointerCancel()
{
    m_dragDelay->stop();
    m_pressedTile = nullptr;
    m_pressedEdit = nullptr;
    if (m_pressedSlot && m_motions.count(*m_pressedSlot))
        motionFor(*m_pressedSlot)->release();
    m_pressedSlot.reset();
    if (m_draggingTileId)
        endDrag();
}

void DynamicRowBandSlots::startDrag()
{
    if (!m_pressedTile || !m_content.enabled || m_draggingTileId)
        return;
    // Moves the tile from pressed to dragged and holds on to it, so the floating copy can still be
    // drawn after setContent replaces the list. The id is what finds it in the new list.
    m_dragTile = std::exchange(m_pressedTile, nullptr);
    m_draggingTileId = m_dragTile->id;
    m_hoverColumn.reset();
    // Measured from the press point, not the current pointer, so movement during the delay carries
    // the tile along without changing where it is held.
    m_grab = m_pressPoint - slotRect(m_dragTile->gridColumn).topLeft();
    hoverTo(std::nullopt);
    update();
    emit draggingChanged(true);
}

void DynamicRowBandSlots::endDrag()
{
    // Makes repeated calls harmless, so each draggingChanged(true) is followed by a single false.
    if (!m_draggingTileId)
        return;
    m_draggingTileId.reset();
    m_hoverColumn.reset();
    m_dragTile = nullptr;
    update();
    emit draggingChanged(false);
}

void DynamicRowBandSlots::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerPress(event->position());
}

void DynamicRowBandSlots::mouseMoveEvent(QMouseEvent *event)
{
    pointerMove(event->position());
}

void DynamicRowBandSlots::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerRelease(event->position());
}

void DynamicRowBandSlots::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_draggingTileId)
        hoverTo(std::nullopt);
}

void DynamicRowBandSlots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painting goes from back to front: free cells, tiles with their buttons, the drop highlight,
    // then the floating tile.
    for (const int column : freeDynamicRowBandSlots(m_content.tiles, m_content.columns)) {
        const auto motion = m_motions.find(column);
        const EmptyCellPaint look =
            motion == m_motions.end() ? EmptyCellPaint::of(emptyCellLook(false, false)) : motion->second->paintNow();
        paintEmptyCell(painter, slotRect(column), m_content.ink, look);
    }
    const double dpr = devicePixelRatioF();
    const bool editButtons = editButtonsShown();
    for (const TileEntityPtr &tile : m_content.tiles) {
        if (!tile || tile->gridColumn < 0 || tile->gridColumn >= m_content.columns)
            continue;
        // The dragged tile still occupies its column in the content, so its slot stays blank, with
        // no plus cell, until the drag ends.
        if (m_draggingTileId && tile->id == *m_draggingTileId)
            continue;
        const QRectF cell = slotRect(tile->gridColumn);
        paintTile(painter, cell, *tile, lookUpCellPicture(m_pictures, *tile, cell, m_content.style, dpr),
                  m_content.style);
        if (editButtons) {
            const QRectF button = editButtonRect(cell, m_content.rtl);
            painter.setPen(QPen(toQColor(m_content.onPrimary), 1.5));
            painter.setBrush(toQColor(m_content.primary));
            painter.drawEllipse(button);
            // An inset of 22% on each side leaves the icon 56% of the button: 16.8 in a button of
            // 30.
            paintAppIcon(painter, AppIcon::edit,
                         button.adjusted(button.width() * 0.22, button.height() * 0.22, -button.width() * 0.22,
                                         -button.height() * 0.22),
                         toQColor(m_content.onPrimary));
        }
    }
    if (m_draggingTileId && m_hoverColumn) {
        QColor fill = toQColor(m_content.primary);
        fill.setAlpha(35);
        QColor border = toQColor(m_content.primary);
        border.setAlpha(120);
        painter.setBrush(fill);
        painter.setPen(QPen(border, 2));
        // The inset of 1 keeps the 2 wide outline inside the slot, and the low alpha lets a tile
        // underneath show through.
        painter.drawRoundedRect(slotRect(*m_hoverColumn).adjusted(1, 1, -1, -1), 12, 12);
    }
    if (const std::optional<QRectF> feedback = dragFeedbackRect(); feedback && m_dragTile) {
        // The picture at the slot's own size, drawn scaled.
        const QRectF own = slotRect(m_dragTile->gridColumn);
        const ResolvedTilePicture picture = lookUpCellPicture(m_pictures, *m_dragTile, own, m_content.style, dpr);
        painter.save();
        // Translating before scaling keeps the position in widget coordinates; the other way
        // round, the offset would be scaled as well.
        painter.translate(feedback->topLeft());
        painter.scale(kBandDragScale, kBandDragScale);
        paintTile(painter, QRectF(QPointF(0, 0), own.size()), *m_dragTile, picture, m_content.style);
        painter.restore();
    }
}

} // namespace kivoru
