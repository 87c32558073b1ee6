/*
 * Checks a ten-second countdown that ends in a reveal and a fade, first as functions of elapsed
 * milliseconds and then through the widget that shows it. The view tests call advance with an
 * absolute elapsed time, so they choose the moments they look at. Haptics recorded by the
 * environment and a counter on the finished signal tell what those frames caused. Frames go in
 * rising order, because ticks and the end are events that fire once when passed.
 */
#include "presentation/board/game_effects/reveal_timer_effect.h"

#include "presentation/board/game_effects/picture_effects_test_support.h"
#include "presentation/board/game_effects/round_close_button.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::countOf;
using test::PictureEffectsEnvironment;
using test::tappedTile;
using HapticKind = Haptics::Kind;

TEST(RevealTimerModel, CountsDownFromTenToOne)
{
    // The number is ten less the whole seconds passed: at 4500 ms four have passed, so 6 shows. It
    // changes exactly on the second, hence both 999 and 1000, and from 10000 on it is 0 and
    // hidden.
    struct Case {
        double ms;
        int number;
        bool shows;
    };
    const Case cases[] = {{0, 10, true},   {500, 10, true}, {999, 10, true},   {1000, 9, true},
                          {1001, 9, true}, {4500, 6, true}, {8999, 2, true},   {9000, 1, true},
                          {9500, 1, true}, {9999, 1, true}, {10000, 0, false}, {11000, 0, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(RevealTimer::number(c.ms), c.number) << c.ms;
        EXPECT_EQ(RevealTimer::showsNumber(c.ms), c.shows) << c.ms;
    }
}

TEST(RevealTimerModel, CountdownRevealAndFade)
{
    // The phases follow one another: the countdown fills over 10000 ms, the reveal over the next
    // 1500 and the fade over the last 300. So 10750 gives 750 / 1500 = 0.5 of the reveal, and
    // 11650 gives 1 - 150 / 300 = 0.5 opacity. Outside its phase each value stays at its limit.
    struct Case {
        double ms;
        double countdown;
        double reveal;
        double opacity;
    };
    const Case cases[] = {{0, 0, 0, 1},     {5000, 0.5, 0, 1},  {10000, 1, 0, 1}, {10750, 1, 0.5, 1},
                          {11500, 1, 1, 1}, {11650, 1, 1, 0.5}, {11800, 1, 1, 0}, {12500, 1, 1, 0}};
    for (const Case &c : cases) {
        EXPECT_NEAR(RevealTimer::countdown(c.ms), c.countdown, 1e-9) << c.ms;
        EXPECT_NEAR(RevealTimer::reveal(c.ms), c.reveal, 1e-9) << c.ms;
        EXPECT_NEAR(RevealTimer::opacity(c.ms), c.opacity, 1e-9) << c.ms;
    }
    // The window pulses during the reveal only, up to 1.12.
    EXPECT_EQ(RevealTimer::windowScale(9000), 1);
    EXPECT_GT(RevealTimer::windowScale(10300), 1);
    EXPECT_LE(RevealTimer::windowScale(10300), 1.12 + 1e-9);
    EXPECT_NEAR(RevealTimer::windowScale(11500), 1, 1e-9);
    // The diameter is 0.62 of the shorter side, at most 380: 500 gives 310, while 1000 would give
    // 620 and is cut.
    EXPECT_DOUBLE_EQ(RevealTimer::windowDiameter({1000, 1600}), 380);
    EXPECT_DOUBLE_EQ(RevealTimer::windowDiameter({500, 900}), 310);
}

TEST(RevealTimerModel, TicksEachSecondThenMarksTheRevealOnce)
{
    struct Case {
        int ms;
        std::vector<HapticKind> due;
    };
    // One sequence of frames, in order.
    const Case frames[] = {{0, {}},
                           {16, {}},
                           {999, {}},
                           {1000, {HapticKind::selectionClick}},
                           {1016, {}},
                           {2500, {HapticKind::selectionClick}},
                           {4200, {HapticKind::selectionClick}}, // seconds 3 and 4 in one skipped frame: one click
                           {9990, {HapticKind::selectionClick}},
                           {10000, {HapticKind::mediumImpact}},
                           {10500, {}},
                           {11800, {}}};
    // One object sees all the frames, since it has to remember the last second it reported to tell
    // 1000 from 1016.
    RevealTimerTicks ticks;
    for (const Case &frame : frames)
        EXPECT_EQ(ticks.step(frame.ms), frame.due) << frame.ms;
}

class RevealTimerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<RevealTimerEffectView>(setup.environment(), tappedTile());
        QObject::connect(view.get(), &GameEffectView::finished, [this] { ++finishedCalls; });
        view->resize(1000, 1400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Members are destroyed in reverse order, so the view goes before the counter and the
    // environment it was built with.
    PictureEffectsEnvironment setup;
    int finishedCalls = 0;
    std::unique_ptr<RevealTimerEffectView> view;
};

TEST_F(RevealTimerViewTest, NineClicksOneImpactAndTheEndAtElevenPointEightSeconds)
{
    // Steps of 16 stop at 11792, just short of the end. They hit 10000 exactly (625 * 16), where
    // the impact comes in place of a tenth click.
    for (int ms = 0; ms < 11800; ms += 16)
        view->advance(std::chrono::milliseconds(ms));
    std::vector<HapticKind> expected(9, HapticKind::selectionClick);
    expected.push_back(HapticKind::mediumImpact);
    EXPECT_EQ(setup.haptics(), expected);
    EXPECT_EQ(finishedCalls, 0);
    view->advance(11'800ms);
    EXPECT_EQ(finishedCalls, 1);
    view->advance(12'000ms);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(setup.haptics(), expected);
}

TEST_F(RevealTimerViewTest, TheWindowIsThreeHundredEightyAcrossWithThePillUnderIt)
{
    EXPECT_TRUE(view->capturesInput());
    EXPECT_DOUBLE_EQ(view->windowRect().width(), 380);
    EXPECT_DOUBLE_EQ(view->windowRect().center().x(), 500);
    view->advance(500ms);
    const QRectF pill = view->pillRect();
    ASSERT_FALSE(pill.isEmpty());
    EXPECT_NEAR(pill.top(), view->windowRect().bottom() + 16, 1e-9);
    EXPECT_NEAR(pill.center().x(), 500, 1e-9);
    RoundCloseButton *close = view->closeButton();
    // circleRect is in the button's own coordinates, so the button's position is added before the
    // comparison with the pill.
    const QRect circle = close->circleRect().translated(close->pos());
    EXPECT_NEAR(circle.top(), pill.bottom() + 12, 1);
    view->advance(10'000ms);
    EXPECT_TRUE(view->pillRect().isEmpty());
    // In place of the pill an empty slot of 44.
    const QRect later = close->circleRect().translated(close->pos());
    EXPECT_NEAR(later.top(), view->windowRect().bottom() + 16 + 44 + 12, 1);
}

TEST_F(RevealTimerViewTest, TheCloseButtonEndsTheCountdownAtOnceAndOnlyOnce)
{
    view->advance(3000ms);
    // A tap on the backdrop does nothing.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(finishedCalls, 0);
    RoundCloseButton *close = view->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->circleRect().center());
    EXPECT_EQ(finishedCalls, 1);
    // Neither a second click nor a frame past the natural end at 11800 may finish again.
    QTest::mouseClick(close, Qt::LeftButton, {}, close->circleRect().center());
    view->advance(12'000ms);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(RevealTimerViewTest, AskedForTheTappedTilesPicture)
{
    PictureEffectsEnvironment late;
    late.picturesAtOnce = false;
    const TileEntityPtr tile = tappedTile();
    RevealTimerEffectView timer(late.environment(), tile);
    // The constructor alone asks for the picture: nothing has been shown or advanced yet.
    ASSERT_EQ(late.pictures->requests.size(), 1u);
    EXPECT_EQ(late.pictures->requests.front().tile, tile);
}

} // namespace
} // namespace kivoru
