/*
 * Tests the bubble-popping game at two levels. The BubblePopModel tests call a BubblePopGame
 * directly, so a tap gets its point, its time in milliseconds and the area as plain arguments and
 * the expected centres can be worked out on paper. The BubblePopViewTest tests move the clock of a
 * view with advance() and then tap it, checking haptics and the finished signal. Time has to be
 * advanced before the tap, because the view judges a tap at its own elapsed time. Popping the last
 * bubble ends the game 400 ms later instead of at 7,000 ms.
 */
#include "presentation/board/game_effects/bubble_pop_effect.h"

#include "presentation/board/game_effects/picture_effects_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::countOf;
using test::PictureEffectsEnvironment;

// Tap points and centres in the model tests are worked out for this size and change with it: lane
// 0.5 gives x = 200, and a radius of 40 gives a path of 800 + 80 = 880.
const QSizeF kBubbleArea(400, 800);

// A bubble that rises straight up the middle lane: at 1,000 ms its centre is (200, 620).
BubbleSpec straightBubble(double r = 40, int delay = 0, double lane = 0.5)
{
    BubbleSpec bubble;
    bubble.r = r;
    bubble.delay = delay;
    // At 1,000 ms a quarter of the rise is done, so y = 840 - 880 / 4 = 620 for radius 40 without
    // delay.
    bubble.riseTime = 4000;
    // A bubble changes lane after a rise; four equal lanes keep x the same however late the test
    // looks.
    bubble.lanes = {lane, lane, lane, lane};
    return bubble;
}

TEST(BubblePopModel, DrawsFourteenBubblesWithinTheirRanges)
{
    GeneratorEffectRandom random(5);
    const BubblePopGame game = BubblePopGame::random(random);
    ASSERT_EQ(game.bubbles().size(), 14u);
    // The bounds themselves are allowed. The longest delay of 2,500 ms is what lets the view tests
    // tap every bubble at 3,000 ms.
    for (const BubbleSpec &bubble : game.bubbles()) {
        EXPECT_GE(bubble.r, 36);
        EXPECT_LE(bubble.r, 64);
        EXPECT_GE(bubble.delay, 0);
        EXPECT_LE(bubble.delay, 2500);
        EXPECT_GE(bubble.riseTime, 2800);
        EXPECT_LE(bubble.riseTime, 5199);
        for (const double lane : bubble.lanes) {
            EXPECT_GE(lane, 0.08);
            EXPECT_LE(lane, 0.92);
        }
        EXPECT_FALSE(bubble.popped);
    }
}

TEST(BubblePopModel, RisesEvenlyAndStartsAgainInItsNextLane)
{
    BubbleSpec bubble = straightBubble(40, 500);
    bubble.lanes = {0.1, 0.3, 0.6, 0.9};
    // Before its delay has passed a bubble has no centre at all. At exactly 500 ms it has one,
    // with its top edge on the bottom border: 840 - 40 = 800.
    EXPECT_FALSE(bubble.centerAt(499, kBubbleArea));
    struct Case {
        int ms;
        double x;
        double y;
    };
    // y = H + r - share * (H + 2r), H + 2r = 880.
    const Case cases[] = {{500, 40, 840},   {1500, 40, 620},  {4499, 40, 840 - 880 * 3999.0 / 4000},
                          {4500, 120, 840}, {8500, 240, 840}, {12500, 360, 840},
                          {16500, 40, 840}, {18500, 40, 400}};
    // Rises of 4,000 ms are counted from the delay of 500. At 4,499 ms the bubble is 3,999 / 4,000
    // through its first lane, 1 ms later it is back at y = 840 in the second. After four rises, at
    // 16,500 ms, the lanes start over at x = 40.
    for (const Case &c : cases) {
        const std::optional<QPointF> center = bubble.centerAt(c.ms, kBubbleArea);
        ASSERT_TRUE(center) << c.ms;
        EXPECT_NEAR(center->x(), c.x, 1e-9) << c.ms;
        EXPECT_NEAR(center->y(), c.y, 1e-9) << c.ms;
    }
}

