/*
 * Turns an effect descriptor into the widget that plays it, by testing its dynamic type branch by
 * branch and passing on the data it carries. The views are created with `parent`, which deletes
 * them under Qt's ownership rules; with a null parent the caller owns the result.
 */
#include "presentation/board/game_effects/effect_view_factory.h"

#include "presentation/board/game_effects/bubble_pop_effect.h"
#include "presentation/board/game_effects/coin_toss_effect.h"
#include "presentation/board/game_effects/confetti_effect.h"
#include "presentation/board/game_effects/dice_roll_effect.h"
#include "presentation/board/game_effects/drumroll_effect.h"
#include "presentation/board/game_effects/emoji_rain_effect.h"
#include "presentation/board/game_effects/fireworks_effect.h"
#include "presentation/board/game_effects/reveal_timer_effect.h"
#include "presentation/board/game_effects/scratch_card_effect.h"

namespace kivoru {

namespace {
// Null when the descriptor is of another type, so an `if` can test and bind in one step. The
// pointer is borrowed from `effect` and must not outlive it.
template <typename T> const T *as(const GameEffectPtr &effect)
{
    return dynamic_cast<const T *>(effect.get());
}
} // namespace

bool effectHasView(const GameEffectPtr &effect)
{
    // Rules out only null and the spin-and-shake. A new descriptor type counts as having a view at
    // once, so it also needs a branch in createEffectView().
    return effect && !isEffect<SpinShakeEffect>(effect);
}

GameEffectView *createEffectView(const GameEffectPtr &effect, const EffectEnvironment &environment, QWidget *parent)
{
    if (!effect) {
        return nullptr;
    }
    if (isEffect<ConfettiEffect>(effect)) {
        return new ConfettiEffectView(environment, parent);
    }
    if (const auto *dice = as<DiceRollEffect>(effect)) {
        // The result is already fixed in the descriptor, so the view is told which face to show.
        return new DiceRollEffectView(environment, dice->value, parent);
    }
    if (const auto *coin = as<CoinTossEffect>(effect)) {
        return new CoinTossEffectView(environment, coin->isHeads, parent);
    }
    if (isEffect<FireworksEffect>(effect)) {
        return new FireworksEffectView(environment, parent);
    }
    if (const auto *rain = as<EmojiRainEffect>(effect)) {
        return new EmojiRainEffectView(environment, rain->tile, parent);
    }
    if (isEffect<BubblePopEffect>(effect)) {
        return new BubblePopEffectView(environment, parent);
    }
    if (const auto *card = as<ScratchCardEffect>(effect)) {
        return new ScratchCardEffectView(environment, card->tile, parent);
    }
    if (isEffect<DrumrollEffect>(effect)) {
        return new DrumrollEffectView(environment, parent);
    }
    if (const auto *timer = as<RevealTimerEffect>(effect)) {
        return new RevealTimerEffectView(environment, timer->tile, parent);
    }
    // The spin-and-shake has no view (the host moves the board content itself).
    return nullptr;
}

} // namespace kivoru
