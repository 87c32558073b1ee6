/*
 * Keeps the one running effect together with its generation number. play() fills the place,
 * finish() and stopAll() empty it, and each such change ends in changed(), on which a listener
 * reads current() again.
 */
#include "presentation/board/game_effects/game_effects_controller.h"

namespace kivoru {

GameEffectsController::GameEffectsController(QObject *parent) : QObject(parent) {}

bool GameEffectsController::play(GameEffectPtr effect)
{
    if (m_disposed || !effect) {
        return false;
    }
    if (m_current) {
        const bool confettiAgain = isEffect<ConfettiEffect>(effect) && isEffect<ConfettiEffect>(m_current);
        const bool fireworksAgain = isEffect<FireworksEffect>(effect) && isEffect<FireworksEffect>(m_current);
        if (!confettiAgain && !fireworksAgain) {
            return false;
        }
    }
    m_current = std::move(effect);
    // Raised before notify(), so the listener already sees the new number. When confetti restarts
    // as generation 2, a late finish(1) from the first run no longer matches and leaves the new
    // one alone.
    ++m_generation;
    notify();
    return true;
}

void GameEffectsController::finish(int generation)
{
    if (m_disposed || generation != m_generation || !m_current) {
        return;
    }
    m_current.reset();
    notify();
}

void GameEffectsController::stopAll()
{
    if (m_disposed || !m_current) {
        return;
    }
    m_current.reset();
    notify();
}

void GameEffectsController::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    disconnect(this, &GameEffectsController::changed, nullptr, nullptr);
}

void GameEffectsController::notify()
{
    if (!m_disposed) {
        emit changed();
    }
}

} // namespace kivoru
