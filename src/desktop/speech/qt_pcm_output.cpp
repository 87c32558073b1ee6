#include "desktop/speech/qt_pcm_output.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kFeedMs = 10;
// How long past the expected end the playback clock may lag before the utterance counts as
// played anyway (the sound goes on), and how much longer before the sink is stopped.
constexpr int kClockGraceMs = 1000;
constexpr int kLastChanceMs = 5000;

} // namespace

QtPcmOutput::QtPcmOutput()
{
    m_feeder.setInterval(kFeedMs);
    connect(&m_feeder, &QTimer::timeout, this, &QtPcmOutput::feed);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reported) {
            close();
            return;
        }
        // The clock lags (or stands): the utterance counts as played, its sound goes on.
        m_reported = true;
        m_deadline.start(kLastChanceMs);
        Q_EMIT played();
    });
}

QtPcmOutput::~QtPcmOutput()
{
    close();
    // Qt's audio sink runs the event loop while it is destroyed, so it goes later.
    if (m_sink)
        m_sink.release()->deleteLater();
}

bool QtPcmOutput::isAvailable()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

void QtPcmOutput::begin(int sampleRate, double volume)
{
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!m_sink || m_format.sampleRate() != sampleRate || m_device != device.id()) {
        m_format = QAudioFormat();
        m_format.setSampleRate(sampleRate);
        m_format.setChannelCount(1);
        m_format.setSampleFormat(QAudioFormat::Int16);
        if (m_sink)
            m_sink.release()->deleteLater();
        m_sink = std::make_unique<QAudioSink>(device, m_format);
        m_device = device.id();
        connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (!m_open)
                return;
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
                const int error = int(m_sink->error());
                close();
                Q_EMIT failed(QStringLiteral("the audio output stopped (error %1)").arg(error));
            } else if (state == QAudio::IdleState && m_finishing && m_handed == m_pending.size()) {
                // Run dry after everything, the closing silence too, was handed over.
                donePlaying();
            }
        });
    }
    m_sink->setVolume(volume);
    m_open = true;
}

void QtPcmOutput::write(const QByteArray &samples)
{
    if (!m_open || m_finishing || samples.isEmpty())
        return;
    m_pending.append(samples);
    m_writtenUs += m_format.durationForBytes(static_cast<qint32>(samples.size()));
    if (!m_input) {
        m_input = m_sink->start();
        if (!m_input) {
            const int error = int(m_sink->error());
            close();
            Q_EMIT failed(QStringLiteral("the audio output did not open (error %1)").arg(error));
            return;
        }
        m_feeder.start();
    }
    feed();
}

void QtPcmOutput::finish()
{
    if (!m_open || m_finishing)
        return;
    m_finishing = true;
    if (!m_input) {
        close();
        QMetaObject::invokeMethod(this, &QtPcmOutput::played, Qt::QueuedConnection);
        return;
    }
    // Silence after the end lets the sound server's start threshold be reached by even the
    // shortest utterance; only the speech before it is waited for.
    m_pending.append(QByteArray(static_cast<qsizetype>(std::max<qint64>(m_sink->bufferSize(), 0)), '\0'));
    const qint64 remainingUs = std::max<qint64>(0, m_writtenUs - m_sink->processedUSecs());
    m_deadline.start(static_cast<int>(remainingUs / 1000) + kClockGraceMs);
    feed();
}

void QtPcmOutput::stop()
{
    close();
}

void QtPcmOutput::feed()
{
    if (!m_input)
        return;
    const qsizetype room = std::min<qsizetype>(m_sink->bytesFree(), m_pending.size() - m_handed);
    if (room > 0) {
        const qint64 taken = m_input->write(m_pending.constData() + m_handed, room);
        if (taken > 0)
            m_handed += taken;
    }
    if (m_finishing && m_sink->processedUSecs() >= m_writtenUs)
        donePlaying();
}

void QtPcmOutput::donePlaying()
{
    if (!m_finishing)
        return;
    const bool report = !m_reported;
    // What is left is the closing silence.
    close();
    if (report)
        Q_EMIT played();
}

void QtPcmOutput::close()
{
    m_feeder.stop();
    m_deadline.stop();
    m_finishing = false;
    m_reported = false;
    m_open = false;
    if (m_input) {
        m_input = nullptr;
        m_sink->stop();
    }
    m_pending.clear();
    m_handed = 0;
    m_writtenUs = 0;
}

} // namespace kivoru
