/*
 * Hands out the shared, immutable descriptors of the effects without data. Each accessor goes
 * through one template, whose static local builds the instance on the first call and returns that
 * same one afterwards.
 */
#include "presentation/board/game_effects/game_effect.h"

namespace kivoru::game_effects {

namespace {
template <typename T> const GameEffectPtr &single()
{
    static const GameEffectPtr instance = std::make_shared<const T>();
    return instance;
}
} // namespace

const GameEffectPtr &confetti()
{
    return single<ConfettiEffect>();
}
const GameEffectPtr &spinShake()
{
    return single<SpinShakeEffect>();
}
const GameEffectPtr &fireworks()
{
    return single<FireworksEffect>();
}
const GameEffectPtr &bubblePop()
{
    return single<BubblePopEffect>();
}
const GameEffectPtr &drumroll()
{
    return single<DrumrollEffect>();
}

} // namespace kivoru::game_effects
