#include "presentation/tiles/tile_grid.h"

#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/easing.h"
#include "presentation/widgets/magnifier.h"
#include "presentation/widgets/sideways_wheel.h"
#include "presentation/widgets/ui_clock.h"

#include <QEasingCurve>
#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr int kLongPressMs = 500;
constexpr int kTilePressMs = 100;
constexpr double kTilePressedScale = 0.95;
constexpr double kGridDragThreshold = 10;
constexpr int kIndicatorFadeMs = 150;
constexpr int kTabWidthMs = 80;

// Only looks the picture up: painting starts nothing.
ResolvedTilePicture pictureOf(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                              const TilePaintStyle &style, double dpr)
{
    ResolvedTilePicture resolved;
    resolved.renderable = lookup.isRenderable(tile);
    const QSize box = tilePictureBoxSize(cell, tile, resolved.renderable, style, dpr);
    if (!box.isEmpty())
        resolved.picture = lookup.pictureFor(tile, box);
    return resolved;
}

// The same box, told to the source when the cell's tile or size changes.
void showPictureOf(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                   const TilePaintStyle &style, double dpr)
{
    const QSize box = tilePictureBoxSize(cell, tile, lookup.isRenderable(tile), style, dpr);
    if (!box.isEmpty())
        lookup.showAt(tile, box);
}

// Shadows and rings reach a little past a cell.
constexpr int kCellOverdraw = 8;

// The board's tiles arrive as new values whenever the store changes; a tile whose every field
// is unchanged shows the same.
bool sameTile(const TileEntityPtr &a, const TileEntityPtr &b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

} // namespace

bool TilePictureLookup::isRenderable(const TileEntity &tile) const
{
    if (renderable)
        return renderable(tile);
    return !tile.imagePath.isEmpty() || tile.imageSource == ImageSource::arasaac;
}

TilePicture TilePictureLookup::pictureFor(const TileEntity &tile, QSize devicePixels) const
{
    if (picture)
        return picture(tile, devicePixels);
    return {};
}

void TilePictureLookup::showAt(const TileEntity &tile, QSize devicePixels) const
{
    if (show)
        show(tile, devicePixels);
}

TilePictureLookup pictureLookupFrom(TilePictureSource &source, TileAnimationContext context,
                                    std::function<bool(const TileEntity &)> renderable)
{
    QPointer<TilePictureSource> guarded(&source);
    return {.renderable = std::move(renderable),
            .picture = [guarded,
                        context](const TileEntity &tile,
                                 QSize box) { return guarded ? guarded->picture(tile, box, context) : TilePicture{}; },
            .show =
                [guarded, context](const TileEntity &tile, QSize box) {
                    if (guarded)
                        guarded->show(tile, box, context);
                }};
}

// ---------------------------------------------------------------------------------------------
// TileGridCanvas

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
        const auto it = std::find_if(m_cells.begin(), m_cells.end(),
                                     [this](const TileGridCell &cell) { return cell.tile->id == m_pressedId; });
        if (it == m_cells.end())
            return;
        m_longPressed = true;
        const TileEntityPtr tile = it->tile;
        emit tileLongPressed(tile);
    });
}

TileGridCanvas::~TileGridCanvas() = default;

QRect TileGridCanvas::dirtyRectOf(const QRectF &cell) const
{
    return cell.toAlignedRect().adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw);
}

void TileGridCanvas::setCells(std::vector<TileGridCell> cells, std::optional<QRectF> corePackRect,
                              const TilePaintStyle &style, bool everything)
{
    everything = everything || !(style == m_style) || corePackRect != m_corePack;
    if (!everything) {
        QHash<QString, const TileGridCell *> old;
        for (const TileGridCell &cell : m_cells)
            old.insert(cell.tile->id, &cell);
        QHash<QString, bool> seen;
        for (const TileGridCell &cell : cells) {
            seen.insert(cell.tile->id, true);
            const TileGridCell *before = old.value(cell.tile->id);
            if (before && sameTile(before->tile, cell.tile) && before->rect == cell.rect)
                continue;
            update(dirtyRectOf(cell.rect));
            if (before && before->rect != cell.rect)
                update(dirtyRectOf(before->rect));
        }
        for (const TileGridCell &cell : m_cells)
            if (!seen.contains(cell.tile->id))
                update(dirtyRectOf(cell.rect));
    }
    m_cells = std::move(cells);
    m_corePack = corePackRect;
    m_style = style;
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
        showPictureOf(m_pictures, *cell.tile, cell.rect, m_style, dpr);
}

