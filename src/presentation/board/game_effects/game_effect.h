#pragma once

// The descriptors of the short game effects that tile actions start over a board. The
// controller and the host tell them apart by their class alone; a descriptor without data
// exists once (see the constants below).

#include "domain/tile_entity.h"

#include <functional>
#include <memory>

namespace kivoru {

struct GameEffect {
    virtual ~GameEffect() = default;
};
using GameEffectPtr = std::shared_ptr<const GameEffect>;

struct ConfettiEffect final : GameEffect {};
struct SpinShakeEffect final : GameEffect {};
struct FireworksEffect final : GameEffect {};
struct BubblePopEffect final : GameEffect {};
struct DrumrollEffect final : GameEffect {};

struct DiceRollEffect final : GameEffect {
    DiceRollEffect(int value, std::function<void()> onResult) : value(value), onResult(std::move(onResult)) {}
    // The face that the die settles on, 1 to 6, drawn by the caller.
    int value;
    // Called once, when the face shows (the host runs it on the view's resultShown()).
    std::function<void()> onResult;
};

struct CoinTossEffect final : GameEffect {
    CoinTossEffect(bool isHeads, std::function<void()> onResult) : isHeads(isHeads), onResult(std::move(onResult)) {}
    bool isHeads;
    // Called once, when the side shows.
    std::function<void()> onResult;
};

// Effects that show the picture of the tile that was tapped.
struct EmojiRainEffect final : GameEffect {
    explicit EmojiRainEffect(TileEntityPtr tile) : tile(std::move(tile)) {}
    TileEntityPtr tile;
};
struct ScratchCardEffect final : GameEffect {
    explicit ScratchCardEffect(TileEntityPtr tile) : tile(std::move(tile)) {}
    TileEntityPtr tile;
};
struct RevealTimerEffect final : GameEffect {
    explicit RevealTimerEffect(TileEntityPtr tile) : tile(std::move(tile)) {}
    TileEntityPtr tile;
};

// The one instance of each descriptor without data.
namespace game_effects {
const GameEffectPtr &confetti();
const GameEffectPtr &spinShake();
const GameEffectPtr &fireworks();
const GameEffectPtr &bubblePop();
const GameEffectPtr &drumroll();
} // namespace game_effects

template <typename T> bool isEffect(const GameEffectPtr &effect)
{
    return effect && dynamic_cast<const T *>(effect.get()) != nullptr;
}

} // namespace kivoru
