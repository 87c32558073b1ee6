#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kivoru {

// A sound file that cannot be played: missing, unreadable or not a sound.
class AudioPlaybackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plays sound files (WAV, MP3) of the device, one at a time.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { stopped, playing, completed };
    Q_ENUM(State)

    // Plays the file at the absolute path, ending what plays now. Ends once the sound has
    // started (or has already played to its end); fails with AudioPlaybackError when the file
    // cannot be played. A later play or stop before the start ends it without error.
    virtual QCoro::Task<> play(QString absolutePath) = 0;
    // Ends the sound now: the state becomes stopped, completed() is not emitted.
    virtual void stop() = 0;
    virtual State state() const = 0;

Q_SIGNALS:
    // A sound played to its end.
    void completed();
    void stateChanged(kivoru::AudioPlayer::State state);
};

// Makes audio players. The host registers the desktop implementation; tests a fake.
class AudioPlayback : public RegisteredService<AudioPlayback> {
public:
    virtual ~AudioPlayback() = default;
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

extern template class RegisteredService<AudioPlayback>;

} // namespace kivoru
