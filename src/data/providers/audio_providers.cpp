#include "data/providers/audio_providers.h"

namespace kivoru {

namespace {

class MissingAudioPlayer : public AudioPlayer {
public:
    QCoro::Task<> play(QString) override
    {
        throw AudioPlaybackError("no audio playback is installed");
        // Never reached, but it makes play a coroutine, so the error surfaces on awaiting.
        co_return;
    }
    void stop() override {}
    State state() const override { return State::stopped; }
};

} // namespace

const Provider<std::shared_ptr<AudioPlayer>> audioPlayerProvider(QStringLiteral("audioPlayerProvider"), [](Ref &ref) {
    std::shared_ptr<AudioPlayer> player;
    if (const std::shared_ptr<AudioPlayback> playback = AudioPlayback::instance())
        player = playback->createPlayer();
    else
        player = std::make_shared<MissingAudioPlayer>();
    ref.onDispose([player] { player->stop(); });
    return player;
});

} // namespace kivoru
