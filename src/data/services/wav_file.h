#pragma once

// Reading and writing WAV files of 16-bit linear PCM.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kivoru {

// A file that is not a WAV file of 16-bit PCM, or one cut short.
class WavFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WavAudio {
    int sampleRate = 0;
    // One list per channel, samples between -1 and 1.
    std::vector<std::vector<float>> channels;
};

// The 44-byte header of a WAV file of 16-bit PCM with `dataBytes` bytes of samples.
QByteArray wavHeader(int sampleRate, int numChannels, std::uint32_t dataBytes);

// Parses the bytes of a WAV file of 16-bit PCM. Chunks other than "fmt " and "data" are
// skipped; a "data" chunk whose size runs past the end (a recording that was never closed)
// is read up to the end. Throws WavFormatError.
WavAudio decodeWav(const QByteArray &bytes);
// Reads and parses the file; throws WavFormatError (also when it cannot be read).
WavAudio readWavFile(const QString &path);
// One channel of samples as 16-bit PCM (clamped to -1..1, rounded).
QByteArray encodeWav(int sampleRate, const std::vector<float> &samples);
// Writes encodeWav's bytes over the file through a temporary file and a rename, so the old
// file stays whole when writing fails; throws WavFormatError then.
void writeWavFile(const QString &path, int sampleRate, const std::vector<float> &samples);

} // namespace kivoru
