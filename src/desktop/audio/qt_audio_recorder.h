#pragma once

#include "platform/audio_recorder.h"

#include <QAudioDevice>
#include <QObject>

#include <functional>
#include <memory>

class QAudioSource;

namespace kivoru {

class WavSinkDevice;

// A recorder over Qt Multimedia's audio source on an input device, writing 16-bit PCM into a
// WAV file whose header is completed when the recording ends. Without an input device, or
// with one that does not take the format, start fails and no file is made. The desktop asks
// no permission. When the device goes away the recording pauses, and goes on when it returns.
class QtAudioRecorder : public QObject, public AudioRecorder {
public:
    using InputDeviceSource = std::function<QAudioDevice()>;

    // The default input device unless another source is given.
    explicit QtAudioRecorder(InputDeviceSource inputDevice = {});
    ~QtAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    double currentLevelDb() const override;
    void dispose() override;

private:
    std::optional<QString> finish();
    void onInputsChanged();

    InputDeviceSource m_inputDevice;
    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<WavSinkDevice> m_sink;
    bool m_pauseOnInterruption = true;
};

// Makes QtAudioRecorders.
class QtAudioRecording : public AudioRecording {
public:
    std::unique_ptr<AudioRecorder> createRecorder() override;
};

} // namespace kivoru
