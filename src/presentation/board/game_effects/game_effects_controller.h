#pragma once

// Runs at most one game effect over a board. A tile action hands the controller a descriptor;
// the controller admits or refuses it, numbers every admitted effect with a generation and tells
// its listener (the host) after every change of the running effect.

#include "presentation/board/game_effects/game_effect.h"

#include <QObject>

namespace kivoru {

class GameEffectsController : public QObject {
    Q_OBJECT
public:
    explicit GameEffectsController(QObject *parent = nullptr);

    // Starts `effect`, or refuses it: false when disposed, when `effect` is null, or when an
    // effect runs, except that confetti over confetti and fireworks over fireworks restart.
    bool play(GameEffectPtr effect);
    // Ends the running effect when `generation` is the current one; otherwise does nothing.
    void finish(int generation);
    // Ends whatever effect runs.
    void stopAll();
    // From now on play answers false and finish/stopAll do nothing; listeners are dropped.
    void dispose();

    const GameEffectPtr &current() const { return m_current; }
    int generation() const { return m_generation; }
    bool disposed() const { return m_disposed; }

signals:
    // After every change of current().
    void changed();

private:
    void notify();

    GameEffectPtr m_current;
    int m_generation = 0;
    bool m_disposed = false;
};

} // namespace kivoru
