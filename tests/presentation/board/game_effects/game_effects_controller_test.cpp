/*
 * Pins the rules by which GameEffectsController starts and ends effects. An accepted play raises
 * the generation by one and emits changed; a refused one alters nothing. A view's end is reported
 * through finish with the generation it belongs to, which keeps a late end from stopping a newer
 * effect, while stopAll needs no number. The tests count the changed signals in told, so a missing
 * or surplus signal fails as well.
 */
#include "presentation/board/game_effects/game_effects_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoru {
namespace {

struct Named {
    const char *name;
    GameEffectPtr effect;
};

// No view is built from these effects, so null tiles and null result callbacks will do.
std::vector<Named> everyEffect()
{
    return {
        {"confetti", game_effects::confetti()},
        {"dice", std::make_shared<DiceRollEffect>(4, nullptr)},
        {"coin", std::make_shared<CoinTossEffect>(true, nullptr)},
        {"spin", game_effects::spinShake()},
        {"fireworks", game_effects::fireworks()},
        {"bubbles", game_effects::bubblePop()},
        {"rain", std::make_shared<EmojiRainEffect>(nullptr)},
        {"drumroll", game_effects::drumroll()},
        {"scratch", std::make_shared<ScratchCardEffect>(nullptr)},
        {"reveal", std::make_shared<RevealTimerEffect>(nullptr)},
    };
}

// Every pair of a running effect and a new one: only confetti over confetti and fireworks over
// fireworks start afresh; the rest are refused and the running effect stays.
TEST(GameEffectsControllerTest, AdmissionMatrix)
{
    const std::vector<Named> effects = everyEffect();
    int accepted = 0;
    for (const Named &running : effects) {
        for (const Named &next : effects) {
            GameEffectsController controller;
            ASSERT_TRUE(controller.play(running.effect));
            int told = 0;
            // Connected after the first play, so told counts only what the second one causes.
            QObject::connect(&controller, &GameEffectsController::changed, [&] { ++told; });
            const std::string pair = std::string(running.name) + " then " + next.name;
            const bool restarts = (std::string(running.name) == "confetti" && std::string(next.name) == "confetti") ||
                                  (std::string(running.name) == "fireworks" && std::string(next.name) == "fireworks");
            EXPECT_EQ(controller.play(next.effect), restarts) << pair;
            EXPECT_EQ(controller.generation(), restarts ? 2 : 1) << pair;
            // Both effects come from the same list, so in a restart they are the same object. Only
            // the generation and the signal can then show that it started afresh.
            EXPECT_EQ(controller.current(), restarts ? next.effect : running.effect) << pair;
            EXPECT_EQ(told, restarts ? 1 : 0) << pair;
            accepted += restarts ? 1 : 0;
        }
    }
    // Of the 10 * 10 pairs just two may restart.
    EXPECT_EQ(accepted, 2);
}

TEST(GameEffectsControllerTest, EveryEffectStartsWhenIdle)
{
    for (const Named &named : everyEffect()) {
        GameEffectsController controller;
        int told = 0;
        QObject::connect(&controller, &GameEffectsController::changed, [&] { ++told; });
        EXPECT_TRUE(controller.play(named.effect)) << named.name;
        EXPECT_EQ(controller.current(), named.effect) << named.name;
        EXPECT_EQ(controller.generation(), 1) << named.name;
        EXPECT_EQ(told, 1) << named.name;
    }
    GameEffectsController controller;
    // Null is refused without using up a generation, so the counter stays at 0.
    EXPECT_FALSE(controller.play(nullptr));
    EXPECT_EQ(controller.generation(), 0);
}

TEST(GameEffectsControllerTest, StaleFinishIsIgnored)
{
    GameEffectsController controller;
    int told = 0;
    QObject::connect(&controller, &GameEffectsController::changed, [&] { ++told; });
    ASSERT_TRUE(controller.play(game_effects::confetti()));
    ASSERT_TRUE(controller.play(game_effects::confetti()));
    ASSERT_EQ(told, 2);

    controller.finish(1); // the replaced confetti ends
    // The comparison is by pointer and holds because game_effects::confetti() returns the same
    // object on each call.
    EXPECT_EQ(controller.current(), game_effects::confetti());
    EXPECT_EQ(told, 2);

    controller.finish(2);
    EXPECT_EQ(controller.current(), nullptr);
    EXPECT_EQ(told, 3);

    // Ending or stopping while idle must not emit changed, so told stays at 3.
    controller.finish(2); // nothing runs any more
    controller.stopAll();
    EXPECT_EQ(told, 3);

    // A new effect after the end has a new generation; the old number cannot end it.
    ASSERT_TRUE(controller.play(game_effects::fireworks()));
    controller.finish(2);
    EXPECT_EQ(controller.current(), game_effects::fireworks());
    // Only accepted plays count: two confetti and the fireworks make 3, and the end in between
    // adds nothing.
    EXPECT_EQ(controller.generation(), 3);
}

TEST(GameEffectsControllerTest, StopAllEndsAnyEffect)
{
    GameEffectsController controller;
    int told = 0;
    QObject::connect(&controller, &GameEffectsController::changed, [&] { ++told; });
    ASSERT_TRUE(controller.play(game_effects::spinShake()));
    controller.stopAll();
    EXPECT_EQ(controller.current(), nullptr);
    // Stopping clears the effect but keeps the number; told is 2 for the start and the stop.
    EXPECT_EQ(controller.generation(), 1);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(controller.play(std::make_shared<DiceRollEffect>(2, nullptr)));
}

TEST(GameEffectsControllerTest, DisposedControllerRefusesAndStaysSilent)
{
    GameEffectsController controller;
    int told = 0;
    QObject::connect(&controller, &GameEffectsController::changed, [&] { ++told; });
    ASSERT_TRUE(controller.play(game_effects::drumroll()));
    controller.dispose();
    EXPECT_TRUE(controller.disposed());
    EXPECT_FALSE(controller.play(game_effects::confetti()));
    // The number 1 is the right one, yet it has no effect after dispose. The drumroll stays
    // current instead of being cleared, and told keeps the 1 from its start.
    controller.finish(1);
    controller.stopAll();
    EXPECT_EQ(controller.generation(), 1);
    EXPECT_EQ(controller.current(), game_effects::drumroll());
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace kivoru