const TileGridCell *TileGridCanvas::cellAt(const QPointF &point) const
{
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
        const double inset = m_highContrast ? 0.75 : 0;
        painter.drawRoundedRect(m_corePack->adjusted(inset, inset, -inset, -inset), 8, 8);
        painter.restore();
    }
    const double dpr = devicePixelRatioF();
    for (const TileGridCell &cell : m_cells) {
        if (!cell.rect.adjusted(-kCellOverdraw, -kCellOverdraw, kCellOverdraw, kCellOverdraw).intersects(dirty))
            continue;
        const ResolvedTilePicture picture = pictureOf(m_pictures, *cell.tile, cell.rect, m_style, dpr);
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
    const QString pressed = m_pressedId;
    m_pressAnimation->stop();
    m_pressedId.clear();
    m_pressScale = 1;
    m_longPressed = false;
    repaintTile(pressed);
}

// ---------------------------------------------------------------------------------------------
// DynamicRowBandView

DynamicRowBandView::DynamicRowBandView(QWidget *parent) : QWidget(parent)
{
    m_fadeLeft = new EdgeFade(EdgeFade::Edge::left, Qt::transparent, this);
    m_fadeRight = new EdgeFade(EdgeFade::Edge::right, Qt::transparent, this);
}

void DynamicRowBandView::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    // The fades take the band's fill laid over the page: an opaque colour.
    const QColor fill = toQColor(m_in.highContrast ? 0xFF2A2A2A : m_in.fill);
    const QColor page = toQColor(m_in.pageColor);
    const double a = fill.alphaF();
    const QColor fadeColor =
        QColor::fromRgbF(fill.redF() * a + page.redF() * (1 - a), fill.greenF() * a + page.greenF() * (1 - a),
                         fill.blueF() * a + page.blueF() * (1 - a), 1.0);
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

void DynamicRowBandView::showPictures() const
{
    const double dpr = devicePixelRatioF();
    const std::vector<QRectF> rects = cellRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        showPictureOf(m_pictures, *m_in.tiles[i], rects[i], m_in.style, dpr);
}

void DynamicRowBandView::setScrollStore(DynamicRowNotifier *store)
{
    m_store = store;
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
    const BandStripLayout band =
        layoutBandStrip(static_cast<int>(m_in.tiles.size()), width(), m_in.cellsAcross, m_in.gap, layoutDirection(), 0);
    return kivoru::maxScrollOffset(band.contentWidth, width());
}

void DynamicRowBandView::setOffset(double offset)
{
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
    const double height = std::max(0.0, this->height() - 2 * m_in.inset);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < m_in.tiles.size(); ++i) {
        const double start = double(i) * (bw + m_in.gap);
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
            if (int(i) == m_pressedIndex && !m_dragging) {
                state.pressed = true;
                state.pressScale = kTilePressedScale;
            }
            paintTile(painter, rects[i], tile, pictureOf(m_pictures, tile, rects[i], m_in.style, dpr), m_in.style,
                      state);
        }
    }
    painter.restore();
    if (m_in.highContrast) {
        painter.setPen(QPen(toQColor(m_in.divider), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
}

void DynamicRowBandView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
    m_pressOffset = m_offset;
    m_dragging = false;
    update();
}

void DynamicRowBandView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double dx = event->position().x() - m_pressPoint.x();
    if (!m_dragging && std::abs(dx) > kGridDragThreshold && maxOffset() > 0) {
        m_dragging = true;
        update();
    }
    if (m_dragging) {
        // Dragging the content toward the end edge brings the start back into view.
        const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        setOffset(m_pressOffset + sign * dx);
    }
}

void DynamicRowBandView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int pressed = m_pressedIndex;
    const bool dragged = m_dragging;
    m_pressedIndex = -1;
    m_dragging = false;
    update();
    if (dragged || pressed < 0 || tileIndexAt(event->position()) != pressed)
        return;
    const TileEntityPtr tile = m_in.tiles[std::size_t(pressed)];
    emit tileTapped(tile);
}

