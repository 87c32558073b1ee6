/*
 * Shows a content widget through a smaller window that a drag moves over it, with gradient strips
 * on the sides where more content lies. Mouse events over the content arrive through an
 * application-wide filter, those on the bare viewport through its own handlers, and both feed
 * handlePointer(), which tells a tap from a drag. A drag goes through panBy() to setTranslation(),
 * which clamps the offset, moves the content and updates the strips. m_transform holds the exact
 * offset, from which the widget's position and the strips' visibility are derived.
 */
#include "presentation/widgets/magnifier.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kivoru {

// ---------------------------------------------------------------------------------------------
// EdgeFade

EdgeFade::EdgeFade(Edge edge, const QColor &color, QWidget *parent) : QWidget(parent), m_edge(edge), m_color(color)
{
    // The strips lie over the content, so presses must fall through to the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kFadeMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
}

void EdgeFade::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void EdgeFade::setShown(bool visible)
{
    if (!m_settled) {
        m_settled = true;
        m_visible = visible;
        m_opacity = visible ? 1.0 : 0.0;
        update();
        return;
    }
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_animation->stop();
    // Starting from the current opacity keeps a reversal smooth: a strip hidden at 0.4 on its way
    // to 1 fades from 0.4 down to 0 without a jump.
    m_animation->setStartValue(m_opacity);
    m_animation->setEndValue(visible ? 1.0 : 0.0);
    m_animation->start();
}

void EdgeFade::placeIn(const QSize &parentSize)
{
    switch (m_edge) {
    case Edge::up:
        setGeometry(0, 0, parentSize.width(), kExtent);
        break;
    case Edge::down:
        setGeometry(0, parentSize.height() - kExtent, parentSize.width(), kExtent);
        break;
    case Edge::left:
        setGeometry(0, 0, kExtent, parentSize.height());
        break;
    case Edge::right:
        setGeometry(parentSize.width() - kExtent, 0, kExtent, parentSize.height());
        break;
    }
}

void EdgeFade::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    const QRectF r = rect();
    QPointF from;
    QPointF to;
    switch (m_edge) {
    case Edge::up:
        from = r.topLeft();
        to = r.bottomLeft();
        break;
    case Edge::down:
        from = r.bottomLeft();
        to = r.topLeft();
        break;
    case Edge::left:
        from = r.topLeft();
        to = r.topRight();
        break;
    case Edge::right:
        from = r.topRight();
        to = r.topLeft();
        break;
    }
    QLinearGradient gradient(from, to);
    QColor clear = m_color;
    // The same colour at zero alpha, so only the opacity changes along the strip, not the hue.
    clear.setAlpha(0);
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(1, clear);
    p.fillRect(r, gradient);
}

// ---------------------------------------------------------------------------------------------
// MagnifiedViewport

MagnifiedViewport::MagnifiedViewport(QWidget *content, const QSize &contentSize, const QColor &fadeColor,
                                     QWidget *parent)
    : QWidget(parent), m_content(content), m_contentSize(contentSize)
{
    if (m_content) {
        m_content->setParent(this);
        m_content->setFixedSize(contentSize);
        m_content->move(0, 0);
        m_content->show();
    }
    // In the order of the Edge enumerators, because fade() uses the enumerator's number as the
    // index into m_fades.
    const EdgeFade::Edge edges[4] = {EdgeFade::Edge::up, EdgeFade::Edge::right, EdgeFade::Edge::down,
                                     EdgeFade::Edge::left};
    for (int i = 0; i < 4; ++i) {
        m_fades[i] = new EdgeFade(edges[i], fadeColor, this);
        m_fades[i]->raise();
    }
    // Installed on the application because a press goes to the innermost widget; this way
    // descendants added to the content later are covered too.
    qApp->installEventFilter(this);
}

MagnifiedViewport::~MagnifiedViewport()
{
    qApp->removeEventFilter(this);
}

EdgeFade *MagnifiedViewport::fade(EdgeFade::Edge edge) const
{
    return m_fades[static_cast<int>(edge)];
}

void MagnifiedViewport::setContentSize(const QSize &size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    if (m_content)
        m_content->setFixedSize(size);
    // Forgetting the placement sends the content back to its opening side; without a viewport size
    // yet, this waits for resizeEvent().
    m_positioned = false;
    placeIfNeeded();
}

void MagnifiedViewport::setFadeColor(const QColor &color)
{
    for (EdgeFade *fade : m_fades)
        fade->setColor(color);
}

QPointF MagnifiedViewport::contentOrigin() const
{
    // The inverse of the translation: content moved by -120 has its point 120 at the viewport's
    // left edge.
    return m_transform.inverted().map(QPointF(0, 0));
}

void MagnifiedViewport::panBy(const QPointF &delta)
{
    setTranslation(QPointF(m_transform.dx(), m_transform.dy()) + delta);
}

QPointF MagnifiedViewport::clamped(QPointF t) const
{
    // The lowest offset allowed: content 800 wide in a viewport of 300 may move from -500 to 0.
    // Content narrower than the viewport gives 0 for both limits and stays at the left.
    const double minX = std::min(0, width() - m_contentSize.width());
    const double minY = std::min(0, height() - m_contentSize.height());
    return {std::clamp(t.x(), minX, 0.0), std::clamp(t.y(), minY, 0.0)};
}

