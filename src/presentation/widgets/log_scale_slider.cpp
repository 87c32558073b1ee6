/*
 * Maps a value to a slider position on a logarithmic scale and back, so that equal thumb travel
 * multiplies the value by an equal factor. Inward, m_value goes through logScalePosition() to a
 * whole track step; outward, a gesture's step goes through logScaleValue() into the signals.
 * Gestures do not write m_value, so the owner must pass a new value back with setValue() for it to
 * stay.
 */
#include "presentation/widgets/log_scale_slider.h"

#include "presentation/widgets/gesture_slider.h"

#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace kivoru {

double logScalePosition(double value, double min, double max)
{
    const double low = std::log(min);
    const double high = std::log(max);
    // Clamping first keeps the logarithm off zero and negative values, given `min` above 0. With 1
    // to 100, the value 10 gives 2.303 / 4.605 = 0.5.
    return (std::log(std::clamp(value, min, max)) - low) / (high - low);
}

double logScaleValue(double position, double min, double max)
{
    const double low = std::log(min);
    const double high = std::log(max);
    const double exact = std::exp(low + std::clamp(position, 0.0, 1.0) * (high - low));
    // std::round takes halves away from zero.
    return std::clamp(std::round(exact * 10) / 10, min, max);
}

LogScaleSlider::LogScaleSlider(double value, double min, double max, QWidget *parent)
    : QWidget(parent), m_value(value), m_min(min), m_max(max), m_track(new GestureSlider(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_track);
    setFocusProxy(m_track);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_track->setRange(0, kTrackSteps);
    m_track->setSingleStep(kTrackSteps / 50);
    m_track->setPageStep(kTrackSteps / 10);
    showValue();
    connect(m_track, &GestureSlider::gestureMoved, this, [this](int step) { emit changed(valueAtStep(step)); });
    connect(m_track, &GestureSlider::gestureEnded, this, [this](int step) {
        // Emitted before showValue(), so a directly connected owner that calls setValue() here has
        // its new value shown; otherwise the thumb goes back to m_value.
        emit changeEnded(valueAtStep(step));
        showValue();
    });
}

void LogScaleSlider::setValue(double value)
{
    m_value = value;
    showValue();
}

void LogScaleSlider::setBounds(double min, double max)
{
    m_min = min;
    m_max = max;
    showValue();
}

double LogScaleSlider::thumbValue() const
{
    return valueAtStep(m_track->value());
}

QSize LogScaleSlider::sizeHint() const
{
    return {240, m_track->sizeHint().height()};
}

void LogScaleSlider::showValue()
{
    m_track->setValueOutsideGesture(int(std::lround(logScalePosition(m_value, m_min, m_max) * kTrackSteps)));
}

double LogScaleSlider::valueAtStep(int step) const
{
    return logScaleValue(double(step) / kTrackSteps, m_min, m_max);
}

} // namespace kivoru
