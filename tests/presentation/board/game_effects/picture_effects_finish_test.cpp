// Every effect of this group emits finished() exactly once at its own moment, also when a
// frame skips past that moment, and a detached view emits nothing.

#include "presentation/board/game_effects/bubble_pop_effect.h"
#include "presentation/board/game_effects/drumroll_effect.h"
#include "presentation/board/game_effects/emoji_rain_effect.h"
#include "presentation/board/game_effects/picture_effects_test_support.h"
#include "presentation/board/game_effects/reveal_timer_effect.h"
#include "presentation/board/game_effects/scratch_card_effect.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::PictureEffectsEnvironment;
using test::tappedTile;

// An effect and the moment it is due to finish. `make` builds a new view on each call, since a
// view that has finished or been detached cannot serve another test.
struct EffectCase {
    const char *name;
    int endMs;
    std::function<std::unique_ptr<GameEffectView>(EffectEnvironment)> make;
};

// The tests hold each endMs to the millisecond: no signal at endMs - 1, one by endMs. A change to
// an effect's duration therefore has to be repeated here. The tests send no taps or strokes, so
// these are the ends reached by time alone.
std::vector<EffectCase> effectCases()
{
    return {
        {"emoji rain", 4000,
         [](EffectEnvironment environment) -> std::unique_ptr<GameEffectView> {
             return std::make_unique<EmojiRainEffectView>(std::move(environment), tappedTile());
         }},
        {"bubble pop", 7000,
         [](EffectEnvironment environment) -> std::unique_ptr<GameEffectView> {
             return std::make_unique<BubblePopEffectView>(std::move(environment));
         }},
        {"scratch card", 60000,
         [](EffectEnvironment environment) -> std::unique_ptr<GameEffectView> {
             return std::make_unique<ScratchCardEffectView>(std::move(environment), tappedTile());
         }},
        {"drumroll", 3000,
         [](EffectEnvironment environment) -> std::unique_ptr<GameEffectView> {
             return std::make_unique<DrumrollEffectView>(std::move(environment));
         }},
        {"reveal timer", 11800,
         [](EffectEnvironment environment) -> std::unique_ptr<GameEffectView> {
             return std::make_unique<RevealTimerEffectView>(std::move(environment), tappedTile());
         }},
    };
}

// The view of `effect`, counting its finished() signals in `calls`.
std::unique_ptr<GameEffectView> finishCounted(const EffectCase &effect, EffectEnvironment environment, int &calls)
{
    auto view = effect.make(std::move(environment));
    // The lambda keeps a reference to `calls`, so the counter must outlive the view; the tests
    // declare it first for that reason.
    QObject::connect(view.get(), &GameEffectView::finished, [&calls] { ++calls; });
    return view;
}

TEST(PictureEffectsFinish, OnceAtTheEndFrameByFrame)
{
    for (const EffectCase &effect : effectCases()) {
        // A new setup per effect keeps recorded sounds and haptics apart. By default it answers
        // picture requests at once, so no event loop has to run.
        PictureEffectsEnvironment setup;
        int calls = 0;
        auto view = finishCounted(effect, setup.environment(), calls);
        view->resize(800, 600);
        // Coarser steps keep the longest case short: 60000 ms takes 240 frames at 250 ms instead
        // of 3750 at 16 ms.
        const int step = effect.endMs > 20000 ? 250 : 16;
        int ms = 0;
        // advance() is given the time since the start, not the step. The loop stops short of the
        // end: for 7000 ms the last frame is at 6992.
        for (; ms < effect.endMs; ms += step)
            view->advance(std::chrono::milliseconds(ms));
        EXPECT_EQ(calls, 0) << effect.name;
        EXPECT_FALSE(view->isFinished()) << effect.name;
        view->advance(std::chrono::milliseconds(effect.endMs));
        EXPECT_EQ(calls, 1) << effect.name;
        EXPECT_TRUE(view->isFinished()) << effect.name;
        view->advance(std::chrono::milliseconds(effect.endMs + 16));
        view->advance(std::chrono::milliseconds(effect.endMs + 5000));
        EXPECT_EQ(calls, 1) << effect.name;
    }
}

TEST(PictureEffectsFinish, AFrameThatSkipsPastTheEndFinishesOnce)
{
    for (const EffectCase &effect : effectCases()) {
        PictureEffectsEnvironment setup;
        int calls = 0;
        auto view = finishCounted(effect, setup.environment(), calls);
        view->resize(800, 600);
        view->advance(std::chrono::milliseconds(100));
        // One millisecond early must still be silent; for the drumroll this is 2999, and the next
        // frame jumps to 5345.
        view->advance(std::chrono::milliseconds(effect.endMs - 1));
        EXPECT_EQ(calls, 0) << effect.name;
        view->advance(std::chrono::milliseconds(effect.endMs + 2345));
        EXPECT_EQ(calls, 1) << effect.name;
        view->advance(std::chrono::milliseconds(effect.endMs + 9999));
        EXPECT_EQ(calls, 1) << effect.name;
    }
}

TEST(PictureEffectsFinish, ADetachedViewEmitsNothing)
{
    for (const EffectCase &effect : effectCases()) {
        PictureEffectsEnvironment setup;
        int calls = 0;
        auto view = finishCounted(effect, setup.environment(), calls);
        view->resize(800, 600);
        // Earlier than the shortest end, 3000 ms, so each effect is still running when it is
        // detached.
        view->advance(std::chrono::milliseconds(1000));
        // An effect may already have given feedback or played sounds by now, so the counts are
        // taken here and only growth after detach() fails the test.
        const std::size_t feedback = setup.haptics().size();
        const qsizetype sounds = setup.sounds->plays().size();
        view->detach();
        view->advance(std::chrono::milliseconds(effect.endMs / 2));
        view->advance(std::chrono::milliseconds(effect.endMs + 1000));
        EXPECT_EQ(calls, 0) << effect.name;
        EXPECT_EQ(setup.haptics().size(), feedback) << effect.name;
        // plays() leaves out "stop" events, so a player stopped by detaching does not count as a
        // new sound.
        EXPECT_EQ(setup.sounds->plays().size(), sounds) << effect.name;
    }
}

} // namespace
} // namespace kivoru
