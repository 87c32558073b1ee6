#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

// A recording that cannot start: no input device, a format the device does not take, a file
// that cannot be written.
class AudioRecorderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How to record. The file is always a WAV file of 16-bit linear PCM.
struct RecordConfig {
    int sampleRate = 44100;
    int numChannels = 1;
    int bitRate = 128000;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
    // On an audio interruption (the device goes away or is taken) the recording pauses.
    bool pauseOnInterruption = true;
};

// One recorder of the platform, on the interface thread.
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Whether the program may use the microphone (a platform may ask the user).
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into the file at the absolute path, ending a running recording first
    // (its file stays as written). Fails with AudioRecorderError; nothing is written then.
    virtual QCoro::Task<> start(RecordConfig config, QString path) = 0;
    // Ends the recording: the path of the file written, none when nothing was recording.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // The current input level in decibels: 0 at full scale, negative below it (-160 for
    // silence or when not recording).
    virtual double currentLevelDb() const = 0;
    // Frees the device; the recorder is not used afterwards.
    virtual void dispose() = 0;
};

// Makes recorders. The host registers the desktop implementation; tests a fake.
class AudioRecording : public RegisteredService<AudioRecording> {
public:
    virtual ~AudioRecording() = default;
    virtual std::unique_ptr<AudioRecorder> createRecorder() = 0;
};

extern template class RegisteredService<AudioRecording>;

} // namespace kivoru
