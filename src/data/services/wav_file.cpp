/*
 * Converts between WAV bytes and float samples. Decoding walks the chunks, takes the format from
 * one and splits the interleaved samples of the first data chunk into a list per channel; encoding
 * puts a fixed header before a single channel. The byte helpers spell out little-endian order, so
 * the result does not depend on the machine. The file functions add only reading and writing
 * around decodeWav and encodeWav.
 */
#include "data/services/wav_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivoru {

namespace {

void putU16(QByteArray &out, std::uint16_t value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

void putU32(QByteArray &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xff));
}

// Does not check bounds: the caller makes sure that at + 1 lies inside. The unsigned casts stop a
// byte such as 0xff from spreading its sign; 0x34 followed by 0x12 gives 0x1234.
std::uint16_t u16At(const QByteArray &bytes, qsizetype at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

std::uint32_t u32At(const QByteArray &bytes, qsizetype at)
{
    return std::uint32_t(u16At(bytes, at)) | (std::uint32_t(u16At(bytes, at + 2)) << 16);
}

constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t extensibleFormat = 0xfffe;

struct WavFormat {
    int channels = 0;
    int sampleRate = 0;
};

// The body of a "fmt " chunk of `size` bytes (16 or more, all present); only 16-bit PCM passes.
WavFormat readWavFormat(const QByteArray &bytes, qsizetype body, std::uint32_t size)
{
    std::uint16_t code = u16At(bytes, body);
    // The sub-format's code fills bytes 24 and 25, hence the 26. A shorter chunk keeps the
    // extensible code and is refused below.
    if (code == extensibleFormat && size >= 26)
        code = u16At(bytes, body + 24); // the sub-format's leading code
    WavFormat format;
    format.channels = u16At(bytes, body + 2);
    // A rate above 2147483647 turns negative here and fails the check below.
    format.sampleRate = int(u32At(bytes, body + 4));
    const int bits = u16At(bytes, body + 14);
    if (code != pcmFormat || bits != 16)
        throw WavFormatError("not 16-bit PCM");
    if (format.channels < 1 || format.sampleRate < 1)
        throw WavFormatError("no channels or no sample rate");
    return format;
}

// The whole frames of `size` bytes of interleaved samples from `body` on.
WavAudio readWavSamples(const QByteArray &bytes, qsizetype body, qsizetype size, const WavFormat &format)
{
    const int channels = format.channels;
    // A frame cut short at the end is dropped: 10 bytes of stereo, at 4 bytes a frame, give 2
    // frames.
    const qsizetype frames = size / (qsizetype{2} * channels);
    WavAudio audio;
    audio.sampleRate = format.sampleRate;
    audio.channels.assign(std::size_t(channels), std::vector<float>(std::size_t(frames)));
    for (qsizetype frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            // The signed cast brings the sign back: 0x8000 becomes -32768 and so exactly -1, while
            // the highest value, 32767, stays just below 1.
            const auto raw = std::int16_t(u16At(bytes, body + (frame * channels + channel) * 2));
            audio.channels[std::size_t(channel)][std::size_t(frame)] = float(raw) / 32768.0f;
        }
    }
    return audio;
}

} // namespace

QByteArray wavHeader(int sampleRate, int numChannels, std::uint32_t dataBytes)
{
    const std::uint16_t blockAlign = std::uint16_t(numChannels * 2);
    QByteArray out;
    out.reserve(44);
    out.append("RIFF", 4);
    // This size leaves out its own first 8 bytes: 1000 bytes of samples give 1036.
    putU32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putU32(out, 16);
    putU16(out, pcmFormat);
    putU16(out, std::uint16_t(numChannels));
    putU32(out, std::uint32_t(sampleRate));
    // Bytes per second: 44100 frames of one channel give 88200.
    putU32(out, std::uint32_t(sampleRate) * blockAlign);
    putU16(out, blockAlign);
    putU16(out, 16);
    out.append("data", 4);
    putU32(out, dataBytes);
    return out;
}

WavAudio decodeWav(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        throw WavFormatError("not a WAV file");
    std::optional<WavFormat> format;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const std::uint32_t declared = u32At(bytes, at + 4);
        const qsizetype body = at + 8;
        const qsizetype available = bytes.size() - body;
        if (id == "fmt ") {
            // Stricter than for samples: readWavFormat reads 16 bytes unchecked, so a format chunk
            // that is cut short cannot be used.
            if (declared < 16 || qsizetype(declared) > available)
                throw WavFormatError("bad format chunk");
            format = readWavFormat(bytes, body, declared);
        } else if (id == "data") {
            if (!format)
                throw WavFormatError("samples before the format");
            return readWavSamples(bytes, body, std::min<qsizetype>(qsizetype(declared), available), *format);
        }
        if (qsizetype(declared) > available)
            break;
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a declared 5
        // moves on by 6.
        at = body + qsizetype(declared) + (declared & 1);
    }
    throw WavFormatError(format ? "no samples" : "no format");
}

WavAudio readWavFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WavFormatError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return decodeWav(file.readAll());
}

QByteArray encodeWav(int sampleRate, const std::vector<float> &samples)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out = wavHeader(sampleRate, 1, dataBytes);
    out.reserve(44 + qsizetype(dataBytes));
    for (float sample : samples) {
        // NaN is replaced first, because clamp would pass it through and lround has no defined
        // result for it.
        const float clamped = std::clamp(std::isnan(sample) ? 0.0f : sample, -1.0f, 1.0f);
        // Scaling by 32767 keeps 1.0 within 16 bits, and -1.0 becomes -32767. Decoding divides by
        // 32768, so 1.0 comes back as about 0.99997.
        const long scaled = std::lround(double(clamped) * 32767.0);
        putU16(out, std::uint16_t(std::int16_t(scaled)));
    }
    return out;
}

void writeWavFile(const QString &path, int sampleRate, const std::vector<float> &samples)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw WavFormatError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = encodeWav(sampleRate, samples);
    // commit() puts the new file in place. After a short write it is not called, and the QSaveFile
    // discards its temporary file when destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw WavFormatError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace kivoru
