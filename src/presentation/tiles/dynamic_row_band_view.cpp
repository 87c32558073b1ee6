/*
 * Lays out, paints and scrolls one row of tiles, and reports a tap on one of them. Cell rectangles
 * are computed afresh from the inputs, the width, the layout direction and the offset whenever
 * they are needed, so painting, hit testing and partial repaints agree without a cache. Wheel and
 * drag both go through setOffset(), which clamps, writes to the store and refreshes the fades. The
 * offset is held to its range only once a resize event has given the widget a width.
 */
#include "presentation/tiles/dynamic_row_band_view.h"

#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/magnifier.h"
#include "presentation/widgets/sideways_wheel.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// The band's fill laid over the page: an opaque colour.
QColor bandOverPage(const QColor &fill, const QColor &page)
{
    // Each channel is weighted by the fill's alpha: 0.2 over 0.8 at alpha 0.5 gives 0.2 * 0.5 +
    // 0.8 * 0.5 = 0.5.
    const double a = fill.alphaF();
    const auto mix = [a](float over, float under) { return static_cast<float>(over * a + under * (1 - a)); };
    return QColor::fromRgbF(mix(fill.redF(), page.redF()), mix(fill.greenF(), page.greenF()),
                            mix(fill.blueF(), page.blueF()), 1.0F);
}

} // namespace

DynamicRowBandView::DynamicRowBandView(QWidget *parent) : QWidget(parent)
{
    m_fadeLeft = new EdgeFade(EdgeFade::Edge::left, Qt::transparent, this);
    m_fadeRight = new EdgeFade(EdgeFade::Edge::right, Qt::transparent, this);
}

void DynamicRowBandView::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    // The fades take the band's fill laid over the page: an opaque colour.
    const QColor fadeColor =
        bandOverPage(toQColor(m_in.highContrast ? 0xFF2A2A2A : m_in.fill), toQColor(m_in.pageColor));
    m_fadeLeft->setColor(fadeColor);
    m_fadeRight->setColor(fadeColor);
    if (m_attached)
        m_offset = std::clamp(m_offset, 0.0, maxOffset());
    updateFades();
    showPictures();
    update();
}

void DynamicRowBandView::setPictureLookup(TilePictureLookup lookup)
{
    m_pictures = std::move(lookup);
    showPictures();
    update();
}

// Goes through all cells, also those scrolled out of sight, with the same rectangles, style and
// pixel ratio that paintEvent() looks pictures up with. cellRects() yields one rectangle per tile
// in the same order, so one index serves both lists.
void DynamicRowBandView::showPictures() const
{
    const double dpr = devicePixelRatioF();
    const std::vector<QRectF> rects = cellRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        showCellPicture(m_pictures, *m_in.tiles[i], rects[i], m_in.style, dpr);
}

void DynamicRowBandView::setScrollStore(DynamicRowNotifier *store)
{
    m_store = store;
    // Only the lower bound can be applied here; the upper one depends on the width and follows
    // below once that is known. The member is set directly, so reading the store does not write
    // back to it.
    if (m_store)
        m_offset = std::max(0.0, m_store->scrollOffset());
    if (m_attached)
        m_offset = std::clamp(m_offset, 0.0, maxOffset());
    updateFades();
    update();
}

BandStripLayout DynamicRowBandView::strip() const
{
    return layoutBandStrip(static_cast<int>(m_in.tiles.size()), width(), m_in.cellsAcross, m_in.gap, layoutDirection(),
                           m_offset, m_attached ? std::optional<double>(maxOffset()) : std::nullopt);
}

double DynamicRowBandView::maxOffset() const
{
    // Lays the strip out at offset 0 without a maximum. Calling strip() here instead would recurse
    // without end, since strip() asks for maxOffset() once attached.
    const BandStripLayout band =
        layoutBandStrip(static_cast<int>(m_in.tiles.size()), width(), m_in.cellsAcross, m_in.gap, layoutDirection(), 0);
    return kivoru::maxScrollOffset(band.contentWidth, width());
}

void DynamicRowBandView::setOffset(double offset)
{
    // Clamping comes before the comparison, so pushing on against either end neither writes to the
    // store nor repaints.
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    if (m_store)
        m_store->setScrollOffset(m_offset);
    updateFades();
    update();
}

std::vector<QRectF> DynamicRowBandView::cellRects() const
{
    std::vector<QRectF> rects;
    const BandStripLayout band = strip();
    const double bw = band.cellWidth;
    // An inset of more than half the widget's height gives cells of height 0, not a negative one.
    const double height = std::max(0.0, this->height() - 2 * m_in.inset);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < m_in.tiles.size(); ++i) {
        const double start = double(i) * (bw + m_in.gap);
        // Right to left, the first tile sits at the right end of the content. With content 540
        // wide, cells of 100 and a gap of 10, tile 1 starts at 110 and lands at 540 - 110 - 100 =
        // 330.
        const double contentX = rtl ? band.contentWidth - start - bw : start;
        const double x = scrolledX(contentX, band.contentWidth, width(), m_offset, layoutDirection());
        rects.emplace_back(x, m_in.inset, bw, height);
    }
    return rects;
}

