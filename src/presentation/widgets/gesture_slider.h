#pragma once

#include <QSlider>

#include <set>

class QLabel;

namespace kivoru {

// A horizontal slider that reports whole gestures: a press (on the thumb or anywhere on the
// track, where the thumb jumps to the pointer), its drag and its release are one gesture, and
// so is a run of key steps while a key is held, up to the release of the last held key.
// The mouse wheel never moves it: the wheel goes on to the view that scrolls around it.
class GestureSlider : public QSlider {
    Q_OBJECT
public:
    explicit GestureSlider(QWidget *parent = nullptr);

    bool inGesture() const { return m_pointerGesture || !m_heldKeys.empty(); }
    // Sets the thumb unless a gesture holds it; returns whether it moved it.
    bool setValueOutsideGesture(int value);
    // The thumb's rectangle in the slider.
    QRect handleRect() const;

signals:
    // The thumb moved during a gesture.
    void gestureMoved(int value);
    // A gesture ended with the thumb at `value`; once per gesture, also when it did not move.
    void gestureEnded(int value);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int valueAtPointer(QPointF position) const;
    void restyle();
    void endGesture();

    bool m_pointerGesture = false;
    std::set<int> m_heldKeys;
};

} // namespace kivoru
