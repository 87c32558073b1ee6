/*
 * Supplies the default environment of an effect view and the base class's one-shot signals. By
 * default the clock is steady and the random generator is seeded from random_device, while
 * haptics, sound and pictures do nothing or answer empty. finishOnce() and showResultOnce() each
 * keep their own latch, and detach() silences both.
 */
#include "presentation/board/game_effects/game_effect_view.h"

#include "platform/audio_player.h"

#include <QDir>

namespace kivoru {

namespace {

class SteadyEffectClock final : public EffectClock {
public:
    std::chrono::milliseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

class SilentHaptics final : public Haptics {
public:
    void feedback(Kind) override {}
};

} // namespace

std::shared_ptr<EffectClock> steadyEffectClock()
{
    static const auto clock = std::make_shared<SteadyEffectClock>();
    return clock;
}

std::shared_ptr<Haptics> desktopHaptics()
{
    static const auto haptics = std::make_shared<SilentHaptics>();
    return haptics;
}

int EffectRandom::below(int count)
{
    if (count <= 1) {
        return 0;
    }
    const int value = static_cast<int>(uniform() * count);
    // A draw of exactly 1 would give count itself, so the last index caps it: for count 6, a draw
    // of 0.5 gives 3 and 1.0 gives 5.
    return value >= count ? count - 1 : value;
}

GeneratorEffectRandom::GeneratorEffectRandom() : m_engine(std::random_device{}()) {}

GeneratorEffectRandom::GeneratorEffectRandom(std::uint32_t seed) : m_engine(seed) {}

double GeneratorEffectRandom::uniform()
{
    return std::generate_canonical<double, 53>(m_engine);
}

EffectEnvironment EffectEnvironment::defaults()
{
    EffectEnvironment environment;
    environment.clock = steadyEffectClock();
    environment.makeRandom = [] { return std::make_unique<GeneratorEffectRandom>(); };
    environment.haptics = desktopHaptics();
    environment.makeAudioPlayer = [] { return std::unique_ptr<AudioPlayer>(); };
    environment.soundAssetPath = [](const QString &) { return QString(); };
    // ready runs inside this call, so the null image arrives before the request returns.
    environment.tilePicture = [](const TileEntityPtr &, QSize, std::function<void(QImage)> ready) { ready(QImage()); };
    return environment;
}

GameEffectView::GameEffectView(EffectEnvironment environment, QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment))
{
}

void GameEffectView::detach()
{
    m_detached = true;
}

void GameEffectView::finishOnce()
{
    if (m_finished || m_detached) {
        return;
    }
    // Set before the signal goes out, so a slot that leads back here emits nothing twice.
    m_finished = true;
    emit finished();
}

void GameEffectView::showResultOnce()
{
    if (m_resultShown || m_detached) {
        return;
    }
    m_resultShown = true;
    emit resultShown();
}

} // namespace kivoru
