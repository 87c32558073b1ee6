/*
 * Shows a content widget in a scroll area without visible bars and marks the ends where content is
 * hidden. Movement or a new range of the horizontal bar reaches onMetrics() through readMetrics(),
 * which reduces the numbers to two logical edges and goes on only when these change. showSides()
 * then maps start and end to left and right by the layout direction and hands the result to the
 * fade mask and the two tint strips. Wheel events come in through an event filter on the viewport
 * and move the same bar, so they take the same path back.
 */
#include "presentation/widgets/horizontal_overflow_scroller.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/sideways_wheel.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// Being below 0.5, the cap keeps the inner stops f and 1 - f apart: at 0.4 they lie at 0.4 and
// 0.6, which leaves the middle fifth opaque.
constexpr double kScrollerMaxFadeFraction = 0.4;
constexpr double kScrollerWheelPixelsPerNotch = 48;

} // namespace

OverflowEdges overflowEdgesOf(double pixels, double minExtent, double maxExtent)
{
    // With a range of 0 to 300, position 0 gives only afterEnd, 120 gives both and 300 only
    // beforeStart. A position beyond an end counts as distance 0 there.
    return {.beforeStart = std::max(pixels - minExtent, 0.0) > kOverflowThreshold,
            .afterEnd = std::max(maxExtent - pixels, 0.0) > kOverflowThreshold};
}

OverflowSides overflowSidesOf(OverflowEdges edges, Qt::LayoutDirection direction)
{
    // The minimum of the range is the reading start, so right to left the content before the start
    // is hidden on the right.
    if (direction == Qt::RightToLeft)
        return {.left = edges.afterEnd, .right = edges.beforeStart};
    return {.left = edges.beforeStart, .right = edges.afterEnd};
}

double overflowFadeFraction(double fadeWidth, double contentWidth)
{
    // Guards the division below against a view that has no width yet.
    if (contentWidth <= 0)
        return kScrollerMaxFadeFraction;
    // A fade of 32 on a width of 400 gives 0.08; on a width of 60 it would be 0.53 and is held at
    // 0.4.
    return std::clamp(fadeWidth / contentWidth, 0.0, kScrollerMaxFadeFraction);
}

EdgeFadeEffect::EdgeFadeEffect(double fadeWidth, QObject *parent) : QGraphicsEffect(parent), m_fadeWidth(fadeWidth) {}

void EdgeFadeEffect::setSides(OverflowSides sides)
{
    if (m_sides == sides)
        return;
    m_sides = sides;
    update();
}

void EdgeFadeEffect::draw(QPainter *painter)
{
    // With nothing hidden the source is drawn directly, which spares the trip through a pixmap and
    // an image.
    if (!m_sides.left && !m_sides.right) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // The pixmap and its offset are in device coordinates, which is why the painter's transform is
    // reset before the image is drawn.
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    // The mask works by scaling alpha, so the image needs an alpha channel whatever format the
    // pixmap had.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The image counts physical pixels, while a painter on it works in logical ones: 800 pixels at
    // a ratio of 2 are 400 logical, the unit of the fade width.
    const double logicalWidth = image.width() / image.devicePixelRatio();
    const double f = overflowFadeFraction(m_fadeWidth, logicalWidth);
    QLinearGradient mask(0, 0, image.width() / image.devicePixelRatio(), 0);
    // Only the alpha of these colours matters: black keeps the source as it is and transparent
    // removes it. A side that hides nothing has black at both of its stops and so stays fully
    // opaque.
    mask.setColorAt(0, m_sides.left ? Qt::transparent : Qt::black);
    mask.setColorAt(f, Qt::black);
    mask.setColorAt(1 - f, Qt::black);
    mask.setColorAt(1, m_sides.right ? Qt::transparent : Qt::black);
    {
        // The inner scope ends this painter before the image is drawn onto the widget.
        QPainter masking(&image);
        masking.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        masking.fillRect(QRectF(0, 0, logicalWidth, image.height() / image.devicePixelRatio()), mask);
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->restore();
}

EdgeTint::EdgeTint(Argb color, double width, bool leftEdge, QWidget *parent)
    : QWidget(parent), m_color(color), m_width(width), m_leftEdge(leftEdge)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void EdgeTint::setColor(Argb color)
{
    m_color = color;
    update();
}

void EdgeTint::placeIn(QSize size)
{
    // Rounded up so that a fractional width is not cut: 32.5 gives a strip of 33, which on the
    // right of a 400 wide parent starts at 367.
    const int stripWidth = int(std::ceil(m_width));
    setGeometry(m_leftEdge ? 0 : size.width() - stripWidth, 0, stripWidth, size.height());
}

void EdgeTint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient starts at the outer edge: from 0 to the width on the left, from the width back
    // to 0 on the right. One pair of stops thus serves both strips.
    const double outer = m_leftEdge ? 0 : width();
    QLinearGradient tint(outer, 0, width() - outer, 0);
    tint.setColorAt(0, toQColor(withAlpha(m_color, kEdgeAlpha)));
    tint.setColorAt(1, toQColor(withAlpha(m_color, 0)));
    painter.fillRect(rect(), tint);
}

