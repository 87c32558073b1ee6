#pragma once

// Drives a GestureSlider as a person would: presses, drags and releases of the mouse, key
// presses with their auto-repeats and releases, wheel turns.
#include "presentation/widgets/gesture_slider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace kivoru::test {

inline void sendMouse(GestureSlider *slider, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), slider->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
}

// The point on the track's middle line at `fraction` of its width.
inline QPoint trackPoint(const GestureSlider *slider, double fraction)
{
    return {int(slider->width() * fraction), slider->height() / 2};
}

inline void press(GestureSlider *slider, QPoint at)
{
    sendMouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
inline void moveTo(GestureSlider *slider, QPoint at)
{
    sendMouse(slider, QEvent::MouseMove, at, Qt::LeftButton);
}
inline void release(GestureSlider *slider, QPoint at)
{
    sendMouse(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A press, a drag through `through` and the release at the last point.
inline void drag(GestureSlider *slider, QPoint from, std::initializer_list<QPoint> through)
{
    press(slider, from);
    QPoint last = from;
    for (const QPoint point : through) {
        moveTo(slider, point);
        last = point;
    }
    release(slider, last);
}

inline void sendKey(GestureSlider *slider, QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(slider, &event);
}

// A key held for `presses` steps (the first press, then auto-repeats) and released.
inline void holdKey(GestureSlider *slider, int key, int presses)
{
    for (int i = 0; i < presses; ++i) {
        if (i > 0)
            sendKey(slider, QEvent::KeyRelease, key, true);
        sendKey(slider, QEvent::KeyPress, key, i > 0);
    }
    sendKey(slider, QEvent::KeyRelease, key);
}

// Returns whether the wheel event was accepted by the slider.
inline bool turnWheel(GestureSlider *slider, int notches)
{
    const QPoint at = trackPoint(slider, 0.5);
    QWheelEvent event(QPointF(at), slider->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
    return event.isAccepted();
}

} // namespace kivoru::test
