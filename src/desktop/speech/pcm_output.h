#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kivoru {

// Where synthesised speech is played: 16-bit mono PCM, one utterance at a time. The desktop
// one is a Qt Multimedia audio sink; tests and measurements use their own.
class PcmOutput : public QObject {
    Q_OBJECT
public:
    // Whether an output device is there now.
    virtual bool isAvailable() = 0;
    // Begins an utterance at the sample rate and volume (0 to 1), ending a running one without
    // played().
    virtual void begin(int sampleRate, double volume) = 0;
    // More samples of the utterance.
    virtual void write(const QByteArray &samples) = 0;
    // No more samples come: played() follows once the last one has been played.
    virtual void finish() = 0;
    // Drops what has not been played yet; no played() follows.
    virtual void stop() = 0;

Q_SIGNALS:
    // The utterance's last sample has been played.
    void played();
    // The device gave up on the utterance; nothing more of it plays.
    void failed(const QString &reason);
};

} // namespace kivoru