TEST(BubblePopModel, ATapPopsABubbleWithinItsRadiusAndTwelvePixels)
{
    struct Case {
        QPointF offset;
        bool pops;
    };
    // The reach is 40 + 12 = 52 and its edge still counts. On the diagonal (-36, 36) is about 50.9
    // away and pops, (-37, 37) about 52.3 and does not, so the zone is round, not square.
    const Case cases[] = {{{0, 0}, true},   {{40, 0}, true},    {{52, 0}, true},   {{53, 0}, false},
                          {{0, -52}, true}, {{0, 52.5}, false}, {{-36, 36}, true}, {{-37, 37}, false}};
    for (const Case &c : cases) {
        // A new game for each offset, since a popped bubble can't be hit again.
        BubblePopGame game({straightBubble()});
        const int popped = game.tap(QPointF(200, 620) + c.offset, 1000, kBubbleArea);
        // tap() returns the index of the popped bubble or -1 for a miss, so 0 is a hit.
        EXPECT_EQ(popped >= 0, c.pops) << c.offset.x() << ',' << c.offset.y();
        EXPECT_EQ(game.bubbles()[0].popped, c.pops);
        EXPECT_EQ(game.pops().size(), c.pops ? 1u : 0u);
    }
}

TEST(BubblePopModel, OverlappingBubblesLoseOnlyTheNearerOne)
{
    BubblePopGame game({straightBubble(40, 0, 0.45), straightBubble(40, 0, 0.55)}); // centres x 180 and 220
    // The distances are 25 and 15, both within 52; the nearer bubble wins although it is later in
    // the list.
    EXPECT_EQ(game.tap(QPointF(205, 620), 1000, kBubbleArea), 1);
    EXPECT_FALSE(game.bubbles()[0].popped);
    EXPECT_TRUE(game.bubbles()[1].popped);
    // The next tap at the same place reaches the other one.
    EXPECT_EQ(game.tap(QPointF(205, 620), 1000, kBubbleArea), 0);
}

TEST(BubblePopModel, OnEqualDistancesTheEarlierBubbleWins)
{
    BubblePopGame game({straightBubble(40, 0, 0.45), straightBubble(40, 0, 0.55)});
    // Both centres are 20 away, so the order in the list decides.
    EXPECT_EQ(game.tap(QPointF(200, 620), 1000, kBubbleArea), 0);
}

TEST(BubblePopModel, ATapOnNothingChangesNothing)
{
    BubblePopGame game({straightBubble(), straightBubble(40, 0, 0.2)});
    EXPECT_EQ(game.tap(QPointF(330, 100), 1000, kBubbleArea), -1);
    EXPECT_TRUE(game.pops().empty());
    EXPECT_FALSE(game.bubbles()[0].popped);
    EXPECT_FALSE(game.bubbles()[1].popped);
}

TEST(BubblePopModel, ABubbleCannotBePoppedBeforeItsDelay)
{
    BubblePopGame game({straightBubble(40, 2000)});
    // Where it will appear, but too early.
    EXPECT_EQ(game.tap(QPointF(200, 840), 1999, kBubbleArea), -1);
    EXPECT_EQ(game.tap(QPointF(200, 840), 2000, kBubbleArea), 0);
}

TEST(BubblePopModel, PopsOlderThanTheirAnimationAreDroppedAtTheNextTap)
{
    // The centres are at x = 80, 200 and 320, too far apart for one tap to reach two of them.
    BubblePopGame game({straightBubble(40, 0, 0.2), straightBubble(40, 0, 0.5), straightBubble(40, 0, 0.8)});
    game.tap(QPointF(80, 620), 1000, kBubbleArea);
    // The middle bubble is at y = 840 - 880 * 1250 / 4000 = 565 by now, so y = 400 is out of its
    // reach.
    EXPECT_EQ(game.tap(QPointF(200, 400), 1250, kBubbleArea), -1); // a miss drops nothing younger than 250 ms
    EXPECT_EQ(game.pops().size(), 1u);
    game.tap(*game.bubbles()[1].centerAt(1250, kBubbleArea), 1250, kBubbleArea);
    EXPECT_EQ(game.pops().size(), 2u); // 250 ms old: still playing
    game.tap(*game.bubbles()[2].centerAt(1251, kBubbleArea), 1251, kBubbleArea);
    ASSERT_EQ(game.pops().size(), 2u); // the first one, 251 ms old, went
    EXPECT_EQ(game.pops()[0].time, 1250);
    EXPECT_EQ(game.pops()[1].time, 1251);
}

