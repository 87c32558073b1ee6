#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace kivoru {

class GestureSlider;
class LogScaleSlider;

// A slider of whole numbers that moves freely while dragged and reports once per gesture.
// Its track has `divisions` steps from `min` to `max`; it shows the drag value while a gesture
// runs, else the value it was given, clamped to min..max. While dragged it shows the number
// under the thumb (rounded to a whole number) above it. At a gesture's end it forgets the drag
// value and reports the final value rounded to the nearest whole number.
class LiveIntSlider : public QWidget {
    Q_OBJECT
public:
    LiveIntSlider(double value, double min, double max, int divisions, QWidget *parent = nullptr);
    ~LiveIntSlider() override;

    void setValue(double value);
    void setRange(double min, double max, int divisions);
    double value() const { return m_value; }
    std::optional<double> dragValue() const { return m_drag; }
    // The drag value when there is one, else the value; clamped to min..max.
    double shownValue() const;
    GestureSlider *track() const { return m_track; }
    // The number above the thumb while dragged (hidden otherwise).
    QLabel *valueLabel() const { return m_label; }

    QSize sizeHint() const override;

signals:
    void changed(int value);

private:
    double valueAtStep(int step) const;
    int stepOf(double value) const;
    void showValue();
    void placeLabel();

    double m_value;
    double m_min;
    double m_max;
    int m_divisions;
    std::optional<double> m_drag;
    GestureSlider *m_track;
    QPointer<QLabel> m_label;
};

// A logarithmic slider that moves freely while dragged and reports once per gesture: it shows
// the drag value while a gesture runs, else the value it was given, clamped to min..max; at a
// gesture's end it forgets the drag value and reports the final value (one decimal).
class LiveLogScaleSlider : public QWidget {
    Q_OBJECT
public:
    LiveLogScaleSlider(double value, double min, double max, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    std::optional<double> dragValue() const { return m_drag; }
    double shownValue() const;
    LogScaleSlider *slider() const { return m_slider; }

    QSize sizeHint() const override;

signals:
    void changed(double value);

private:
    double m_value;
    double m_min;
    double m_max;
    std::optional<double> m_drag;
    LogScaleSlider *m_slider;
};

} // namespace kivoru
