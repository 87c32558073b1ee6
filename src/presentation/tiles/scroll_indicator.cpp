/*
 * Paints an arrow tab at a strip's edge and calls the step function on a press and, while it is
 * held, repeatedly. Two animations feed the opacity and the tab width into members that painting
 * reads, so a change of state starts an animation from the current value. One timer serves both
 * the wait before repeating and the repeat itself, and its interval tells the two apart. Hiding or
 * releasing the arrow ends the press and stops that timer.
 */
#include "presentation/tiles/scroll_indicator.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/ui_clock.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>
#include <QVariantAnimation>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kIndicatorFadeMs = 150;
constexpr int kTabWidthMs = 80;

} // namespace

ScrollIndicator::ScrollIndicator(bool revealsLeft, QWidget *parent) : QWidget(parent), m_revealsLeft(revealsLeft)
{
    setAttribute(Qt::WA_Hover);
    // Matches m_shown, which starts false: setShown() returns early when nothing changes and would
    // not set this for an arrow that was never shown.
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
    m_tabWidth = baseGeometry(0, false).tabWidth;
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
        // A running width animation would go on toward an end value worked out for the old size,
        // so it is stopped and the new width applies at once.
        m_widthAnimation->stop();
        m_tabWidth = baseGeometry(height(), m_pressed).tabWidth;
    }
    update();
}

ScrollIndicatorGeometry ScrollIndicator::baseGeometry(double stripHeight, bool pressed) const
{
    return m_editorLook ? editScrollIndicatorGeometry(m_margin, stripHeight, pressed)
                        : scrollIndicatorGeometry(m_phone, m_margin, stripHeight, pressed);
}

void ScrollIndicator::setEditorLook(bool editor)
{
    if (editor == m_editorLook)
        return;
    m_editorLook = editor;
    // As for a change of margin, the width jumps to the new look's value instead of animating from
    // the old one.
    m_widthAnimation->stop();
    m_tabWidth = baseGeometry(height(), m_pressed).tabWidth;
    update();
}

ScrollIndicatorGeometry ScrollIndicator::geometryNow() const
{
    ScrollIndicatorGeometry g = baseGeometry(height(), m_pressed);
    g.tabWidth = m_tabWidth;
    // The icon moves along with the animated width: a tab 40 wide puts its centre at 40 / 2 * 1.3
    // = 26 from the edge.
    g.iconCentreFromEdge = m_tabWidth / 2 * 1.3;
    return g;
}

void ScrollIndicator::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // A hidden arrow lets the pointer through, so it cannot rely on a release or leave event to
    // end these states.
    if (!shown) {
        setPressed(false);
        stopRepeat();
        m_hovered = false;
    }
    m_fade->stop();
    // Starting from the current opacity lets a fade turn round halfway without a jump.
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
        // Maps strip x to w - x: in a strip 88 wide, x 0 lands on the right edge at 88 and x 40 at
        // 48.
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }
    QLinearGradient gradient(0, 0, w, 0);
    const QColor page = toQColor(m_pageColor);
    // The far end keeps the page's own colour and loses only its alpha.
    QColor clear = page;
    clear.setAlpha(0);
    gradient.setColorAt(0, page);
    gradient.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    const ScrollIndicatorGeometry g = geometryNow();
    const QRectF tab(0, g.tabTop, g.tabWidth, g.tabHeight);
    // The radius may not exceed half the height, or the two arcs would overlap, nor the width, or
    // they would begin beyond the screen edge. A tab 40 wide and 72 high gets 36, one 30 wide gets
    // 30.
    const double radius = std::min({36.0, tab.height() / 2, tab.width()});
    QPainterPath path;
    // Only the two inner corners are rounded; the side at the screen edge stays straight. The
    // negative sweeps run the arcs clockwise, in line with the rest of the outline.
    path.moveTo(tab.topLeft());
    path.lineTo(tab.right() - radius, tab.top());
    path.arcTo(QRectF(tab.right() - 2 * radius, tab.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(tab.right(), tab.bottom() - radius);
    path.arcTo(QRectF(tab.right() - 2 * radius, tab.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(tab.bottomLeft());
    path.closeSubpath();
    QColor fill;
    // High contrast is tested first and so overrides the editor look. In all three cases hovering
    // makes the fill more opaque.
    if (m_highContrast) {
        fill = Qt::white;
        fill.setAlphaF(m_hovered ? 0.9 : 0.7);
    } else if (m_editorLook) {
        fill = toQColor(kEditScrollPillColor);
        fill.setAlpha(m_hovered ? 255 : 204);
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
    // Points are scaled first and then moved, the reverse of the call order. At size 48 the tip
    // (8, 12) becomes (16, 24), then shifts by the centre minus 24.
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
    // A quick release starts from the width reached so far, not from the full pressed width.
    m_widthAnimation->setStartValue(m_tabWidth);
    m_widthAnimation->setEndValue(baseGeometry(height(), pressed).tabWidth);
    m_widthAnimation->start();
}

void ScrollIndicator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_shown)
        return;
    setPressed(true);
    // The step runs foreign code that may delete this widget, so the pointer is checked before any
    // member is touched again. The result of this first step is not looked at; a later repeat that
    // fails ends the series.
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
    // A widget hidden during a press may get no release event, so the press ends here.
    setPressed(false);
    stopRepeat();
}

void ScrollIndicator::startRepeat()
{
    m_repeat->stop();
    // This interval doubles as the mark that the wait is still on; tick() compares against it.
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
    // Delay and period must differ: if they were equal, every call would look like the end of the
    // wait and no repeat would step. With 350 and 300 ms, a held arrow steps at 0, 650 and 950 ms.
    m_repeat->setInterval(std::chrono::milliseconds(kScrollRepeatPeriodMs));
    if (waitEnded) {
        m_repeat->start();
        return;
    }
    if (!m_pressed || !m_shown || !isVisible())
        return;
    QPointer<ScrollIndicator> self(this);
    const bool moved = m_step ? m_step() : false;
    // The timer is started again only after a step that moved, so reaching the end, or having no
    // step function, stops the repeat.
    if (self && moved)
        m_repeat->start();
}

} // namespace kivoru
