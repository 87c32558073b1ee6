/*
 * Checks the emoji rain as a model and as a view, and the EffectTilePicture helper. The model
 * tests take drops from seeded generators or build them by hand, then ask EmojiRain for place and
 * fade at chosen milliseconds, so they need neither widget nor clock. The view and picture tests
 * use a picture source that can hold its answers back until answerAll is called.
 */
#include "presentation/board/game_effects/emoji_rain_effect.h"

#include "presentation/board/game_effects/picture_effects_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::PictureEffectsEnvironment;
using test::tappedTile;

const QSizeF kRainArea(800, 600);

// Leaves sway and tilt at DropSpec's defaults, so a test sets only the motion it wants to measure.
DropSpec steadyDrop(double x, double size, int delay, int fallTime)
{
    DropSpec drop;
    drop.x = x;
    drop.size = size;
    drop.delay = delay;
    drop.fallTime = fallTime;
    return drop;
}

TEST(EmojiRainModel, DrawsEighteenDropsWithinTheirRanges)
{
    GeneratorEffectRandom random(11);
    const std::vector<DropSpec> drops = EmojiRain::randomDrops(random);
    ASSERT_EQ(drops.size(), 18u);
    for (const DropSpec &drop : drops) {
        EXPECT_GE(drop.x, 0.02);
        EXPECT_LE(drop.x, 0.92);
        EXPECT_GE(drop.size, 48);
        EXPECT_LE(drop.size, 72);
        EXPECT_GE(drop.delay, 0);
        EXPECT_LE(drop.delay, 1500);
        EXPECT_GE(drop.fallTime, 1900);
        EXPECT_LE(drop.fallTime, 2499);
        EXPECT_GE(drop.sway, 10);
        EXPECT_LE(drop.sway, 36);
        // One swing takes 0.9 to 1.8 s, one tilt 1.2 to 2.4 s.
        EXPECT_NEAR(2 * std::numbers::pi / drop.swayRate, 1350, 450 + 1e-6);
        // The rates are in radians per millisecond, so 2 pi / rate is the period: 1800 plus or
        // minus 600 gives 1200 to 2400 ms. The 1e-6 absorbs rounding at the two ends.
        EXPECT_NEAR(2 * std::numbers::pi / drop.tiltRate, 1800, 600 + 1e-6);
        EXPECT_GE(drop.tilt, 0.15);
        EXPECT_LE(drop.tilt, 0.4);
    }
}

TEST(EmojiRainModel, DropFallsEvenlyFromAboveTheTopToBelowTheBottom)
{
    // The fall starts at 500 ms and takes 2000 ms. At 1000 ms a quarter of it is done, so the top
    // is at -60 + 180 = 120; from 2500 ms on it rests at 660, one drop size below the area.
    const DropSpec drop = steadyDrop(0.5, 60, 500, 2000);
    struct Case {
        double ms;
        double top;
    };
    // Top edge = -size + share of the fall * (H + 2 * size); H + 2 * size = 720.
    const Case cases[] = {{0, -60},    {499, -60}, {500, -60}, {1000, -60 + 0.25 * 720}, {1500, -60 + 0.5 * 720},
                          {2500, 660}, {3999, 660}};
    for (const Case &c : cases)
        EXPECT_NEAR(EmojiRain::place(drop, c.ms, kRainArea).rect.top(), c.top, 1e-9) << c.ms;
    // Out of sight before the delay and after the fall.
    EXPECT_LE(EmojiRain::place(drop, 0, kRainArea).rect.bottom(), 0);
    EXPECT_GE(EmojiRain::place(drop, 2500, kRainArea).rect.top(), kRainArea.height());
}

TEST(EmojiRainModel, ADropAtTheRightmostPlaceStaysInsideTheWidthApartFromItsSway)
{
    DropSpec drop = steadyDrop(0.92, 72, 0, 2000);
    EXPECT_LE(EmojiRain::place(drop, 1000, kRainArea).rect.right(), kRainArea.width());
    drop.sway = 36;
    drop.swayRate = 0.004;
    // One swing takes 2 pi / 0.004, about 1571 ms, so steps of 37 ms meet it at many phases, near
    // both extremes too.
    for (double ms = 0; ms < 2000; ms += 37) {
        const QRectF rect = EmojiRain::place(drop, ms, kRainArea).rect;
        EXPECT_LE(rect.right(), kRainArea.width() + 36 + 1e-9) << ms;
        // Without sway the left edge would be at 0.92 * (800 - 72) = 669.76; the sway may take off
        // no more than its amplitude of 36.
        EXPECT_GE(rect.left(), 0.92 * (kRainArea.width() - 72) - 36 - 1e-9) << ms;
    }
}

