#pragma once

// What an effect view needs from around it: a clock, a random source, haptics, sound and the
// tapped tile's picture. The host hands one environment to every view it makes; tests give
// their own pieces (a hand-moved clock, a seeded random source, recording haptics).

#include "domain/tile_entity.h"

#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <random>

namespace kivoru {

class AudioPlayer;

// Monotonic time in ms. The host's frame ticker reads it on every frame.
class EffectClock {
public:
    virtual ~EffectClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};
// The real monotonic clock.
std::shared_ptr<EffectClock> steadyEffectClock();

// Numbers for the random parameters an effect draws when it is created.
class EffectRandom {
public:
    virtual ~EffectRandom() = default;
    // Uniform in [0, 1).
    virtual double uniform() = 0;
    // Uniform in [low, high).
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // Uniform integer in [0, count); count > 0.
    int below(int count);
};

// Mersenne twister. Unseeded (seeded from the device's entropy) for the program, seeded in
// tests.
class GeneratorEffectRandom final : public EffectRandom {
public:
    GeneratorEffectRandom();
    explicit GeneratorEffectRandom(std::uint32_t seed);
    double uniform() override;

private:
    std::mt19937 m_engine;
};

// Touch feedback. The desktop has none; the test form records what was asked.
class Haptics {
public:
    enum class Kind { selectionClick, lightImpact, mediumImpact, heavyImpact, vibrate };
    virtual ~Haptics() = default;
    virtual void feedback(Kind kind) = 0;
};
// Does nothing: desktops give no touch feedback.
std::shared_ptr<Haptics> desktopHaptics();

struct EffectEnvironment {
    std::shared_ptr<EffectClock> clock;
    std::function<std::unique_ptr<EffectRandom>()> makeRandom;
    std::shared_ptr<Haptics> haptics;
    // A player owned by one view (the drumroll's, the reveal timer's clicks); null when the
    // device cannot play sound, and the view then runs silently.
    std::function<std::unique_ptr<AudioPlayer>()> makeAudioPlayer;
    // The absolute path of a bundled sound ("sounds/drumroll.mp3"); empty when it is missing.
    std::function<QString(const QString &assetPath)> soundAssetPath;
    // The picture a tile shows, decoded at `size`; a null image when it has none (the view
    // then draws a placeholder). May answer later: `ready` is called on the UI thread.
    std::function<void(const TileEntityPtr &tile, QSize size, std::function<void(QImage)> ready)> tilePicture;

    // Real clock, unseeded random numbers, no haptics, no sound, no pictures.
    static EffectEnvironment defaults();
};

} // namespace kivoru
