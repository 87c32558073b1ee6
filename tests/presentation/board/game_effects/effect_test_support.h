#pragma once

// Hand-moved clock, recording haptics and scripted random numbers for the game effect tests.

#include "presentation/board/game_effects/effect_environment.h"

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

// Answers the scripted numbers in order, then `fallback` forever.
class ScriptedRandom final : public EffectRandom {
public:
    explicit ScriptedRandom(std::deque<double> script, double fallback = 0.5)
        : m_script(std::move(script)), m_fallback(fallback) {}
    double uniform() override {
        if (m_script.empty()) {
            return m_fallback;
        }
        const double value = m_script.front();
        m_script.pop_front();
        return value;
    }

private:
    std::deque<double> m_script;
    double m_fallback;
};

struct TestEffectEnvironment {
    std::shared_ptr<ManualEffectClock> clock = std::make_shared<ManualEffectClock>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::uint32_t seed = 7;

    EffectEnvironment environment() {
        EffectEnvironment environment = EffectEnvironment::defaults();
        environment.clock = clock;
        environment.haptics = haptics;
        auto counter = std::make_shared<std::uint32_t>(seed);
        environment.makeRandom = [counter] {
            return std::make_unique<GeneratorEffectRandom>((*counter)++);
        };
        return environment;
    }
};

} // namespace kivoru::test
