/*
 * Tests the confetti, dice, coin and fireworks effects, first as models and then as views. A model
 * makes its random draws when it is created; after that its picture follows from the time passed
 * in, so tests can ask for moments in any order. Seeded random sources serve for counts and
 * ranges, scripted ones fix the draws so that a result can be worked out. Time is a share from 0
 * to 1 for confetti, milliseconds for dice and coin and mostly seconds for fireworks. The view
 * tests run one table of moments through makeView() and count the signals.
 */
#include "presentation/board/game_effects/coin_toss_effect.h"
#include "presentation/board/game_effects/confetti_effect.h"
#include "presentation/board/game_effects/dice_roll_effect.h"
#include "presentation/board/game_effects/fireworks_effect.h"

#include "presentation/board/game_effects/effect_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kivoru {
namespace {

using std::chrono::milliseconds;
using test::ScriptedRandom;
using test::TestEffectEnvironment;

// The pixel values expected below belong to this size, such as a die of 240, a throw of 168 and a
// rocket start at 612.
const QSizeF kWindow(800, 600);

// ---- confetti ----

TEST(ConfettiModelTest, PiecesByCannonAndWave)
{
    GeneratorEffectRandom random(3);
    const ConfettiModel model = ConfettiModel::create(random);
    // The first wave has 190 pieces, 50 from the centre and 140 from the sides. The second has 70,
    // from the sides only.
    ASSERT_EQ(model.pieces().size(), 260u);
    int left = 0, right = 0, centre = 0, secondWave = 0;
    for (const auto &piece : model.pieces()) {
        left += piece.cannon == ConfettiModel::Cannon::left;
        right += piece.cannon == ConfettiModel::Cannon::right;
        centre += piece.cannon == ConfettiModel::Cannon::center;
        // The delay tells the waves apart. The first stays below 0.08 s and the second starts at
        // 0.45 s, so the split can't mix them.
        if (piece.delay >= 0.45) {
            ++secondWave;
            EXPECT_LT(piece.delay, 0.53);
            EXPECT_NE(piece.cannon, ConfettiModel::Cannon::center);
        } else {
            EXPECT_LT(piece.delay, 0.08);
        }
        // The spin can go either way, so its size is checked without the sign.
        EXPECT_GE(std::abs(piece.spin), 3);
        EXPECT_LT(std::abs(piece.spin), 12);
    }
    EXPECT_EQ(left, 105);
    EXPECT_EQ(right, 105);
    EXPECT_EQ(centre, 50);
    EXPECT_EQ(secondWave, 70);
}

TEST(ConfettiModelTest, NothingAtStartAndSecondWaveOnlyAfterItsDelay)
{
    GeneratorEffectRandom random(11);
    const ConfettiModel model = ConfettiModel::create(random);
    EXPECT_TRUE(model.placedAt(0, kWindow).empty());

    auto secondWaveShown = [&](double seconds) {
        int count = 0;
        // placedAt() takes the share of the 3.2 s effect, not seconds: 0.45 s becomes about 0.141.
        for (const auto &placed : model.placedAt(seconds / 3.2, kWindow)) {
            count += placed.piece->delay >= 0.45;
        }
        return count;
    };
    EXPECT_EQ(secondWaveShown(0.3), 0);
    // The earliest delay is just reached here, and a piece shows only after its delay.
    EXPECT_EQ(secondWaveShown(0.45), 0);
    // All 70 delays have run out by 0.53 s; more than 60 leaves a margin.
    EXPECT_GT(secondWaveShown(0.6), 60);
    // Between 0.45 and 0.53 s each piece of the second wave shows once its own delay passed.
    for (const auto &placed : model.placedAt(0.49 / 3.2, kWindow)) {
        EXPECT_LT(placed.piece->delay, 0.49);
    }
    // At 0.2 s the first wave alone is out, so at most 190 pieces can show.
    EXPECT_GT(model.placedAt(0.2 / 3.2, kWindow).size(), 150u);
}

TEST(ConfettiModelTest, CannonsShootInwardsAndTheConfettiFades)
{
    ScriptedRandom random({}, 0.5); // spread 0 for every piece
    const ConfettiModel model = ConfettiModel::create(random);
    const auto placed = model.placedAt(0.2 / 3.2, kWindow);
    ASSERT_FALSE(placed.empty());
    // Without spread the cannon alone sets the direction: upwards, which is a smaller y, with the
    // side cannons aiming towards the middle and the centre one straight up.
    for (const auto &item : placed) {
        const QPointF origin = ConfettiModel::cannonOrigin(item.piece->cannon, kWindow);
        EXPECT_LT(item.position.y(), origin.y());
        switch (item.piece->cannon) {
        case ConfettiModel::Cannon::left:
            EXPECT_GT(item.position.x(), origin.x());
            break;
        case ConfettiModel::Cannon::right:
            EXPECT_LT(item.position.x(), origin.x());
            break;
        case ConfettiModel::Cannon::center:
            EXPECT_NEAR(item.position.x(), origin.x(), 1e-9);
            break;
        }
    }
    EXPECT_DOUBLE_EQ(ConfettiModel::opacityAt(0.5), 1);
    // Half faded at 0.91 and gone at 1, where placedAt() returns no pieces at all.
    EXPECT_NEAR(ConfettiModel::opacityAt(0.91), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(ConfettiModel::opacityAt(1), 0);
    EXPECT_TRUE(model.placedAt(1, kWindow).empty());
}

// ---- dice ----

TEST(DiceRollModelTest, FaceSequenceInvariantsOverManySeeds)
{
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        GeneratorEffectRandom random(seed);
        // seed % 6 runs through all six values, 500 seeds for each.
        const int value = 1 + static_cast<int>(seed % 6);
        const DiceRollModel model(value, random);
        const auto &faces = model.faceSequence();
        ASSERT_EQ(faces.size(), 13u) << seed;
        EXPECT_EQ(faces.back(), value) << seed;
        // Two equal neighbours would look as if the die stood still for a step. The end is the
        // delicate place, because the last face is given and not drawn.
        for (std::size_t i = 0; i < faces.size(); ++i) {
            EXPECT_GE(faces[i], 1) << seed;
            EXPECT_LE(faces[i], 6) << seed;
            if (i > 0) {
                EXPECT_NE(faces[i], faces[i - 1]) << "seed " << seed << " at " << i;
            }
        }
    }
}

TEST(DiceRollModelTest, FaceBeforeTheLastIsRedrawnWhenItEqualsTheValue)
{
    // Draws: 1 2 1 2 1 2 1 2 1 2 5 3 (twelfth is 3), the last draw is replaced by the value 3;
    // the redraw answers 3 (refused: the value), 5 (refused: the eleventh), then 6.
    std::deque<int> draws{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 5, 3, 4, 3, 5, 6};
    // Thirteen draws fill the sequence, and the last of them, 4, gives way to the value. The
    // redraws then take 3, 5 and 6. front() on an empty deque is undefined, so the script must
    // hold as many draws as the builder asks for, here 16; the empty deque at the end shows that
    // it took no fewer.
    const auto faces = DiceRollModel::buildFaceSequence(3, [&draws] {
        const int face = draws.front();
        draws.pop_front();
        return face;
    });
    ASSERT_EQ(faces.size(), 13u);
    EXPECT_EQ(faces[10], 5);
    EXPECT_EQ(faces[11], 6);
    EXPECT_EQ(faces[12], 3);
    EXPECT_TRUE(draws.empty());
}

TEST(DiceRollModelTest, PosesThroughTheRoll)
{
    GeneratorEffectRandom random(5);
    const DiceRollModel model(4, random);
    const double side = DiceRollModel::dieSide(kWindow);
    EXPECT_DOUBLE_EQ(side, 240);
    // In a large window the side stops at 260.
    EXPECT_DOUBLE_EQ(DiceRollModel::dieSide(QSizeF(2000, 1500)), 260);

    const auto start = model.poseAt(0, side);
    EXPECT_EQ(start.face, model.faceSequence()[0]);
    EXPECT_DOUBLE_EQ(start.scrimOpacity, 0);
    EXPECT_DOUBLE_EQ(start.contentOpacity, 1);
    // These moments fit a step of 90 ms: 95 ms is in the second step, and 12 * 90 = 1,080 begins
    // the thirteenth, 20 ms before the tumble ends.
    EXPECT_EQ(model.poseAt(95, side).face, model.faceSequence()[1]);
    EXPECT_EQ(model.poseAt(1080, side).face, 4); // the thirteenth face already shows
    EXPECT_NEAR(model.poseAt(250, side).scrimOpacity, 1, 1e-12);

    // The settle starts where the tumble ends, at scale 0.9.
    const auto endTumble = model.poseAt(1099.999, side);
    // The two poses are 0.001 ms apart, so a jump in rotation or scale between tumble and settle
    // would exceed the 1e-3 allowed.
    const auto settle = model.poseAt(1100, side);
    EXPECT_EQ(settle.face, 4);
    EXPECT_NEAR(settle.rotation, endTumble.rotation, 1e-3);
    EXPECT_NEAR(settle.scale, 0.9, 1e-9);
    EXPECT_NEAR(endTumble.scale, 0.9, 1e-3);

    // The die lies straight and at full size at 1,400 ms, the moment at which the dice view
    // reports its result.
    const auto rest = model.poseAt(1400, side);
    EXPECT_DOUBLE_EQ(rest.rotation, 0);
    EXPECT_DOUBLE_EQ(rest.scale, 1);
    EXPECT_EQ(rest.face, 4);
    // Half faded 150 ms before the end at 2,600.
    EXPECT_NEAR(model.poseAt(2450, side).contentOpacity, 0.5, 1e-9);
    const auto end = model.poseAt(2600, side);
    EXPECT_DOUBLE_EQ(end.contentOpacity, 0);
    EXPECT_DOUBLE_EQ(end.scrimOpacity, 0);
}

TEST(DiceRollModelTest, PipLayouts)
{
    for (int face = 1; face <= 6; ++face) {
        EXPECT_EQ(DiceRollModel::pipLayout(face).size(), static_cast<std::size_t>(face));
    }
    // A face outside 1 to 6 gives an empty layout instead of an error.
    EXPECT_TRUE(DiceRollModel::pipLayout(0).empty());
    EXPECT_TRUE(DiceRollModel::pipLayout(7).empty());
}

// ---- coin ----

TEST(CoinTossModelTest, HalfTurnsMatchTheSide)
{
    struct Case {
        bool heads;
        int draw;
        int halfTurns;
    };
    // The draw makes a base of 5, 6 or 7 half turns, raised by one where it doesn't fit the side:
    // heads needs an even number, tails an odd one. Draw 0 gives 6 for heads and 5 for tails, draw
    // 1 gives 6 and 7, draw 2 gives 8 and 7.
    const Case cases[] = {{true, 0, 6}, {true, 1, 6}, {true, 2, 8}, {false, 0, 5}, {false, 1, 7}, {false, 2, 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(CoinTossModel::halfTurnsFor(c.heads, c.draw), c.halfTurns) << c.heads << ' ' << c.draw;
    }
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        for (bool heads : {true, false}) {
            GeneratorEffectRandom random(seed);
            const CoinTossModel model(heads, random);
            EXPECT_EQ(model.halfTurns() % 2 == 0, heads);
            EXPECT_GE(model.halfTurns(), 5);
            EXPECT_LE(model.halfTurns(), 8);
            // The hop is over at 2,000 ms, so the coin must lie still with the requested side up,
            // whatever the seed.
            const auto rest = model.poseAt(2000, 240, 168);
            EXPECT_EQ(rest.showsHeads, heads) << seed;
            EXPECT_DOUBLE_EQ(rest.lift, 0);
        }
    }
}

TEST(CoinTossModelTest, FlightHopAndFade)
{
    ScriptedRandom random({0.0}); // base 5: heads gives 6 half turns
    const CoinTossModel model(true, random);
    ASSERT_EQ(model.halfTurns(), 6);
    const double diameter = CoinTossModel::coinDiameter(kWindow);
    const double height = CoinTossModel::throwHeight(kWindow);
    EXPECT_DOUBLE_EQ(height, 168);
    EXPECT_TRUE(model.poseAt(0, diameter, height).showsHeads);
    // 650 ms is the middle of the 1,300 ms flight and its highest point. 1,450 ms is the middle of
    // the hop from 1,300 to 1,600, which rises a tenth of the diameter.
    EXPECT_NEAR(model.poseAt(650, diameter, height).lift, height, 1e-9);
    EXPECT_NEAR(model.poseAt(1450, diameter, height).lift, 0.1 * diameter, 1e-9);
    // A half turn is pi, so six make 6 * pi: three whole turns, which bring the starting side back
    // up.
    EXPECT_NEAR(model.poseAt(1300, diameter, height).turn, 6 * std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(model.poseAt(1600, diameter, height).lift, 0);
    EXPECT_DOUBLE_EQ(model.poseAt(2500, diameter, height).contentOpacity, 1);
    EXPECT_DOUBLE_EQ(model.poseAt(2800, diameter, height).contentOpacity, 0);
    EXPECT_DOUBLE_EQ(model.poseAt(2800, diameter, height).scrimOpacity, 0);
    // The coin turns over during the flight: both sides show at some moment.
    bool sawTails = false;
    // A half turn takes about 217 ms on average (1,300 / 6), so samples 10 ms apart have many
    // chances to see tails.
    for (int ms = 0; ms < 1300; ms += 10) {
        sawTails |= !model.poseAt(ms, diameter, height).showsHeads;
    }
    EXPECT_TRUE(sawTails);
}

// ---- fireworks ----

TEST(FireworksModelTest, RocketsAndSparks)
{
    GeneratorEffectRandom random(9);
    const FireworksModel model = FireworksModel::create(random);
    ASSERT_EQ(model.rockets().size(), 10u);
    // Launch times in seconds are fixed, not drawn. The last three, from 2.9 s on, belong to the
    // big rockets.
    const double launches[] = {0, 0.15, 0.7, 1.1, 1.5, 1.9, 2.3, 2.9, 3.0, 3.1};
    for (std::size_t i = 0; i < 10; ++i) {
        const auto &rocket = model.rockets()[i];
        EXPECT_DOUBLE_EQ(rocket.launch, launches[i]);
        EXPECT_EQ(rocket.big, i >= 7);
        EXPECT_EQ(rocket.sparks.size(), rocket.big ? 122u : 94u);
        EXPECT_NE(rocket.color, rocket.secondColor);
        // The ring comes last in the list, so back() gets one of its sparks. Its reach is 0.62, or
        // 0.62 * 1.35 = 0.837 for a big rocket.
        const auto &ring = rocket.sparks.back();
        EXPECT_DOUBLE_EQ(ring.reach, 0.62 * (rocket.big ? 1.35 : 1.0));
        EXPECT_EQ(ring.color, rocket.secondColor);
        EXPECT_FALSE(ring.twinkles);
        // A burst before 3.76 s leaves its sparks at least 1.24 s of the 5 s show.
        EXPECT_LT(rocket.launch + rocket.ascent, 3.76);
    }
}

TEST(FireworksModelTest, CoincidingColoursGiveWhite)
{
    // ascent, x, burst height, then the same colour twice.
    ScriptedRandom random({0.5, 0.5, 0.5, 0.1, 0.1});
    // The fourth and fifth draws pick the same colour, so white takes the place of the second one
    // and the two still differ.
    const auto rocket = FireworksModel::randomRocket(random, false, 0);
    EXPECT_EQ(rocket.secondColor, QColor(Qt::white));
    EXPECT_NE(rocket.color, QColor(Qt::white));
}

TEST(FireworksModelTest, AscentBurstAndFade)
{
    GeneratorEffectRandom random(2);
    const FireworksModel model = FireworksModel::create(random);
    const auto &first = model.rockets().front();
    // A rocket starts 12 pixels below the 600 high window (1.02 * 600) and climbs to burstHeight,
    // a share of the height measured from the top.
    EXPECT_DOUBLE_EQ(FireworksModel::ascentY(first, 0, 600), 612);
    EXPECT_NEAR(FireworksModel::ascentY(first, 1, 600), first.burstHeight * 600, 1e-9);

    const QPointF centre = FireworksModel::burstCentre(first, kWindow);
    const auto &spark = first.sparks.front();
    // A spark is gone at the very moment its life ends, so the result has to be tested before use.
    EXPECT_FALSE(FireworksModel::streakAt(spark, centre, spark.life, 600));
    EXPECT_FALSE(FireworksModel::streakAt(spark, centre, spark.life + 0.1, 600));
    const auto early = FireworksModel::streakAt(spark, centre, 0.05, 600);
    const auto later = FireworksModel::streakAt(spark, centre, 0.5, 600);
    // Both are dereferenced below. A spark with a life of 0.5 s or less would have no later
    // streak, and the test stops here.
    ASSERT_TRUE(early && later);
    EXPECT_EQ(early->tail, centre); // no trail yet within 0.08 s
    const auto distance = [&](QPointF p) { return std::hypot(p.x() - centre.x(), p.y() - centre.y()); };
    EXPECT_GT(distance(later->head), distance(early->head));
    // Without gravity the drop would be exactly sin(angle) times the distance. Gravity adds to y,
    // and 1 pixel is allowed as slack.
    EXPECT_GT(later->head.y() - centre.y(),
              std::sin(spark.angle) * distance(later->head) - 1); // gravity pulls down
    EXPECT_LT(later->opacity, early->opacity);
    EXPECT_NEAR(later->opacity, std::pow(1 - 0.5 / spark.life, 2), 1e-12);

    EXPECT_DOUBLE_EQ(FireworksModel::dimmingAt(0), 0);
    // Dimming is half way at 0.15 s and again at 4.8 s, 0.2 s before the end, so it goes faster in
    // than out.
    EXPECT_DOUBLE_EQ(FireworksModel::dimmingAt(0.15), 0.5);
    EXPECT_DOUBLE_EQ(FireworksModel::dimmingAt(2.5), 1);
    EXPECT_DOUBLE_EQ(FireworksModel::dimmingAt(4.8), 0.5);
    EXPECT_DOUBLE_EQ(FireworksModel::dimmingAt(5), 0);
}

// ---- the views' signals ----

struct CallbackCase {
    const char *name;
    int resultMs; // -1: no outcome
    int finishMs;
};

// Creates the view for a test case and connects both callbacks. A name other than the first three
// gives fireworks, so a new kind needs its own branch. The caller owns the returned pointer, and
// whatever the callbacks capture by reference must outlive the view.
GameEffectView *makeView(const char *name, EffectEnvironment environment, std::function<void()> onResult,
                         std::function<void()> onFinished)
{
    // Compares the text; == on two char pointers would compare addresses.
    const std::string kind(name);
    GameEffectView *view = nullptr;
    if (kind == "confetti") {
        view = new ConfettiEffectView(environment);
    } else if (kind == "dice") {
        view = new DiceRollEffectView(environment, 2);
    } else if (kind == "coin") {
        view = new CoinTossEffectView(environment, false);
    } else {
        view = new FireworksEffectView(environment);
    }
    QObject::connect(view, &GameEffectView::resultShown, std::move(onResult));
    QObject::connect(view, &GameEffectView::finished, std::move(onFinished));
    return view;
}

// The result moments follow the models: the die rests at 1,400 ms and the coin has finished its
// hop at 1,600. finishMs is where the picture has faded out.
const CallbackCase kCallbackCases[] = {
    {"confetti", -1, 3200},
    {"dice", 1400, 2600},
    {"coin", 1600, 2800},
    {"fireworks", -1, 5000},
};

TEST(EffectViewCallbacksTest, EachCallbackOnceAtItsMoment)
{
    for (const CallbackCase &c : kCallbackCases) {
        TestEffectEnvironment env;
        int results = 0;
        int finishes = 0;
        // The environment and the counters are declared before the view, so they still exist while
        // it is destroyed.
        std::unique_ptr<GameEffectView> view(makeView(
            c.name, env.environment(), [&] { ++results; }, [&] { ++finishes; }));
        view->resize(400, 300);
        // Frames don't hit each moment exactly: the dice result due at 1,400 comes with the frame
        // at 1,408. The extra 200 ms would show a repeated call.
        for (int ms = 0; ms <= c.finishMs + 200; ms += 16) {
            view->advance(milliseconds(ms));
            const bool resultDue = c.resultMs >= 0 && ms >= c.resultMs;
            EXPECT_EQ(results, resultDue ? 1 : 0) << c.name << " at " << ms;
            EXPECT_EQ(finishes, ms >= c.finishMs ? 1 : 0) << c.name << " at " << ms;
        }
        EXPECT_TRUE(view->isFinished()) << c.name;
    }
}

TEST(EffectViewCallbacksTest, SkippedFramesStillCallOnce)
{
    for (const CallbackCase &c : kCallbackCases) {
        TestEffectEnvironment env;
        int results = 0;
        int finishes = 0;
        std::unique_ptr<GameEffectView> view(makeView(
            c.name, env.environment(), [&] { ++results; }, [&] { ++finishes; }));
        view->advance(milliseconds(100));
        // For dice and coin the result and the finish fall into this one frame, and neither may be
        // lost.
        view->advance(milliseconds(c.finishMs + 500)); // one frame jumps past everything
        view->advance(milliseconds(c.finishMs + 600));
        EXPECT_EQ(results, c.resultMs >= 0 ? 1 : 0) << c.name;
        EXPECT_EQ(finishes, 1) << c.name;
    }
}

TEST(EffectViewCallbacksTest, DetachedViewCallsNothing)
{
    for (const CallbackCase &c : kCallbackCases) {
        TestEffectEnvironment env;
        int calls = 0;
        std::unique_ptr<GameEffectView> view(makeView(
            c.name, env.environment(), [&] { ++calls; }, [&] { ++calls; }));
        // No callback is due yet at 500 ms, the earliest being the dice result at 1,400, so a
        // counted call could only come from the frame after detach().
        view->advance(milliseconds(500));
        view->detach();
        // 6,000 ms is past the longest effect, the fireworks with 5,000.
        view->advance(milliseconds(6000));
        EXPECT_EQ(calls, 0) << c.name;
    }
}

} // namespace
} // namespace kivoru
