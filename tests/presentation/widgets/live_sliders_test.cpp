/*
 * Drives the whole-number and the logarithmic live slider with simulated mouse, key and wheel
 * input. During a gesture the slider shows a drag value of its own, at the end it emits changed
 * once, and then it returns to the stored value. The tests play the owner: only setValue stores
 * anything, so a reported value does not stay on the track by itself. Positions are read from the
 * inner GestureSlider, which counts steps from 0, and not in the slider's own units.
 */
#include "presentation/widgets/live_sliders.h"

#include "presentation/widgets/gesture_slider.h"
#include "presentation/widgets/log_scale_slider.h"
#include "slider_gestures.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace kivoru {
namespace {

using test::trackPoint;

// The columns slider of a board: 1 to 16 in 15 steps, at 6.
class LiveIntSliderTest : public ::testing::Test {
protected:
    LiveIntSliderTest()
    {
        window.resize(460, 120);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(30, 60, 30, 10);
        // The arguments are value, minimum, maximum and steps. One step is (16 - 1) / 15 = 1, so
        // value v sits at track position v - 1 and the initial 6 at position 5.
        slider = new LiveIntSlider(6, 1, 16, 15);
        layout->addWidget(slider);
        window.show();
        track = slider->track();
        // The key gestures are aimed at the track, so it is given the focus once the window is
        // shown.
        track->setFocus();
    }

    QWidget window;
    LiveIntSlider *slider;
    GestureSlider *track;
};

TEST_F(LiveIntSliderTest, EachGestureReportsOnceAtItsEnd)
{
    struct Case {
        const char *name;
        std::function<void(GestureSlider *)> gesture;
        int reported;
    };
    // Every gesture starts from 6, so one key step gives 7 and three give 9. Points at 0.999 and
    // 0.001 of the track land on its last and first step, 16 and 1. A drag with an empty list of
    // moves is a tap.
    const Case cases[] = {
        {"a drag through several steps",
         [](GestureSlider *t) {
             const QPoint thumb = t->handleRect().center();
             test::drag(t, thumb, {thumb + QPoint(30, 0), thumb + QPoint(60, 0), trackPoint(t, 0.999)});
         },
         16},
        {"a tap on the track", [](GestureSlider *t) { test::drag(t, trackPoint(t, 0.001), {}); }, 1},
        {"a key step", [](GestureSlider *t) { test::holdKey(t, Qt::Key_Right, 1); }, 7},
        {"a key held for three steps", [](GestureSlider *t) { test::holdKey(t, Qt::Key_Right, 3); }, 9},
        {"End", [](GestureSlider *t) { test::holdKey(t, Qt::Key_End, 1); }, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended with a report but stored nothing. Setting 6 before the spy
        // exists gives each case the same start and keeps this call out of the count.
        slider->setValue(6);
        QSignalSpy changed(slider, &LiveIntSlider::changed);
        c.gesture(track);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toInt(), c.reported);
        EXPECT_FALSE(slider->dragValue()) << "the drag value is forgotten";
    }
}

TEST_F(LiveIntSliderTest, TheWheelMovesNothingAndGoesOnToTheViewAround)
{
    QSignalSpy changed(slider, &LiveIntSlider::changed);
    // False means the track did not accept the wheel event, which is what lets it travel on to the
    // surrounding view.
    EXPECT_FALSE(test::turnWheel(track, 1));
    EXPECT_FALSE(test::turnWheel(track, -3));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(track->value(), 5);
}

TEST_F(LiveIntSliderTest, DuringADragItShowsTheDragValueAndAfterwardsTheValueItWasGiven)
{
    QSignalSpy changed(slider, &LiveIntSlider::changed);
    const QPoint thumb = track->handleRect().center();
    test::press(track, thumb);
    test::moveTo(track, trackPoint(track, 0.999));
    EXPECT_EQ(changed.count(), 0) << "nothing is reported during the drag";
    EXPECT_EQ(slider->dragValue(), 16.0);
    ASSERT_TRUE(slider->valueLabel());
    EXPECT_TRUE(slider->valueLabel()->isVisible());
    EXPECT_EQ(slider->valueLabel()->text(), QStringLiteral("16"));
    // The owner stores something else meanwhile: the thumb stays under the pointer.
    slider->setValue(3);
    // Position 15 is value 16, the one being dragged. The 3 just stored stays out of sight until
    // the release, when it shows as position 2.
    EXPECT_EQ(track->value(), 15);
    test::release(track, trackPoint(track, 0.999));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 16);
    EXPECT_FALSE(slider->valueLabel()->isVisible());
    // Until the owner stores 16, the slider shows the value it holds.
    EXPECT_EQ(track->value(), 2);
    slider->setValue(16);
    EXPECT_EQ(track->value(), 15);
}

