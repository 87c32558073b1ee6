/*
 * Tests the drumroll effect, which starts a drumroll when it is created, adds a fanfare from 1.8 s
 * and finishes at 3 s. The DrumrollViewTest tests step a view through time by hand and compare the
 * log of sound events, in which plays and stops stand in the order they happened, and the number
 * of finished signals. They pin down how the sound ends when the view is detached, hidden or
 * deleted, and that sound errors don't reach the caller. The DrumrollScene tests check the drawing
 * maths with plain numbers, without a view.
 */
#include "presentation/board/game_effects/drumroll_effect.h"

#include "presentation/board/game_effects/picture_effects_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::PictureEffectsEnvironment;
using test::ScriptedRandom;

const QString kDrumroll = QStringLiteral("/assets/sounds/drumroll.mp3");
const QString kTada = QStringLiteral("/assets/sounds/tada.mp3");

class DrumrollViewTest : public ::testing::Test {
protected:
    // The handler counts into the fixture, which outlives the local views of a test. Several views
    // made in one test share the counter and the sound log.
    std::unique_ptr<DrumrollEffectView> make()
    {
        auto view = std::make_unique<DrumrollEffectView>(setup.environment());
        QObject::connect(view.get(), &GameEffectView::finished, [this] { ++finishedCalls; });
        return view;
    }
    // Frames of about 60 per second from `from` to `to`.
    static void run(DrumrollEffectView &view, int from, int to)
    {
        // `to` gets a frame of its own only when the distance divides by 16: run(0, 1792) ends at
        // 1,792, run(0, 1000) at 992.
        for (int ms = from; ms <= to; ms += 16)
            view.advance(std::chrono::milliseconds(ms));
    }

    PictureEffectsEnvironment setup;
    int finishedCalls = 0;
};

TEST_F(DrumrollViewTest, PlaysTheDrumrollAtOnceAndTheFanfareOnceOnTheFirstFrameFromOnePointEightSeconds)
{
    auto view = make();
    // Checked before the first advance(), so creating the view is enough to start the drumroll.
    EXPECT_EQ(setup.sounds->players, 1);
    EXPECT_EQ(setup.sounds->plays(), QStringList{kDrumroll});
    run(*view, 0, 1792);
    EXPECT_EQ(setup.sounds->plays(), QStringList{kDrumroll});
    EXPECT_FALSE(view->fanfareStarted());
    // The frame before was at 1,792 ms, so this is the first one past 1,800. The fanfare doesn't
    // need a frame at exactly that moment.
    view->advance(1808ms);
    EXPECT_EQ(setup.sounds->plays(), (QStringList{kDrumroll, kTada}));
    run(*view, 1824, 2992);
    EXPECT_EQ(finishedCalls, 0);
    view->advance(3000ms);
    view->advance(3016ms);
    EXPECT_EQ(setup.sounds->plays(), (QStringList{kDrumroll, kTada}));
    EXPECT_EQ(finishedCalls, 1);
    // One player for both sounds.
    EXPECT_EQ(setup.sounds->players, 1);
}

