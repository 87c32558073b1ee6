#pragma once

#include "platform/audio_player.h"
#include "platform/completion.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>

#include <exception>
#include <memory>

namespace kivoru {

// A player over Qt Multimedia's media player on the default output device (decoding through
// the GStreamer plug-ins on Linux). Without an output device a sound plays to its end at once.
class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    QCoro::Task<> play(QString absolutePath) override;
    void stop() override;
    State state() const override { return m_state; }

private:
    struct Start {
        Completion settled;
        std::exception_ptr error;
    };

    void onMediaStatus(QMediaPlayer::MediaStatus status);
    void onError(QMediaPlayer::Error error, const QString &message);
    void settleStart(std::exception_ptr error = nullptr);
    void setState(State state);

    QMediaPlayer m_player;
    QAudioOutput m_output;
    State m_state = State::stopped;
    std::shared_ptr<Start> m_start;
    // A sound that neither starts nor fails within this time fails.
    QTimer m_startLimit;
};

// Makes QtAudioPlayers.
class QtAudioPlayback : public AudioPlayback {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
};

} // namespace kivoru
