/*
 * Supplies the parts of an EffectEnvironment that a test must control. The test keeps shared
 * pointers to the same clock and haptics that it hands out, so it can move time and read the
 * recorded feedback while an effect runs. Time stands still until advance or set is called.
 */
#pragma once

// Hand-moved clock, recording haptics and scripted random numbers for the game effect tests.

#include "presentation/board/game_effects/effect_environment.h"
#include "presentation/board/game_effects/scripted_random.h"

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace kivoru::test {

class ManualEffectClock final : public EffectClock {
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void advance(std::chrono::milliseconds by) { m_now += by; }
    void set(std::chrono::milliseconds to) { m_now = to; }

private:
    std::chrono::milliseconds m_now{100000};
};

class RecordingHaptics final : public Haptics {
public:
    void feedback(Kind kind) override { kinds.push_back(kind); }
    std::vector<Kind> kinds;
};

struct TestEffectEnvironment {
    std::shared_ptr<ManualEffectClock> clock = std::make_shared<ManualEffectClock>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::uint32_t seed = 7;

    EffectEnvironment environment()
    {
        EffectEnvironment environment = EffectEnvironment::defaults();
        environment.clock = clock;
        environment.haptics = haptics;
        // Copies of the function share this counter, so successive generators get seeds 7, 8, 9
        // and so on. Another call of environment() starts again from seed.
        auto counter = std::make_shared<std::uint32_t>(seed);
        environment.makeRandom = [counter] { return std::make_unique<GeneratorEffectRandom>((*counter)++); };
        return environment;
    }
};

} // namespace kivoru::test