TEST_F(DrumrollViewTest, AFrameThatSkipsPastTheEndStillPlaysTheFanfareOnceAndFinishesOnce)
{
    auto view = make();
    view->advance(500ms);
    // This single frame crosses both 1,800 and 3,000 ms, so fanfare and finish fall together.
    view->advance(3500ms);
    view->advance(4000ms);
    EXPECT_EQ(setup.sounds->plays(), (QStringList{kDrumroll, kTada}));
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(DrumrollViewTest, StoppedAfterOneSecondItStopsTheSoundAndNeverPlaysTheFanfare)
{
    auto view = make();
    run(*view, 0, 1000);
    view->detach();
    // These frames pass both marks, but a detached view reports nothing more.
    view->advance(2000ms);
    view->advance(3200ms);
    view.reset();
    EXPECT_EQ(setup.sounds->plays(), QStringList{kDrumroll});
    ASSERT_FALSE(setup.sounds->events.isEmpty());
    EXPECT_EQ(setup.sounds->events.last(), QStringLiteral("stop"));
    EXPECT_EQ(finishedCalls, 0);
}

TEST_F(DrumrollViewTest, DetachedAndHiddenItGoesQuietBeforeItIsDeleted)
{
    auto view = make();
    view->show();
    run(*view, 0, 1000);
    view->detach();
    // detach() and hide() together give exactly one stop while the view still exists. Hiding alone
    // leaves the sound on, as the second view shows.
    view->hide();
    EXPECT_EQ(setup.sounds->events, (QStringList{QStringLiteral("play ") + kDrumroll, QStringLiteral("stop")}));
    // Hidden for other reasons, it plays on.
    auto other = make();
    other->show();
    other->hide();
    // Counted while both views exist, because deleting `other` would log a stop of its own.
    EXPECT_EQ(setup.sounds->events.count(QStringLiteral("stop")), 1);
}

TEST_F(DrumrollViewTest, RemovedEarlyStopsItsSound)
{
    auto view = make();
    run(*view, 0, 900);
    // There is no detach() before this: deletion alone has to stop the player.
    view.reset();
    EXPECT_EQ(setup.sounds->events, (QStringList{QStringLiteral("play ") + kDrumroll, QStringLiteral("stop")}));
}

// Whatever is wrong with the sound, the effect looks the same and ends after 3 s.
TEST_F(DrumrollViewTest, RunsSilentlyWhenSoundFails)
{
    enum class Fault { noFiles, noDevice, failsLater, failsAtOnce, throwingFactory };
    for (const Fault fault :
         {Fault::noFiles, Fault::noDevice, Fault::failsLater, Fault::failsAtOnce, Fault::throwingFactory}) {
        // Built anew for each fault, so that settings and log of one case don't carry over to the
        // next.
        PictureEffectsEnvironment broken;
        switch (fault) {
        case Fault::noFiles:
            broken.soundAssets.clear();
            break;
        case Fault::noDevice:
            broken.canPlay = false;
            break;
        case Fault::failsLater:
            broken.sounds->failLater = {kDrumroll, kTada};
            break;
        case Fault::failsAtOnce:
            broken.sounds->failAtOnce = {kDrumroll, kTada};
            break;
        case Fault::throwingFactory:
            break;
        }
        // The other faults are set before environment() is called. The factory is replaced
        // afterwards, because it is a field of the result.
        EffectEnvironment environment = broken.environment();
        if (fault == Fault::throwingFactory)
            environment.makeAudioPlayer = []() -> std::unique_ptr<AudioPlayer> {
                throw AudioPlaybackError("no audio output");
            };
        int finished = 0;
        auto view = std::make_unique<DrumrollEffectView>(environment);
        QObject::connect(view.get(), &GameEffectView::finished, [&] { ++finished; });
        view->resize(400, 400);
        EXPECT_NO_THROW(run(*view, 0, 3008)) << int(fault);
        EXPECT_TRUE(view->fanfareStarted()) << int(fault);
        EXPECT_EQ(finished, 1) << int(fault);
        // grab() renders the view into a pixmap, so painting runs too, here after the end.
        EXPECT_FALSE(view->grab().isNull());
        EXPECT_NO_THROW(view.reset());
        const int plays = static_cast<int>(broken.sounds->plays().size());
        // Failing sounds still log two attempts, drumroll and fanfare. Without files, device or
        // player there is no attempt to log.
        EXPECT_EQ(plays, fault == Fault::failsLater || fault == Fault::failsAtOnce ? 2 : 0) << int(fault);
    }
}

TEST_F(DrumrollViewTest, LetsTouchesThrough)
{
    auto view = make();
    EXPECT_FALSE(view->capturesInput());
    // With this attribute Qt passes mouse events on to what lies beneath the view.
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(DrumrollScene, SticksStrikeInTurnTwelveTimesASecond)
{
    struct Case {
        double t;
        bool leftDown;
        bool rightDown;
    };
    const Case cases[] = {{0, false, true},    {0.05, false, true}, {0.09, true, false}, {0.5, false, true},
                          {0.55, false, true}, {0.59, true, false}, {1.49, true, false}};
    // The whole part of t * 12 numbers the strokes: even ones have the right stick (+1) down, odd
    // ones the left (-1). For t = 0.55 it is 6.6, stroke 6, so right; for 0.59 it is 7.08, stroke
    // 7, so left.
    for (const Case &c : cases) {
        EXPECT_EQ(Drumroll::stickDown(-1, c.t), c.leftDown) << c.t;
        EXPECT_EQ(Drumroll::stickDown(+1, c.t), c.rightDown) << c.t;
    }
    // Down on the drumhead, up above the drum.
    const QPointF drum(200, 200);
    // The offsets scale with the size of 100: a lowered tip is 0.22 to the side and 0.032 up, a
    // raised one 0.45 to the side and 0.55 up. The sign of the stick mirrors x.
    EXPECT_EQ(Drumroll::stickTip(+1, true, drum, 100), QPointF(222, 200 - 3.2));
    EXPECT_EQ(Drumroll::stickTip(-1, false, drum, 100), QPointF(155, 145));
}

TEST(DrumrollScene, VignetteFadesInThenPulsesStronger)
{
    EXPECT_DOUBLE_EQ(Drumroll::vignetteAlpha(0, 0), 0);
    // At x = 0.075 the fade-in is half done; t = 0.0625 s is on the crest of a pulse.
    EXPECT_NEAR(Drumroll::vignetteAlpha(0.075, 0.0625), (0.08 + 0.14 * 0.075) * 0.5, 1e-9);
    // The fade-in is over here. 4 * 1.675 = 6.7 pulses put the sine at about -0.95, so the alpha
    // is about 0.083, close to its low of 0.08.
    EXPECT_NEAR(Drumroll::vignetteAlpha(1, 1.8 - 0.125),
                0.08 + 0.14 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * 1.675)), 1e-9);
    // 0.08 + 0.14 = 0.22 is the crest of the strongest pulse.
    EXPECT_LE(Drumroll::vignetteAlpha(1, 1.7), 0.22 + 1e-9);
}