TEST(EmojiRainModel, EveryDropHasLandedBeforeTheEnd)
{
    // The seeds sample what the generator really draws; the drop built by hand after the loop
    // covers the extreme they may miss.
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        GeneratorEffectRandom random(seed);
        for (const DropSpec &drop : EmojiRain::randomDrops(random))
            EXPECT_GE(EmojiRain::place(drop, 3999, kRainArea).rect.top(), kRainArea.height()) << seed;
    }
    // The latest drop of all: 1,500 ms of delay and 2,499 ms of fall.
    EXPECT_GE(EmojiRain::place(steadyDrop(0.5, 72, 1500, 2499), 3999, kRainArea).rect.top(), kRainArea.height());
}

TEST(EmojiRainModel, TiltSwingsWithinItsAmplitude)
{
    DropSpec drop = steadyDrop(0.5, 60, 0, 2000);
    drop.tilt = 0.3;
    // A period of 1600 ms puts the peaks at one and three quarters of it, 400 and 1200 ms, where
    // the full amplitude must show.
    drop.tiltRate = 2 * std::numbers::pi / 1600;
    drop.tiltPhase = 0;
    EXPECT_NEAR(EmojiRain::place(drop, 400, kRainArea).angle, 0.3, 1e-9);
    EXPECT_NEAR(EmojiRain::place(drop, 1200, kRainArea).angle, -0.3, 1e-9);
}

TEST(EmojiRainModel, FadesOverTheLastThreeHundredMilliseconds)
{
    struct Case {
        double ms;
        double opacity;
    };
    // The fade starts at 3700 ms. At 3775 ms, 75 of its 300 ms have passed, which leaves 0.75.
    const Case cases[] = {{0, 1}, {3699, 1}, {3700, 1}, {3775, 0.75}, {3850, 0.5}, {3925, 0.25}, {4000, 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(EmojiRain::fade(c.ms), c.opacity, 1e-9) << c.ms;
}

TEST(EmojiRainView, AsksForTheTappedTilesPictureAndLetsTouchesThrough)
{
    PictureEffectsEnvironment setup;
    // Holds the answer back so that the view can be checked before its picture arrives.
    setup.picturesAtOnce = false;
    const TileEntityPtr tile = tappedTile();
    EmojiRainEffectView view(setup.environment(), tile);
    ASSERT_EQ(setup.pictures->requests.size(), 1u);
    EXPECT_EQ(setup.pictures->requests.front().tile, tile);
    // 72 is the largest drop size; a smaller picture would have to be enlarged for such a drop.
    EXPECT_GE(setup.pictures->requests.front().size.width(), 72);
    EXPECT_FALSE(view.hasPicture());
    setup.pictures->answerAll();
    EXPECT_TRUE(view.hasPicture());
    EXPECT_EQ(view.drops().size(), 18u);
    EXPECT_FALSE(view.capturesInput());
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(EffectTilePictureTest, APictureThatArrivesAfterItsOwnerWentIsDropped)
{
    struct Owner : QObject {
        EffectTilePicture picture;
    };
    PictureEffectsEnvironment setup;
    setup.picturesAtOnce = false;
    const EffectEnvironment environment = setup.environment();
    int ready = 0;
    auto kept = std::make_unique<Owner>();
    auto gone = std::make_unique<Owner>();
    kept->picture.request(environment, tappedTile(), QSize(40, 40), kept.get(), [&] { ++ready; });
    gone->picture.request(environment, tappedTile(), QSize(40, 40), gone.get(), [&] { ++ready; });
    // Both requests are still open at this point. An answer delivered to the deleted owner would
    // touch freed memory and raise ready to 2.
    gone.reset();
    setup.pictures->answerAll();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(kept->picture.hasPicture());
}

TEST(EffectTilePictureTest, WithoutAPictureDrawsThePlaceholderIcon)
{
    PictureEffectsEnvironment setup;
    setup.picturesAtOnce = false;
    EffectTilePicture picture;
    QObject owner;
    picture.request(setup.environment(), tappedTile(), QSize(40, 40), &owner, {});
    // A null image is an answer too: the request is over, but there is nothing to show for it.
    setup.pictures->answerAll([](QSize) { return QImage(); });
    const QImage square = picture.square(64, 1);
    int marked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            marked += qAlpha(square.pixel(x, y)) > 0 ? 1 : 0;
    // A 32-pixel outlined icon in the middle, nothing at the edges.
    EXPECT_GT(marked, 60);
    EXPECT_EQ(qAlpha(square.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(square.pixel(61, 61)), 0);
}

TEST(EmojiRainView, TwoViewsDrawTheirOwnDrops)
{
    PictureEffectsEnvironment setup;
    const EffectEnvironment environment = setup.environment();
    EmojiRainEffectView first(environment, tappedTile());
    EmojiRainEffectView second(environment, tappedTile());
    // Generators with equal seeds would give both views the same first drop.
    EXPECT_NE(first.drops().front().x, second.drops().front().x);
}

} // namespace
} // namespace kivoru
