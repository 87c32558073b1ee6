/*
 * Checks that a container hands out one shared audio player, made from the globally registered
 * AudioPlayback, and stops it when the container ends.
 */
#include "data/providers/audio_providers.h"

#include "support/fake_audio_player.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

TEST(AudioPlayerProviderTest, OneSharedPlayerFromTheRegisteredPlaybackStoppedWithTheContainer)
{
    const auto playback = std::make_shared<test::FakeAudioPlayback>();
    AudioPlayback::setInstance(playback);
    std::shared_ptr<AudioPlayer> kept;
    {
        ProviderContainer container;
        const std::shared_ptr<AudioPlayer> player = container.read(audioPlayerProvider);
        // Holds the player beyond the container's scope, so the stop seen below comes from the
        // container's end and not from the last pointer being dropped.
        kept = player;
        EXPECT_EQ(container.read(audioPlayerProvider), player);
        ASSERT_EQ(playback->players.size(), 1u);
        test::runTask(player->play(QStringLiteral("/media/audio/a.wav")));
        EXPECT_EQ(player->state(), AudioPlayer::State::playing);
        EXPECT_EQ(playback->players[0]->played, QStringList{"/media/audio/a.wav"});
    }
    EXPECT_EQ(playback->players[0]->stops, 1) << "the container's end stops the sound";
    EXPECT_EQ(kept->state(), AudioPlayer::State::stopped);
    // The registration is global to the process, and the next test needs it to be empty.
    AudioPlayback::setInstance(nullptr);
}

TEST(AudioPlayerProviderTest, WithoutARegisteredPlaybackEveryPlayFails)
{
    ProviderContainer container;
    // Reading the provider works without a playback; the error appears when the play task is run.
    const std::shared_ptr<AudioPlayer> player = container.read(audioPlayerProvider);
    EXPECT_THROW(test::runTask(player->play(QStringLiteral("/media/audio/a.wav"))), AudioPlaybackError);
}

} // namespace
} // namespace kivoru