void DynamicRowBandView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) {
        updateFades();
        update();
    }
}

// ---------------------------------------------------------------------------------------------
// ScrollIndicator

ScrollIndicator::ScrollIndicator(bool revealsLeft, QWidget *parent) : QWidget(parent), m_revealsLeft(revealsLeft)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kIndicatorFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    m_widthAnimation = new QVariantAnimation(this);
    m_widthAnimation->setDuration(kTabWidthMs);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_tabWidth = value.toDouble();
        update();
    });
    m_repeat = new UiDelay(std::chrono::milliseconds(kScrollRepeatDelayMs), this);
    connect(m_repeat, &UiDelay::timeout, this, &ScrollIndicator::tick);
    m_tabWidth = scrollIndicatorGeometry(m_phone, m_margin, 0, false).tabWidth;
}

ScrollIndicator::~ScrollIndicator()
{
    m_repeat->stop();
}

void ScrollIndicator::setAppearance(Argb pageColor, double margin, bool phone, bool highContrast)
{
    const bool sizeChanged = margin != m_margin || phone != m_phone;
    m_pageColor = pageColor;
    m_margin = margin;
    m_phone = phone;
    m_highContrast = highContrast;
    if (sizeChanged) {
        m_widthAnimation->stop();
        m_tabWidth = scrollIndicatorGeometry(m_phone, m_margin, height(), m_pressed).tabWidth;
    }
    update();
}

ScrollIndicatorGeometry ScrollIndicator::geometryNow() const
{
    ScrollIndicatorGeometry g = scrollIndicatorGeometry(m_phone, m_margin, height(), m_pressed);
    g.tabWidth = m_tabWidth;
    g.iconCentreFromEdge = m_tabWidth / 2 * 1.3;
    return g;
}

void ScrollIndicator::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (!shown) {
        setPressed(false);
        stopRepeat();
        m_hovered = false;
    }
    m_fade->stop();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
}

bool ScrollIndicator::isRepeating() const
{
    return m_repeat->isActive();
}

void ScrollIndicator::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const double w = width();
    const double h = height();
    // Strip x runs from the screen edge inward; the right arrow is drawn mirrored.
    if (!m_revealsLeft) {
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }
    QLinearGradient gradient(0, 0, w, 0);
    const QColor page = toQColor(m_pageColor);
    QColor clear = page;
    clear.setAlpha(0);
    gradient.setColorAt(0, page);
    gradient.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    const ScrollIndicatorGeometry g = geometryNow();
    const QRectF tab(0, g.tabTop, g.tabWidth, g.tabHeight);
    const double radius = std::min({36.0, tab.height() / 2, tab.width()});
    QPainterPath path;
    path.moveTo(tab.topLeft());
    path.lineTo(tab.right() - radius, tab.top());
    path.arcTo(QRectF(tab.right() - 2 * radius, tab.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(tab.right(), tab.bottom() - radius);
    path.arcTo(QRectF(tab.right() - 2 * radius, tab.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(tab.bottomLeft());
    path.closeSubpath();
    QColor fill;
    if (m_highContrast) {
        fill = Qt::white;
        fill.setAlphaF(m_hovered ? 0.9 : 0.7);
    } else {
        fill = toQColor(kLightPalette.primaryDark);
        fill.setAlphaF(m_hovered ? 0.75 : 0.55);
    }
    painter.fillPath(path, fill);

    // The chevron points toward the edge it reveals: in the mirrored right arrow "left" is the
    // screen edge too. Material chevron outline in a 24-unit box.
    const double s = g.iconSize;
    const QPointF centre(g.iconCentreFromEdge, tab.center().y());
    QPainterPath chevron;
    const QPointF points[] = {{15.41, 7.41}, {14, 6}, {8, 12}, {14, 18}, {15.41, 16.59}, {10.83, 12}};
    chevron.moveTo(points[0]);
    for (int i = 1; i < 6; ++i)
        chevron.lineTo(points[i]);
    chevron.closeSubpath();
    QTransform toBox;
    toBox.translate(centre.x() - s / 2, centre.y() - s / 2);
    toBox.scale(s / 24, s / 24);
    painter.fillPath(toBox.map(chevron), m_highContrast ? QColor(Qt::black) : QColor(Qt::white));
}

void ScrollIndicator::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_widthAnimation->stop();
    m_widthAnimation->setStartValue(m_tabWidth);
    m_widthAnimation->setEndValue(scrollIndicatorGeometry(m_phone, m_margin, height(), pressed).tabWidth);
    m_widthAnimation->start();
}

void ScrollIndicator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_shown)
        return;
    setPressed(true);
    QPointer<ScrollIndicator> self(this);
    if (m_step)
        m_step();
    if (self)
        startRepeat();
}

void ScrollIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setPressed(false);
    stopRepeat();
}

void ScrollIndicator::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void ScrollIndicator::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void ScrollIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setPressed(false);
    stopRepeat();
}

void ScrollIndicator::startRepeat()
{
    m_repeat->stop();
    m_repeat->setInterval(std::chrono::milliseconds(kScrollRepeatDelayMs));
    m_repeat->start();
}

void ScrollIndicator::stopRepeat()
{
    m_repeat->stop();
}

void ScrollIndicator::tick()
{
    // The first due moment ends the wait; from then on it runs every period.
    const bool waitEnded = m_repeat->interval() == std::chrono::milliseconds(kScrollRepeatDelayMs);
    m_repeat->setInterval(std::chrono::milliseconds(kScrollRepeatPeriodMs));
    if (waitEnded) {
        m_repeat->start();
        return;
    }
    if (!m_pressed || !m_shown || !isVisible())
        return;
    QPointer<ScrollIndicator> self(this);
    const bool moved = m_step ? m_step() : false;
    if (self && moved)
        m_repeat->start();
}

// ---------------------------------------------------------------------------------------------
// TileGrid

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
        m_scrollAnimation->stop();
        // Dragging toward the end edge brings the start back into view.
        const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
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
    m_canvas->repaintTile(tileId);
    m_band->repaintTile(tileId);
}

TilePaintStyle TileGrid::cellStyle() const
{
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
    if (!m_layout.scrollable || m_in.magnified)
        return 0;
    return kivoru::maxScrollOffset(m_layout.contentSize.width(), m_layout.gridArea.width());
}

double TileGrid::scrollTarget() const
{
    return m_scrollAnimation->state() == QAbstractAnimation::Running ? m_scrollTarget : m_offset;
}

void TileGrid::setOffset(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxScrollOffset());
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
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());

    const AppPalette &palette = colors(this);
    const TilePaintStyle style = cellStyle();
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
    const QSize content(int(std::ceil(m_layout.contentSize.width() - 1e-6)),
                        int(std::ceil(m_layout.contentSize.height() - 1e-6)));
    if (m_in.magnified) {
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
            m_canvas->setParent(m_viewport);
            m_canvas->setMinimumSize(0, 0);
            m_canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_canvas->show();
            delete m_magnified;
            m_magnified = nullptr;
        }
        m_viewport->setGeometry(area);
        m_viewport->show();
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
            arrow->raise();
        }
        updateArrows();
    } else {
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
    if (!frame || !frame->geometry().contains(point.toPoint()))
        return nullptr;
    const TileGridCell *cell = m_canvas->cellAt(local);
    return cell ? cell->tile : nullptr;
}

std::optional<QRectF> TileGrid::cellRectInGrid(const QString &tileId) const
{
    for (const TileGridCell &cell : m_canvas->cells())
        if (cell.tile->id == tileId)
            return cell.rect.translated(m_canvas->mapTo(this, QPoint(0, 0)));
    return std::nullopt;
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout(true);
}

void TileGrid::changeEvent(QEvent *event)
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

void TileGrid::wheelEvent(QWheelEvent *event)
{
    scrollSidewaysWithWheel(event, m_layout.scrollable && !m_in.magnified, (m_layout.cellWidth + m_layout.gap) / 2,
                            [this](double by) {
                                m_scrollAnimation->stop();
                                setOffset(m_offset - by);
                            });
}

void TileGrid::paintEvent(QPaintEvent *) {}

} // namespace kivoru
