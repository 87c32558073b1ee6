#pragma once

#include <QWidget>

namespace kivoru {

class GestureSlider;

// The logarithmic scale between `min` > 0 and `max` > min.
// The position (0 to 1) of `value`, clamped to min..max first.
double logScalePosition(double value, double min, double max);
// The value at `position` (clamped to 0..1), rounded to one decimal (halves away from zero)
// and kept within min..max.
double logScaleValue(double position, double min, double max);

// A continuous slider whose position is logarithmic in its value. It shows the value it is
// given (a value out of range puts the thumb at that end of the track) and keeps none of its
// own: while a gesture moves the thumb it reports each new value with changed(), and at the
// gesture's end the final one with changeEnded(); then the thumb returns to the value it was
// last given. A new value given during a gesture is kept for that moment and does not move
// the thumb.
class LogScaleSlider : public QWidget {
    Q_OBJECT
public:
    // Steps of the track between its ends.
    static constexpr int kTrackSteps = 1000;

    LogScaleSlider(double value, double min, double max, QWidget *parent = nullptr);

    void setValue(double value);
    void setBounds(double min, double max);
    double value() const { return m_value; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    // The value at the thumb's position.
    double thumbValue() const;
    GestureSlider *track() const { return m_track; }

    QSize sizeHint() const override;

signals:
    void changed(double value);
    void changeEnded(double value);

private:
    void showValue();
    double valueAtStep(int step) const;

    double m_value;
    double m_min;
    double m_max;
    GestureSlider *m_track;
};

} // namespace kivoru
