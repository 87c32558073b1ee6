#pragma once

// The base of every effect view. The host makes a view with its descriptor's data and
// `onFinished`, lays it over the whole board content and, on every frame of its one ticker,
// calls advance() with the time since the view was made. Views are pure functions of that
// time plus the parameters they drew when made, and paint in paintEvent.

#include "presentation/board/game_effects/effect_environment.h"

#include <QWidget>

#include <chrono>
#include <functional>

namespace kivoru {

class GameEffectView : public QWidget {
    Q_OBJECT
public:
    GameEffectView(EffectEnvironment environment, std::function<void()> onFinished, QWidget *parent = nullptr);

    // Moves the effect to `elapsed` since creation; frames may skip (callbacks due in the
    // skipped time still run, once). Calls update() when something changed.
    virtual void advance(std::chrono::milliseconds elapsed) = 0;
    // True for games that take every touch while they show (bubble pop, scratch card, reveal
    // timer); the others let touches through to the board.
    virtual bool capturesInput() const { return false; }
    // The time last given to advance().
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    bool finished() const { return m_finished; }

    // The host calls this before it removes the view: from then on the view calls nothing
    // (no onFinished, no onResult, no sound).
    void detach();
    bool detached() const { return m_detached; }

protected:
    const EffectEnvironment &environment() const { return m_environment; }
    void setElapsed(std::chrono::milliseconds elapsed) { m_elapsed = elapsed; }
    // Calls onFinished once, unless detached.
    void finishOnce();
    // Runs `callback` once unless detached; `done` is the view's own guard.
    void callOnce(bool &done, const std::function<void()> &callback);

private:
    EffectEnvironment m_environment;
    std::function<void()> m_onFinished;
    std::chrono::milliseconds m_elapsed{0};
    bool m_finished = false;
    bool m_detached = false;
};

} // namespace kivoru
