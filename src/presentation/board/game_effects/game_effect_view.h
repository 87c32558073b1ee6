#pragma once

// The base of every effect view. The host makes a view with its descriptor's data, listens to
// its signals, lays it over the whole board content and, on every frame of its one ticker,
// calls advance() with the time since the view was made. Views are pure functions of that
// time plus the parameters they drew when made, and paint in paintEvent.

#include "presentation/board/game_effects/effect_environment.h"

#include <QWidget>

#include <chrono>

namespace kivoru {

class GameEffectView : public QWidget {
    Q_OBJECT
public:
    explicit GameEffectView(EffectEnvironment environment, QWidget *parent = nullptr);

    // Moves the effect to `elapsed` since creation; frames may skip (signals due in the
    // skipped time are still emitted, once). Calls update() when something changed.
    virtual void advance(std::chrono::milliseconds elapsed) = 0;
    // True for games that take every touch while they show (bubble pop, scratch card, reveal
    // timer); the others let touches through to the board.
    virtual bool capturesInput() const { return false; }
    // The time last given to advance().
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    bool isFinished() const { return m_finished; }

    // The host calls this before it removes the view: from then on the view emits nothing
    // (no finished, no resultShown) and plays no sound.
    void detach();
    bool detached() const { return m_detached; }

signals:
    // The effect has run its course (or the person closed the game); emitted once.
    void finished();
    // The outcome of a game of chance (the die's face, the coin's side) shows; emitted once,
    // only by the views that have an outcome.
    void resultShown();

protected:
    const EffectEnvironment &environment() const { return m_environment; }
    void setElapsed(std::chrono::milliseconds elapsed) { m_elapsed = elapsed; }
    // Emits finished() once, unless detached.
    void finishOnce();
    // Emits resultShown() once, unless detached.
    void showResultOnce();

private:
    EffectEnvironment m_environment;
    std::chrono::milliseconds m_elapsed{0};
    bool m_finished = false;
    bool m_resultShown = false;
    bool m_detached = false;
};

} // namespace kivoru
