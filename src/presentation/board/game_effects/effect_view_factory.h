#pragma once

// Builds the view of an effect descriptor with the descriptor's data; the caller connects to
// the view's signals. Answers null for the spin-and-shake (the host moves the board content
// itself) and for an unknown descriptor.

#include "presentation/board/game_effects/game_effect.h"
#include "presentation/board/game_effects/game_effect_view.h"

#include <functional>

namespace kivoru {

using EffectViewFactory =
    std::function<GameEffectView *(const GameEffectPtr &effect, const EffectEnvironment &environment, QWidget *parent)>;

GameEffectView *createEffectView(const GameEffectPtr &effect, const EffectEnvironment &environment, QWidget *parent);

// Whether the host shows a view for `effect` (every descriptor but the spin-and-shake).
bool effectHasView(const GameEffectPtr &effect);

} // namespace kivoru