HorizontalOverflowScroller::HorizontalOverflowScroller(double fadeWidth, QWidget *parent)
    : QWidget(parent), m_fadeWidth(fadeWidth), m_area(new QScrollArea(this)),
      m_fade(new EdgeFadeEffect(fadeWidth, this)),
      m_leftTint(new EdgeTint(colors(this).primary, fadeWidth, true, this)),
      m_rightTint(new EdgeTint(colors(this).primary, fadeWidth, false, this))
{
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the scroll area stretch content that is narrower than the viewport.
    m_area->setWidgetResizable(true);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The viewport is the widget that receives the wheel events, so the filter sits there and not
    // on the scroll area.
    m_area->viewport()->installEventFilter(this);
    // The effect covers the scroll area alone; the tints are its siblings and are not faded with
    // it.
    m_area->setGraphicsEffect(m_fade);
    m_leftTint->hide();
    m_rightTint->hide();
    QScrollBar *bar = m_area->horizontalScrollBar();
    // Both signals are needed: scrolling changes the value, while a resize or growing content may
    // change only the range.
    connect(bar, &QScrollBar::valueChanged, this, &HorizontalOverflowScroller::readMetrics);
    connect(bar, &QScrollBar::rangeChanged, this, &HorizontalOverflowScroller::readMetrics);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HorizontalOverflowScroller::setContent(QWidget *content)
{
    // The scroll area owns the content from here on and deletes the widget it held before. The
    // background flag has to be cleared after this call, since the call sets it.
    m_area->setWidget(content);
    // The fade lets what lies behind the view show through, so nothing inside may claim to
    // cover its area (the scroll area makes its content fill its background).
    if (content)
        content->setAutoFillBackground(false);
    updateGeometry();
    readMetrics();
}

QWidget *HorizontalOverflowScroller::content() const
{
    return m_area->widget();
}

QScrollBar *HorizontalOverflowScroller::scrollBar() const
{
    return m_area->horizontalScrollBar();
}

OverflowSides HorizontalOverflowScroller::sides() const
{
    return overflowSidesOf(m_edges, layoutDirection());
}

void HorizontalOverflowScroller::onMetrics(double pixels, double minExtent, double maxExtent)
{
    const OverflowEdges edges = overflowEdgesOf(pixels, minExtent, maxExtent);
    // Metrics arrive with each scroll step, but the picture changes only when an end crosses the
    // threshold.
    if (edges == m_edges)
        return;
    m_edges = edges;
    showSides();
}

void HorizontalOverflowScroller::readMetrics()
{
    const QScrollBar *bar = scrollBar();
    onMetrics(bar->value(), bar->minimum(), bar->maximum());
}

void HorizontalOverflowScroller::showSides()
{
    const OverflowSides now = sides();
    m_fade->setSides(now);
    m_leftTint->setVisible(now.left);
    m_rightTint->setVisible(now.right);
    // Raised above their sibling, the scroll area, so that its content cannot cover them.
    m_leftTint->raise();
    m_rightTint->raise();
}

QSize HorizontalOverflowScroller::sizeHint() const
{
    const QWidget *inside = content();
    return inside ? QSize(inside->sizeHint().width(), inside->sizeHint().height()) : QSize(0, 0);
}

QSize HorizontalOverflowScroller::minimumSizeHint() const
{
    const QWidget *inside = content();
    // A minimum width of 0 lets a layout make the view narrower than its content, which is what
    // gives it something to scroll.
    return {0, inside ? inside->minimumSizeHint().height() : 0};
}

void HorizontalOverflowScroller::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the three children, so they are placed by hand here. The new viewport size
    // can change the bar's range, which brings in fresh metrics.
    m_area->setGeometry(rect());
    m_leftTint->placeIn(size());
    m_rightTint->placeIn(size());
}

void HorizontalOverflowScroller::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The stored edges are start and end and stay equal when the direction flips, so onMetrics()
    // would return early; the sides are mapped again directly.
    if (event->type() == QEvent::LayoutDirectionChange)
        showSides();
    // The tints keep a copy of the primary colour, which a new style or parent can make out of
    // date.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        m_leftTint->setColor(colors(this).primary);
        m_rightTint->setColor(colors(this).primary);
    }
}

bool HorizontalOverflowScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Wheel) {
        // As the other sideways strips: a wheel turned toward the user moves toward the end.
        QScrollBar *bar = scrollBar();
        // The helper is told whether there is anything to scroll. A positive amount lowers the
        // value towards the start, a negative one raises it: -48 moves 48 pixels on. The bar
        // itself holds the value within its range.
        scrollSidewaysWithWheel(static_cast<QWheelEvent *>(event), bar->maximum() > bar->minimum(),
                                kScrollerWheelPixelsPerNotch,
                                [bar](double by) { bar->setValue(bar->value() - int(std::lround(by))); });
        // An accepted event stops here; one left unaccepted goes on to the viewport.
        return event->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