TEST(DrumrollScene, TheBurstStartsSmallAtTheCentreAndFadesAtTheEnd)
{
    GeneratorEffectRandom random(9);
    const std::vector<BurstSpec> burst = Drumroll::randomBurst(random);
    ASSERT_EQ(burst.size(), 30u);
    const QPointF center(300, 200);
    EXPECT_NEAR(Drumroll::starScale(0, 400), 0.04 * 400, 1e-9);
    EXPECT_NEAR(Drumroll::starScale(1, 400), 0.22 * 400, 1e-9);
    for (const BurstSpec &piece : burst) {
        EXPECT_EQ(Drumroll::pieceCenter(piece, 0, center, 400), center);
        // At the end: flown out and slowed down (1.2 s of flight), and fallen by 0.35 * m * 1.44.
        const double d = piece.speed * 400 * (1 - std::exp(-3.6)) / 3;
        // The speed decays with e^(-3t), and the distance is its integral: (1 - e^(-3.6)) / 3 is
        // about 0.324, so a speed of 0.8 carries a piece about 104 pixels at size 400. The fall
        // adds 201.6 to y.
        const QPointF end = Drumroll::pieceCenter(piece, 1, center, 400);
        EXPECT_NEAR(end.x(), 300 + std::cos(piece.angle) * d, 1e-9);
        EXPECT_NEAR(end.y(), 200 + std::sin(piece.angle) * d + 0.35 * 400 * 1.44, 1e-9);
    }
    struct Case {
        double x;
        double fade;
    };
    // Full up to 0.6, then down in a straight line: at 0.8 half of the remaining 0.4 has passed,
    // so half is left.
    const Case cases[] = {{0, 1}, {0.59, 1}, {0.6, 1}, {0.8, 0.5}, {1, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(Drumroll::burstFade(c.x), c.fade, 1e-9) << c.x;
}

TEST(DrumrollScene, ABurstPieceDrawsItsNumbersInOrder)
{
    // angle, speed, size, colour, the spin's sign, the spin's size.
    ScriptedRandom random({0.25, 0.5, 0.5, 0.5, 0.2, 0.5});
    const BurstSpec piece = BurstSpec::random(random);
    // A draw of 0.25 gives a quarter of a full circle. The fifth draw, 0.2, makes the spin
    // negative and the sixth gives its size of 6, so a changed order of draws in BurstSpec::random
    // shows up in these values.
    EXPECT_NEAR(piece.angle, std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(piece.speed, 0.8, 1e-12);
    EXPECT_NEAR(piece.size, 10, 1e-12);
    EXPECT_EQ(piece.color, QColor(0x4D, 0x96, 0xFF));
    EXPECT_NEAR(piece.spin, -6, 1e-12);
}

TEST(DrumrollScene, TheUnitStarHasEightPointsOneStraightUp)
{
    const QPainterPath star = Drumroll::unitStar();
    ASSERT_EQ(star.elementCount(), 17); // sixteen corners and the closing line
    EXPECT_NEAR(star.elementAt(0).x, 0, 1e-12);
    // y points down in Qt, so -1 is the top.
    EXPECT_NEAR(star.elementAt(0).y, -1, 1e-12);
    const QRectF bounds = star.boundingRect();
    // Points 45 degrees apart, starting at the top, put four of them on the axes, so the box
    // reaches from -1 to 1 both ways.
    EXPECT_NEAR(bounds.width(), 2, 1e-9);
    EXPECT_NEAR(bounds.height(), 2, 1e-9);
    // The corner after a point is an inner one, 0.42 from the middle.
    EXPECT_NEAR(std::hypot(star.elementAt(1).x, star.elementAt(1).y), 0.42, 1e-12);
}

} // namespace
} // namespace kivoru
