/*
 * Pins down how a slider position from 0 to 1 turns into a value on a logarithmic scale and back,
 * first as plain functions, then through the widget. The function tests use fixed ranges and no
 * window. The gesture tests share one shown slider that starts at 1.0, drive its inner track with
 * mouse events and compare the signals and the thumb. The widget reports a drag, but keeps the
 * value last given by its owner.
 */
#include "presentation/widgets/log_scale_slider.h"

#include "presentation/widgets/gesture_slider.h"
#include "slider_gestures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

TEST(LogScaleMapping, PositionsAndValuesMeetOnTheBoardScaleRange)
{
    struct Case {
        double position;
        double value;
    };
    // Position to value: 0.3 * (5 / 0.3)^position, to one decimal.
    const Case cases[] = {{0, 0.3}, {0.25, 0.6}, {0.5, 1.2}, {0.75, 2.5}, {1, 5.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // At 0.25 the formula gives about 0.606, which the rounding to one decimal turns into 0.6,
        // so an exact comparison is possible.
        EXPECT_DOUBLE_EQ(logScaleValue(c.position, 0.3, 5.0), c.value);
        // And back: each of these values sits where its position gives it again.
        EXPECT_DOUBLE_EQ(logScaleValue(logScalePosition(c.value, 0.3, 5.0), 0.3, 5.0), c.value);
    }
    // The value's own position: ln(v / 0.3) / ln(5 / 0.3).
    EXPECT_NEAR(logScalePosition(0.6, 0.3, 5.0), 0.2464, 1e-4);
    EXPECT_NEAR(logScalePosition(1.2, 0.3, 5.0), 0.4927, 1e-4);
    EXPECT_NEAR(logScalePosition(2.5, 0.3, 5.0), 0.7536, 1e-4);
    EXPECT_NEAR(logScalePosition(1.0, 0.3, 5.0), 0.428, 1e-3);
    // A range with 1.0 in its logarithmic middle: 0.5 * (2.0 / 0.5)^0.5 = 1.0.
    EXPECT_DOUBLE_EQ(logScaleValue(0.5, 0.5, 2.0), 1.0);
}

TEST(LogScaleMapping, ValuesOutOfRangeSitAtTheEnds)
{
    struct Case {
        double value;
        double position;
    };
    // Zero and negative values have no logarithm, so -3 also proves that the result is held at 0
    // rather than being undefined.
    const Case cases[] = {{0.1, 0}, {-3, 0}, {0.3, 0}, {5.0, 1}, {7.5, 1}, {1e9, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(logScalePosition(c.value, 0.3, 5.0), c.position);
    }
    EXPECT_DOUBLE_EQ(logScaleValue(-0.5, 0.3, 5.0), 0.3);
    EXPECT_DOUBLE_EQ(logScaleValue(1.5, 0.3, 5.0), 5.0);
}

TEST(LogScaleMapping, EveryTrackStepGivesAValueWithinTheBoundsWithOneDecimal)
{
    // The bounds of the last range have two decimals, so rounding alone could leave it: 0.35 must
    // not become 0.3.
    const std::pair<double, double> ranges[] = {{0.3, 5.0}, {0.5, 2.0}, {0.35, 4.95}};
    for (const auto &[min, max] : ranges) {
        double previous = 0;
        for (int step = 0; step <= LogScaleSlider::kTrackSteps; ++step) {
            const double value = logScaleValue(double(step) / LogScaleSlider::kTrackSteps, min, max);
            ASSERT_GE(value, min) << step;
            ASSERT_LE(value, max) << step;
            // Neighbouring steps may round to the same tenth, so equal values are allowed.
            ASSERT_GE(value, previous) << "the values grow along the track";
            previous = value;
            // The range from 0.35 to 4.95 is left out, because a value held at one of its bounds
            // has two decimals.
            if (min == 0.3 || min == 0.5) {
                ASSERT_NEAR(value * 10, std::round(value * 10), 1e-9) << value;
            }
        }
    }
}

class LogScaleSliderGestures : public ::testing::Test {
protected:
    LogScaleSliderGestures()
    {
        slider.resize(400, 40);
        slider.show();
    }

    LogScaleSlider slider{1.0, 0.3, 5.0};
};

TEST_F(LogScaleSliderGestures, AValueOutOfRangePutsTheThumbAtTheEndOfTheTrack)
{
    slider.setValue(7.5);
    EXPECT_EQ(slider.track()->value(), slider.track()->maximum());
    EXPECT_DOUBLE_EQ(slider.value(), 7.5) << "the given value is kept as it is";
    slider.setValue(0.1);
    EXPECT_EQ(slider.track()->value(), slider.track()->minimum());
}

TEST_F(LogScaleSliderGestures, ReportsEveryMoveAndTheEndOnceThenShowsItsValueAgain)
{
    QSignalSpy changed(&slider, &LogScaleSlider::changed);
    QSignalSpy ended(&slider, &LogScaleSlider::changeEnded);
    GestureSlider *track = slider.track();
    const QPoint start = track->handleRect().center();
    // Position 0.98 stands for about 4.7, hence the check for more than 4.0 below.
    test::drag(track, start, {start + QPoint(40, 0), start + QPoint(80, 0), test::trackPoint(track, 0.98)});
    EXPECT_GE(changed.count(), 3);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_DOUBLE_EQ(ended[0][0].toDouble(), changed.last()[0].toDouble());
    EXPECT_GT(ended[0][0].toDouble(), 4.0);
    // Nobody gave it the new value: the thumb stands at 1.0 again.
    EXPECT_NEAR(slider.thumbValue(), 1.0, 0.05);
}

TEST_F(LogScaleSliderGestures, AValueGivenDuringADragDoesNotMoveTheThumb)
{
    GestureSlider *track = slider.track();
    test::press(track, test::trackPoint(track, 0.8));
    // Read after the press, which may itself have moved the thumb.
    const int held = track->value();
    slider.setValue(0.3);
    EXPECT_EQ(track->value(), held);
    test::release(track, test::trackPoint(track, 0.8));
    // 0.3 is the lower bound, so its place is track value 0.
    EXPECT_EQ(track->value(), 0) << "after the gesture the thumb shows the value last given";
}

} // namespace
} // namespace kivoru
