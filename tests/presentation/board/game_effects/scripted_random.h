#pragma once

// Random numbers a test chose, for the game effects and the tile actions that start them.

#include "presentation/board/game_effects/effect_environment.h"

#include <deque>
#include <vector>

namespace kivoru::test {

// Answers the scripted numbers in order, then `fallback` forever.
class ScriptedRandom final : public EffectRandom {
public:
    explicit ScriptedRandom(const std::vector<double> &script, double fallback = 0.5)
        : m_script(script.begin(), script.end()), m_fallback(fallback)
    {
    }
    double uniform() override
    {
        if (m_script.empty())
            return m_fallback;
        const double value = m_script.front();
        m_script.pop_front();
        return value;
    }

private:
    std::deque<double> m_script;
    double m_fallback;
};

} // namespace kivoru::test
