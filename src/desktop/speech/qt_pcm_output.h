#pragma once

#include "desktop/speech/pcm_output.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QTimer>

#include <memory>

class QAudioSink;
class QIODevice;

namespace kivoru {

// PCM played through Qt Multimedia's audio sink on the default output device. Samples are
// pushed to the sink as it has room for them (pulled by the sink, Qt 6.4 hands the sound server
// only whole periods and can stall below its start threshold after an underrun). The last
// sample counts as played when the sink's playback clock has passed it, or when the sink has
// run dry after everything was handed over; a clock that lags more than a second behind counts
// it as played while the sound goes on.
class QtPcmOutput : public PcmOutput {
    Q_OBJECT
public:
    QtPcmOutput();
    ~QtPcmOutput() override;

    bool isAvailable() override;
    void begin(int sampleRate, double volume) override;
    void write(const QByteArray &samples) override;
    void finish() override;
    void stop() override;

private:
    // Hands the sink what it has room for; after finish(), checks whether all has been played.
    void feed();
    void donePlaying();
    void close();

    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_device;
    QAudioFormat m_format;
    // The sink's input while an utterance plays; null before the first samples.
    QIODevice *m_input = nullptr;
    bool m_open = false;
    // What is not yet handed to the sink.
    QByteArray m_pending;
    qsizetype m_handed = 0;
    // Microseconds of speech written for this utterance (the silence added at the end excluded).
    qint64 m_writtenUs = 0;
    bool m_finishing = false;
    // played() was emitted before the clock reached the end.
    bool m_reported = false;
    QTimer m_feeder;
    QTimer m_deadline;
};

} // namespace kivoru
