#include "presentation/widgets/gesture_slider.h"

#include "presentation/theme/app_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace kivoru {

GestureSlider::GestureSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setTracking(true);
    setCursor(Qt::PointingHandCursor);
    restyle();
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (inGesture())
            emit gestureMoved(value);
    });
}

void GestureSlider::changeEvent(QEvent *event)
{
    QSlider::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

// The track in the border colour, filled in the primary colour from its start to the round
// thumb.
void GestureSlider::restyle()
{
    const AppPalette &palette = colors(this);
    const QString filled = cssColor(palette.primary);
    const QString empty = cssColor(palette.border);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QString sheet =
        QStringLiteral("QSlider { min-height: 32px; }"
                       "QSlider::groove:horizontal { height: 6px; border-radius: 3px; background: %1; }"
                       "QSlider::sub-page:horizontal { border-radius: 3px; background: %2; }"
                       "QSlider::add-page:horizontal { border-radius: 3px; background: %3; }"
                       "QSlider::handle:horizontal { width: 20px; height: 20px; margin: -7px 0; border-radius: 10px;"
                       " background: %4; }")
            .arg(empty, rightToLeft ? empty : filled, rightToLeft ? filled : empty, cssColor(palette.primaryDark));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

bool GestureSlider::setValueOutsideGesture(int value)
{
    if (inGesture())
        return false;
    setValue(value);
    return true;
}

QRect GestureSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int GestureSlider::valueAtPointer(QPointF position) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int first = groove.x();
    const int last = groove.right() - handle.width() + 1;
    const int pixel = int(position.x()) - handle.width() / 2 - first;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel, last - first, option.upsideDown);
}

void GestureSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pointerGesture) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_pointerGesture = true;
    // A press beside the thumb brings the thumb under the pointer, so that the drag goes on
    // from there.
    if (!handleRect().contains(event->position().toPoint()))
        setSliderPosition(valueAtPointer(event->position()));
    QSlider::mousePressEvent(event);
    event->accept();
}

void GestureSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_pointerGesture) {
        m_pointerGesture = false;
        endGesture();
    }
}

void GestureSlider::keyPressEvent(QKeyEvent *event)
{
    // The slider ignores the keys it does not act on; the others stay accepted.
    event->accept();
    QSlider::keyPressEvent(event);
    // Only the keys the slider acts on (arrows, page keys, Home, End) start or continue a
    // gesture; an auto-repeated press of a held key continues it.
    if (event->isAccepted() && !m_pointerGesture)
        m_heldKeys.insert(event->key());
}

void GestureSlider::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat() || m_heldKeys.erase(event->key()) == 0) {
        QSlider::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (m_heldKeys.empty())
        endGesture();
}

void GestureSlider::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void GestureSlider::focusOutEvent(QFocusEvent *event)
{
    QSlider::focusOutEvent(event);
    // A key released elsewhere never comes back here.
    if (!m_heldKeys.empty()) {
        m_heldKeys.clear();
        endGesture();
    }
}

void GestureSlider::hideEvent(QHideEvent *event)
{
    QSlider::hideEvent(event);
    if (inGesture()) {
        m_pointerGesture = false;
        m_heldKeys.clear();
        setSliderDown(false);
        endGesture();
    }
}

void GestureSlider::endGesture()
{
    emit gestureEnded(value());
}

} // namespace kivoru
