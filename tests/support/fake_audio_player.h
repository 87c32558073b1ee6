#pragma once

// An audio player that plays nothing: it writes down what it was asked to play, fails for the
// paths it is told to, and completes a sound when the test says so.

#include "platform/audio_player.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace kivoru::test {

class FakeAudioPlayer : public AudioPlayer {
public:
    // Every path play() was given, in order.
    QStringList played;
    // Paths whose play fails with AudioPlaybackError.
    QSet<QString> failing;
    int stops = 0;

    QCoro::Task<> play(QString absolutePath) override
    {
        played.append(absolutePath);
        if (failing.contains(absolutePath)) {
            setState(State::stopped);
            throw AudioPlaybackError("cannot play " + absolutePath.toStdString());
        }
        setState(State::playing);
        co_return;
    }
    void stop() override
    {
        ++stops;
        setState(State::stopped);
    }
    State state() const override { return m_state; }

    // The sound plays to its end.
    void complete()
    {
        setState(State::completed);
        Q_EMIT completed();
    }

private:
    void setState(State state)
    {
        if (m_state == state)
            return;
        m_state = state;
        Q_EMIT stateChanged(state);
    }

    State m_state = State::stopped;
};

// Makes FakeAudioPlayers and keeps track of them.
class FakeAudioPlayback : public AudioPlayback {
public:
    std::vector<FakeAudioPlayer *> players;

    std::unique_ptr<AudioPlayer> createPlayer() override
    {
        auto player = std::make_unique<FakeAudioPlayer>();
        players.push_back(player.get());
        return player;
    }
};

} // namespace kivoru::test