QString DynamicRowBandView::labelText() const
{
    // The nearest localisation scope decides; outside one, the widget's locale.
    return l10nFor(brandLanguageOf(this)).boardDynamicRowLabel();
}

void DynamicRowBandView::repaintTile(const QString &tileId)
{
    const std::vector<QRectF> rects = cellRects();
    // The search goes on after a match, so a tile that stands in the row twice is repainted in
    // both places. The margin covers what a cell paints beyond its own rectangle.
    for (std::size_t i = 0; i < m_in.tiles.size(); ++i)
        if (m_in.tiles[i]->id == tileId)
            update(rects[i].toAlignedRect().adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw));
}

void DynamicRowBandView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    // The clip keeps tiles scrolled to the edges inside the rounded corners. It is lifted before
    // the high-contrast frame is drawn.
    painter.save();
    painter.setClipPath(shape);
    painter.fillPath(shape, toQColor(m_in.highContrast ? 0xFF2A2A2A : m_in.fill));
    if (m_in.tiles.empty()) {
        QFont font = painter.font();
        font.setFamilies(appFontFamilies());
        font.setPixelSize(m_in.phone ? 16 : 22);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(toQColor(m_in.textPrimary));
        const QString label = labelText();
        QTextOption option(Qt::AlignCenter);
        // The direction follows the label's own script, which may differ from the widget's layout
        // direction.
        option.setTextDirection(label.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(box, label, option);
    } else {
        const double dpr = devicePixelRatioF();
        const std::vector<QRectF> rects = cellRects();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].right() < -kCellOverdraw || rects[i].left() > width() + kCellOverdraw)
                continue;
            const TileEntity &tile = *m_in.tiles[i];
            TilePaintState state;
            // Once a press has turned into a drag the tile loses its pressed look, as the release
            // will no longer count as a tap.
            if (int(i) == m_pressedIndex && !m_dragging) {
                state.pressed = true;
                state.pressScale = kTilePressedScale;
            }
            paintTile(painter, rects[i], tile, lookUpCellPicture(m_pictures, tile, rects[i], m_in.style, dpr),
                      m_in.style, state);
        }
    }
    painter.restore();
    if (m_in.highContrast) {
        painter.setPen(QPen(toQColor(m_in.divider), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen width, so the whole stroke falls within the widget.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
}

void DynamicRowBandView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // From here on the offset can be clamped. This clamp bypasses setOffset(), so the store keeps
    // the last scrolled value when only the size has changed.
    m_attached = width() > 0;
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    m_fadeLeft->placeIn(size());
    m_fadeRight->placeIn(size());
    updateFades();
    showPictures();
}

void DynamicRowBandView::updateFades()
{
    const BandStripLayout band = strip();
    m_fadeLeft->setShown(band.fadeLeft);
    m_fadeRight->setShown(band.fadeRight);
    m_fadeLeft->raise();
    m_fadeRight->raise();
}

void DynamicRowBandView::wheelEvent(QWheelEvent *event)
{
    // A wheel turned toward the user moves toward the end of the band.
    scrollSidewaysWithWheel(event, maxOffset() > 0, 60, [this](double by) { setOffset(m_offset - by); });
}

// Gives -1 for a point in a gap, in the inset or in an empty band.
int DynamicRowBandView::tileIndexAt(const QPointF &point) const
{
    const std::vector<QRectF> rects = cellRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point))
            return int(i);
    return -1;
}

void DynamicRowBandView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedIndex = tileIndexAt(event->position());
    m_pressPoint = event->position();
    // The drag is measured from the offset at the press, so clamping at an end adds up no error
    // over many moves.
    m_pressOffset = m_offset;
    m_dragging = false;
    update();
}

void DynamicRowBandView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double dx = event->position().x() - m_pressPoint.x();
    // A row that fits its width does not become a drag, however far the pointer moves. Once set,
    // the flag holds until the release or the next press, even if the pointer comes back to where
    // it started.
    if (!m_dragging && std::abs(dx) > kGridDragThreshold && maxOffset() > 0) {
        m_dragging = true;
        update();
    }
    if (m_dragging) {
        // Dragging the content toward the end edge brings the start back into view.
        const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        // Left to right, a press at offset 50 followed by a move of -30 gives 50 + 30 = 80.
        setOffset(m_pressOffset + sign * dx);
    }
}

void DynamicRowBandView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is copied and cleared first, so every path out below leaves the widget ready for
    // the next one.
    const int pressed = m_pressedIndex;
    const bool dragged = m_dragging;
    m_pressedIndex = -1;
    m_dragging = false;
    update();
    // Finding the same index under the pointer also proves that it is still in range if the tiles
    // were replaced during the press.
    if (dragged || pressed < 0 || tileIndexAt(event->position()) != pressed)
        return;
    // The signal carries a local copy, so a slot that calls setInputs() does not change the
    // argument it was given.
    const TileEntityPtr tile = m_in.tiles[std::size_t(pressed)];
    emit tileTapped(tile);
}

void DynamicRowBandView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new direction mirrors the cells and may swap the fades; a new language changes the label
    // of an empty band.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        updateFades();
        update();
    }
}

} // namespace kivoru
