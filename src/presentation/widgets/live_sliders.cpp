/*
 * Wraps two sliders so that a drag moves freely and the owner hears of it once, at the end. During
 * a gesture the drag value overrides the value the owner set. At the end it is dropped before the
 * signal goes out, and afterwards the slider is set from the stored value again. An owner that
 * wants to keep the result must therefore call setValue() with it.
 */
#include "presentation/widgets/live_sliders.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/gesture_slider.h"
#include "presentation/widgets/log_scale_slider.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr int kLiveSliderWidth = 240;
// The gap between the number shown while dragging and the thumb below it.
constexpr int kDragLabelGap = 4;

} // namespace

LiveIntSlider::LiveIntSlider(double value, double min, double max, int divisions, QWidget *parent)
    : QWidget(parent), m_value(value), m_min(min), m_max(max), m_divisions(std::max(1, divisions)),
      m_track(new GestureSlider(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_track);
    setFocusProxy(m_track);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_track->setPageStep(1);
    m_track->setSingleStep(1);
    setRange(min, max, divisions);
    // Shows the number on the press itself, before any movement.
    connect(m_track, &QAbstractSlider::sliderPressed, this, &LiveIntSlider::placeLabel);
    connect(m_track, &GestureSlider::gestureMoved, this, [this](int step) {
        m_drag = valueAtStep(step);
        placeLabel();
    });
    connect(m_track, &GestureSlider::gestureEnded, this, [this](int step) {
        // Cleared first, so that an owner calling setValue() from the signal sees its own value
        // shown.
        m_drag.reset();
        if (m_label)
            m_label->hide();
        emit changed(int(std::lround(valueAtStep(step))));
        showValue();
    });
}

LiveIntSlider::~LiveIntSlider()
{
    // The label lives in the window, which may outlast the slider.
    delete m_label;
}

void LiveIntSlider::setValue(double value)
{
    // Stored even during a gesture, but shownValue() prefers the drag value until the gesture
    // ends.
    m_value = value;
    showValue();
}

void LiveIntSlider::setRange(double min, double max, int divisions)
{
    m_min = min;
    m_max = max;
    // At least one division, since valueAtStep() divides by this number.
    m_divisions = std::max(1, divisions);
    // A new range can move the track's value; that is no user action, so its signals are held
    // back.
    const QSignalBlocker quiet(m_track);
    m_track->setRange(0, m_divisions);
    showValue();
}

double LiveIntSlider::shownValue() const
{
    // The clamp requires min to be no greater than max.
    return std::clamp(m_drag.value_or(m_value), m_min, m_max);
}

QSize LiveIntSlider::sizeHint() const
{
    return {kLiveSliderWidth, m_track->sizeHint().height()};
}

double LiveIntSlider::valueAtStep(int step) const
{
    // From 10 to 50 in 8 divisions, step 3 is 10 + 40 * 3 / 8 = 25.
    return m_min + (m_max - m_min) * double(step) / m_divisions;
}

int LiveIntSlider::stepOf(double value) const
{
    // An empty range has only one place for the thumb, and the formula below would divide by zero.
    if (m_max <= m_min)
        return 0;
    // Picks the nearest step: in the range 10 to 50 with 8 divisions, 27 gives 3.4 and so step 3,
    // which stands for 25.
    return int(std::lround((std::clamp(value, m_min, m_max) - m_min) / (m_max - m_min) * m_divisions));
}

void LiveIntSlider::showValue()
{
    m_track->setValueOutsideGesture(stepOf(shownValue()));
}

void LiveIntSlider::placeLabel()
{
    QWidget *host = window();
    // A slider that is itself the window has no surrounding widget to hold the label.
    if (host == this)
        return;
    // Made on first use as a child of the window, so that it can stand above the slider without
    // being clipped. The guarded pointer turns null if the window deletes it first.
    if (!m_label) {
        m_label = new QLabel(host);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setAlignment(Qt::AlignCenter);
        const AppPalette &palette = colors(this);
        m_label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 2px 8px;")
                                   .arg(cssColor(palette.primary), cssColor(palette.onPrimary)));
    }
    m_label->setText(QString::number(std::lround(valueAtStep(m_track->value()))));
    m_label->adjustSize();
    const QRect handle = m_track->handleRect();
    // The label is centred over the thumb: with the thumb's top centre at (200, 100), a 30 by 20
    // label goes to (185, 76).
    const QPoint top = m_track->mapTo(host, QPoint(handle.center().x(), handle.top()));
    m_label->move(top.x() - m_label->width() / 2, top.y() - m_label->height() - kDragLabelGap);
    m_label->show();
    m_label->raise();
}

LiveLogScaleSlider::LiveLogScaleSlider(double value, double min, double max, QWidget *parent)
    : QWidget(parent), m_value(value), m_min(min), m_max(max), m_slider(new LogScaleSlider(value, min, max, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    setFocusProxy(m_slider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The slider was constructed with the raw value; this gives it the clamped one.
    m_slider->setValue(shownValue());
    connect(m_slider, &LogScaleSlider::changed, this, [this](double dragged) {
        m_drag = dragged;
        // The dragged value is fed back so that the slider follows the thumb.
        m_slider->setValue(shownValue());
    });
    connect(m_slider, &LogScaleSlider::changeEnded, this, [this](double final) {
        m_drag.reset();
        emit changed(final);
        // Runs after the signal, so it shows whatever value the owner has set in response.
        m_slider->setValue(shownValue());
    });
}

void LiveLogScaleSlider::setValue(double value)
{
    m_value = value;
    // During a drag the new value is only stored, so the thumb is not pulled away; it shows once
    // the gesture ends.
    if (!m_drag)
        m_slider->setValue(shownValue());
}

double LiveLogScaleSlider::shownValue() const
{
    return std::clamp(m_drag.value_or(m_value), m_min, m_max);
}

QSize LiveLogScaleSlider::sizeHint() const
{
    return {kLiveSliderWidth, m_slider->sizeHint().height()};
}

} // namespace kivoru