TEST(BubblePopModel, TheLastPopStopsTheClockAndStartsTheTail)
{
    BubblePopGame game({straightBubble(40, 0, 0.2), straightBubble(40, 0, 0.8)});
    EXPECT_EQ(game.endMs(), 7000);
    game.tap(QPointF(80, 620), 1000, kBubbleArea);
    // One bubble is left, so the tail may not start yet.
    EXPECT_FALSE(game.tailStart());
    game.tap(*game.bubbles()[1].centerAt(3000, kBubbleArea), 3000, kBubbleArea);
    ASSERT_TRUE(game.tailStart());
    EXPECT_EQ(*game.tailStart(), 3000);
    EXPECT_EQ(game.endMs(), 3400);
    struct Case {
        int elapsed;
        int game;
        int paint;
    };
    // gameMs() stops at the last pop, 3,000, while paintMs() runs on to endMs() = 3,400 and then
    // stops too.
    const Case cases[] = {
        {2000, 2000, 2000}, {3000, 3000, 3000}, {3200, 3000, 3200}, {3400, 3000, 3400}, {5000, 3000, 3400}};
    for (const Case &c : cases) {
        EXPECT_EQ(game.gameMs(c.elapsed), c.game) << c.elapsed;
        EXPECT_EQ(game.paintMs(c.elapsed), c.paint) << c.elapsed;
    }
}

// Holds a view together with the environment it was built from. Members are destroyed in reverse
// order, so the view has to stay last: it goes before the environment and before the counter its
// signal handler writes to.
class BubblePopViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<BubblePopEffectView>(setup.environment());
        QObject::connect(view.get(), &GameEffectView::finished, [this] { ++finishedCalls; });
        view->resize(400, 800);
    }

    // Pops the bubble by tapping its centre; false when it is not there at the view's time.
    bool popAtCentre(std::size_t index)
    {
        // The centre is taken at gameMs(), not at the raw elapsed time, because the game clock
        // stands still after the last pop.
        const std::optional<QPointF> center =
            view->game().bubbles()[index].centerAt(view->game().gameMs(int(view->elapsed().count())), view->size());
        if (!center)
            return false;
        // At distance 0 no other bubble is nearer, so this one pops unless an earlier one has
        // exactly the same centre.
        view->_onTapDown(*center);
        return view->game().bubbles()[index].popped;
    }

    PictureEffectsEnvironment setup;
    int finishedCalls = 0;
    std::unique_ptr<BubblePopEffectView> view;
};

TEST_F(BubblePopViewTest, TakesTouchesAndPopsWithALightImpact)
{
    EXPECT_TRUE(view->capturesInput());
    EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    view->advance(3000ms);
    const QPointF center = *view->game().bubbles()[0].centerAt(3000, view->size());
    // toPoint() shifts the tap by at most half a pixel each way, far less than the smallest reach
    // of 36 + 12.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, center.toPoint());
    EXPECT_TRUE(view->game().bubbles()[0].popped);
    EXPECT_EQ(setup.haptics(), std::vector<Haptics::Kind>{Haptics::Kind::lightImpact});
}

TEST_F(BubblePopViewTest, PoppingTheLastBubbleAtThreeSecondsEndsTheGameAtThreePointFour)
{
    view->advance(3000ms); // every bubble is out by 2.5 s
    for (std::size_t i = 0; i < view->game().bubbles().size(); ++i)
        ASSERT_TRUE(popAtCentre(i)) << i;
    EXPECT_EQ(test::countOf(setup.haptics(), Haptics::Kind::lightImpact), 14);
    view->advance(3200ms);
    EXPECT_EQ(view->game().paintMs(3200), 3200); // the last pop plays out during the tail
    view->advance(3399ms);
    EXPECT_EQ(finishedCalls, 0);
    // The end itself counts: 3,000 + 400 finishes, one millisecond earlier does not.
    view->advance(3400ms);
    EXPECT_EQ(finishedCalls, 1);
    // A tap after the end is ignored.
    view->_onTapDown(QPointF(200, 400));
    EXPECT_EQ(test::countOf(setup.haptics(), Haptics::Kind::lightImpact), 14);
}

TEST_F(BubblePopViewTest, WithoutEveryBubblePoppedTheGameEndsAtSevenSeconds)
{
    view->advance(3000ms);
    ASSERT_TRUE(popAtCentre(0));
    view->advance(6999ms);
    EXPECT_EQ(finishedCalls, 0);
    view->advance(7000ms);
    EXPECT_EQ(finishedCalls, 1);
    const std::size_t hapticsAtEnd = setup.haptics().size();
    view->advance(7100ms);
    // Bubble 1 is still unpopped and long past its delay, so false here means that the view
    // ignored the tap.
    EXPECT_FALSE(popAtCentre(1));
    EXPECT_EQ(setup.haptics().size(), hapticsAtEnd);
    EXPECT_EQ(finishedCalls, 1);
}

} // namespace
} // namespace kivoru
