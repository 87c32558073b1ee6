/*
 * Records the audio input into a 16-bit PCM WAV file. start() lets a WavSinkDevice write a header
 * with a data size of zero and then connects it to a QAudioSource, which pushes samples into
 * writeData(). finish() stops the source, rewrites the header with the counted bytes and returns
 * the path. stop(), dispose(), the destructor and a new start() all go through finish(), which
 * does nothing when no recording is under way.
 */
#include "desktop/audio/qt_audio_recorder.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kivoru {

namespace {

// WAV numbers are little-endian, and shifting gives that order on any host: 44100 is 0xAC44 and
// becomes the bytes 44 AC 00 00.
void putU32(char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

// Writes a chunk tag's characters without its terminating zero.
template <std::size_t N> void putTag(char *at, const char (&tag)[N])
{
    std::copy_n(tag, N - 1, at);
}

// The 44-byte header of 16-bit PCM.
QByteArray pcmHeader(int sampleRate, int channels, std::uint32_t dataBytes)
{
    // The zero fill supplies the high bytes of the two-byte fields, of which only the low byte is
    // set below.
    QByteArray header(44, '\0');
    char *h = header.data();
    putTag(h, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    putU32(h + 4, 36 + dataBytes);
    putTag(h + 8, "WAVEfmt ");
    putU32(h + 16, 16);
    h[20] = 1; // PCM
    h[22] = char(channels);
    putU32(h + 24, std::uint32_t(sampleRate));
    // Bytes per second: 16000 samples on one channel at 2 bytes each give 32000.
    putU32(h + 28, std::uint32_t(sampleRate * channels * 2));
    h[32] = char(channels * 2);
    h[34] = 16;
    putTag(h + 36, "data");
    putU32(h + 40, dataBytes);
    return header;
}

} // namespace

// Takes the samples the audio source pushes and writes them after a WAV header; remembers
// the loudest sample of the latest block for the level.
class WavSinkDevice : public QIODevice {
public:
    WavSinkDevice(const QString &path, int sampleRate, int channels)
        : m_file(path), m_sampleRate(sampleRate), m_channels(channels)
    {
    }

    bool begin()
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Reserves the first 44 bytes, so the samples follow at their final place and end() can
        // overwrite the header without moving them.
        if (m_file.write(pcmHeader(m_sampleRate, m_channels, 0)) != 44)
            return false;
        return open(QIODevice::WriteOnly);
    }

    // Completes the header; the file is whole afterwards.
    void end()
    {
        // A repeated call, or one after a failed open, has nothing to complete.
        if (!m_file.isOpen())
            return;
        const std::uint32_t bytes = std::uint32_t(m_dataBytes);
        if (m_file.seek(0))
            m_file.write(pcmHeader(m_sampleRate, m_channels, bytes));
        m_file.close();
        close();
    }

    QString path() const { return m_file.fileName(); }
    float peak() const { return m_peak.load(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_file.write(data, length);
        // Counts only what the file took, so that the size in the header agrees with the samples
        // present.
        if (written > 0)
            m_dataBytes += written;
        int peak = 0;
        // The bound leaves out an odd last byte. Copying with memcpy avoids reading a sample from
        // an unaligned address.
        for (qint64 i = 0; i + 1 < length; i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, data + i, 2);
            // Widened to int first, because the magnitude of -32768 does not fit into 16 bits.
            peak = std::max(peak, std::abs(int(sample)));
        }
        // Scales to 0..1: a magnitude of 16384 gives 0.5, and 32768 gives 1.0.
        m_peak.store(float(peak) / 32768.0f);
        return written < 0 ? -1 : length;
    }

private:
    QFile m_file;
    int m_sampleRate;
    int m_channels;
    qint64 m_dataBytes = 0;
    // Atomic, so the level can be read while samples are being written on another thread.
    std::atomic<float> m_peak{0.0f};
};

// The fallback asks for the default input at each start(), so a change of the default device
// applies to the next recording.
QtAudioRecorder::QtAudioRecorder(InputDeviceSource inputDevice)
    : m_inputDevice(inputDevice ? std::move(inputDevice)
                                : InputDeviceSource([] { return QMediaDevices::defaultAudioInput(); }))
{
}

QtAudioRecorder::~QtAudioRecorder()
{
    finish();
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    co_return true;
}

QCoro::Task<> QtAudioRecorder::start(RecordConfig config, QString path)
{
    // A recording still under way is completed and its file kept before the new one begins.
    finish();
    const QAudioDevice device = m_inputDevice();
    if (device.isNull())
        throw AudioRecorderError("no audio input device");
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw AudioRecorderError("the audio input does not record 16-bit PCM at this rate");

    auto sink = std::make_unique<WavSinkDevice>(path, config.sampleRate, config.numChannels);
    if (!sink->begin()) {
        QFile::remove(path);
        throw AudioRecorderError("cannot write " + path.toStdString());
    }
    auto source = std::make_unique<QAudioSource>(device, format);
    source->start(sink.get());
    // On failure the source is stopped before the sink is closed, and the file is removed last, so
    // no header without samples stays behind.
    if (source->error() != QAudio::NoError) {
        source->stop();
        sink->end();
        QFile::remove(path);
        throw AudioRecorderError("the audio input did not start");
    }
    // The members are set only after the source has started; a failed start() leaves the recorder
    // idle.
    m_device = device;
    m_pauseOnInterruption = config.pauseOnInterruption;
    m_sink = std::move(sink);
    m_source = std::move(source);
    // One device watcher serves all recorders and is never deleted. The unique connection keeps
    // repeated starts from running onInputsChanged() several times per change.
    static QMediaDevices *devices = new QMediaDevices;
    connect(devices, &QMediaDevices::audioInputsChanged, this, &QtAudioRecorder::onInputsChanged, Qt::UniqueConnection);
    co_return;
}

// Suspends the recording when its own device disappears and resumes it when a device with the same
// id is back. Changes to other inputs have no effect, and the samples go on in the same file.
void QtAudioRecorder::onInputsChanged()
{
    if (!m_source || !m_pauseOnInterruption)
        return;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const bool present = std::any_of(inputs.begin(), inputs.end(),
                                     [this](const QAudioDevice &input) { return input.id() == m_device.id(); });
    if (!present && m_source->state() == QAudio::ActiveState)
        m_source->suspend();
    else if (present && m_source->state() == QAudio::SuspendedState)
        m_source->resume();
}

std::optional<QString> QtAudioRecorder::finish()
{
    if (!m_sink)
        return std::nullopt;
    // The source must stop before the sink is closed and destroyed, as it writes into the sink
    // through a plain pointer.
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_sink->end();
    const QString path = m_sink->path();
    m_sink.reset();
    return path;
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stop()
{
    co_return finish();
}

double QtAudioRecorder::currentLevelDb() const
{
    const float peak = m_sink ? m_sink->peak() : 0.0f;
    // Silence is handled apart because the logarithm of zero is minus infinity. A peak of 1.0
    // gives 0 dB, 0.5 about -6 dB, and the smallest sample, 1/32768, about -90 dB.
    if (peak <= 0.0f)
        return -160.0;
    return std::max(-160.0, 20.0 * std::log10(double(peak)));
}

void QtAudioRecorder::dispose()
{
    finish();
}

std::unique_ptr<AudioRecorder> QtAudioRecording::createRecorder()
{
    return std::make_unique<QtAudioRecorder>();
}

} // namespace kivoru