TEST_F(LiveIntSliderTest, ValuesAreClampedAndReportedAsWholeNumbers)
{
    slider->setValue(40);
    // 40 is held at the maximum 16, position 15, and -2 below at the minimum 1, position 0.
    EXPECT_EQ(track->value(), 15);
    slider->setValue(-2);
    EXPECT_EQ(track->value(), 0);
    // A range whose steps fall between whole numbers: 2 to 7 in 2 steps (2, 4.5, 7).
    slider->setRange(2, 7, 2);
    // Starts at the bottom of the new range, so that one step of 2.5 ends on 4.5, halfway between
    // two whole numbers.
    slider->setValue(2);
    QSignalSpy changed(slider, &LiveIntSlider::changed);
    test::holdKey(track, Qt::Key_Right, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 5) << "4.5 rounds away from zero";
}

class LiveLogScaleSliderTest : public ::testing::Test {
protected:
    LiveLogScaleSliderTest()
    {
        slider.resize(400, 40);
        slider.show();
        track = slider.slider()->track();
    }

    // Value, minimum and maximum. It is declared before track, so it already exists when the
    // constructor takes the inner track from it.
    LiveLogScaleSlider slider{1.0, 0.3, 5.0};
    GestureSlider *track;
};

TEST_F(LiveLogScaleSliderTest, ReportsOneValuePerGestureAndNoneForTheWheel)
{
    QSignalSpy changed(&slider, &LiveLogScaleSlider::changed);
    const QPoint thumb = track->handleRect().center();
    test::drag(track, thumb, {thumb + QPoint(20, 0), thumb + QPoint(60, 0), trackPoint(track, 0.999)});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed[0][0].toDouble(), 5.0);

    // Nobody stored the 5.0 from the drag, so this tap starts from 1.0 again. A press one
    // hundredth along the track is expected to land on its first position, which gives exactly the
    // minimum.
    test::drag(track, trackPoint(track, 0.01), {});
    ASSERT_EQ(changed.count(), 2) << "a tap on the track is a gesture of its own";
    EXPECT_DOUBLE_EQ(changed[1][0].toDouble(), 0.3);

    // The stored value is still 1.0, not the 0.3 just reported, so the Left key has room to move
    // and a report is due.
    test::holdKey(track, Qt::Key_Left, 4);
    EXPECT_EQ(changed.count(), 3) << "a held key is one gesture";

    EXPECT_FALSE(test::turnWheel(track, 2));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(slider.dragValue());
}

TEST_F(LiveLogScaleSliderTest, ShowsTheDragValueWhileDraggedAndTheStoredValueAfterwards)
{
    QSignalSpy changed(&slider, &LiveLogScaleSlider::changed);
    // Pressing away from the thumb starts the drag at once, so a drag value exists before any
    // movement.
    test::press(track, trackPoint(track, 0.75));
    ASSERT_TRUE(slider.dragValue());
    const double dragged = *slider.dragValue();
    // The expected value is worked out from the track position, not from 0.75, because the press
    // is rounded to a whole step. On a logarithmic scale from 0.3 to 5.0 three quarters is about
    // 2.47, above both the 2.0 checked next and the stored 1.0.
    EXPECT_DOUBLE_EQ(dragged, logScaleValue(double(track->value()) / LogScaleSlider::kTrackSteps, 0.3, 5.0));
    EXPECT_GT(dragged, 2.0) << "the thumb jumped to the tap";
    slider.setValue(0.3);
    EXPECT_DOUBLE_EQ(slider.shownValue(), dragged) << "a new value during the drag does not move the thumb";
    test::release(track, trackPoint(track, 0.75));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed[0][0].toDouble(), dragged);
    EXPECT_DOUBLE_EQ(slider.shownValue(), 0.3);
    // The 0.3 stored during the drag is the minimum, so it appears at the first position after the
    // release.
    EXPECT_EQ(track->value(), 0);

    // A stored value beyond the bounds shows at the end of the track.
    slider.setValue(7.5);
    EXPECT_DOUBLE_EQ(slider.shownValue(), 5.0);
    EXPECT_EQ(track->value(), track->maximum());
}

} // namespace
} // namespace kivoru