void MagnifiedViewport::setTranslation(QPointF translation)
{
    const QPointF t = clamped(translation);
    // A pan against a limit leaves the offset as it was, so transformChanged() is not emitted.
    if (t == QPointF(m_transform.dx(), m_transform.dy())) {
        updateFades();
        return;
    }
    m_transform = QTransform::fromTranslate(t.x(), t.y());
    applyTransform();
    updateFades();
    emit transformChanged();
}

void MagnifiedViewport::applyTransform()
{
    // Only the widget's position is rounded to whole pixels; m_transform keeps the fraction, so
    // small fractional pans add up instead of being lost.
    if (m_content)
        m_content->move(int(std::lround(m_transform.dx())), int(std::lround(m_transform.dy())));
}

void MagnifiedViewport::placeIfNeeded()
{
    if (m_positioned || width() <= 0 || height() <= 0)
        return;
    m_positioned = true;
    // Right to left, content 800 wide in a viewport of 300 opens at -500, showing its right end;
    // narrower content opens at 0.
    const double x = layoutDirection() == Qt::RightToLeft ? -std::max(m_contentSize.width() - width(), 0) : 0;
    // Placed without the notice that a pan gives.
    m_transform = QTransform::fromTranslate(x, 0);
    applyTransform();
    updateFades();
}

void MagnifiedViewport::updateFades()
{
    const QPointF o = contentOrigin();
    const double w = width();
    const double h = height();
    // The one-pixel margin keeps a strip from showing for a fraction of a pixel. With content 800
    // and viewport 300, the right strip shows while the origin is below 499.
    fade(EdgeFade::Edge::left)->setShown(o.x() > 1);
    fade(EdgeFade::Edge::right)->setShown(o.x() + w < m_contentSize.width() - 1);
    fade(EdgeFade::Edge::up)->setShown(o.y() > 1);
    fade(EdgeFade::Edge::down)->setShown(o.y() + h < m_contentSize.height() - 1);
}

void MagnifiedViewport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (EdgeFade *fade : m_fades)
        fade->placeIn(size());
    if (!m_positioned) {
        placeIfNeeded();
    } else {
        // A smaller content overhang after a resize: keep the content covering the viewport.
        const QPointF t = clamped(QPointF(m_transform.dx(), m_transform.dy()));
        m_transform = QTransform::fromTranslate(t.x(), t.y());
        applyTransform();
        updateFades();
    }
}

// Returns true when the event belongs to a pan and must not reach the widget under the pointer.
// The cast below relies on both callers passing mouse events only.
bool MagnifiedViewport::handlePointer(QWidget *target, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press is only recorded and still delivered, since it may turn out to be a tap on a
        // button in the content.
        m_pressed = true;
        m_panning = false;
        m_pressGlobal = m_lastGlobal = mouse->globalPosition();
        m_pressTarget = target;
        return false;
    case QEvent::MouseMove: {
        if (!m_pressed || m_panSuspended)
            return false;
        const QPointF global = mouse->globalPosition();
        if (!m_panning) {
            // The distance is the sum of both axes: with a threshold of 10, a move of (6, 3) is
            // still a tap and (6, 4) starts the pan.
            if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_panning = true;
            m_lastGlobal = m_pressGlobal;
            // The pressed widget's press ends outside it: a cancel, not a tap.
            if (m_pressTarget && m_pressTarget != this) {
                const QPointF outside(-1e5, -1e5);
                QMouseEvent cancel(QEvent::MouseButtonRelease, outside, m_pressTarget->mapToGlobal(outside),
                                   Qt::LeftButton, Qt::NoButton, mouse->modifiers());
                // With m_pressed left true, the filter would hand this release to handlePointer(),
                // which would end the drag that is just starting.
                m_pressed = false; // the synthetic release passes the filter untouched
                QCoreApplication::sendEvent(m_pressTarget, &cancel);
                m_pressed = true;
            }
            emit panStarted();
        }
        // The first step covers the whole way from the press, so the content does not lag behind
        // the pointer by the threshold.
        panBy(global - m_lastGlobal);
        m_lastGlobal = global;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed || mouse->button() != Qt::LeftButton)
            return false;
        const bool wasPanning = m_panning;
        m_pressed = false;
        m_panning = false;
        m_pressTarget = nullptr;
        // After a pan the real release is swallowed, because the pressed widget has already had
        // its cancelling one; after a tap it passes through.
        return wasPanning;
    }
    default:
        return false;
    }
}

bool MagnifiedViewport::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Other widgets' events pass untouched, as does everything once the content has been
    // destroyed, when the QPointer reads null.
    if (!widget || !m_content || (widget != m_content && !m_content->isAncestorOf(widget)))
        return false;
    if (type == QEvent::MouseButtonRelease && !m_pressed)
        return false; // our own synthetic release
    return handlePointer(widget, event);
}

void MagnifiedViewport::mousePressEvent(QMouseEvent *event)
{
    // Reached by a press beside the content, or by one that no widget inside it accepted. The
    // target is then the viewport itself, so no cancel is sent when a drag starts.
    handlePointer(this, event);
}

void MagnifiedViewport::mouseMoveEvent(QMouseEvent *event)
{
    handlePointer(this, event);
}

void MagnifiedViewport::mouseReleaseEvent(QMouseEvent *event)
{
    handlePointer(this, event);
}

} // namespace kivoru
