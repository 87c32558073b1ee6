/*
 * Runs the silence trimmer on generated recordings and the WAV code on files it writes or
 * assembles byte by byte. silenceTrimRange returns the range of samples to keep, with the end
 * exclusive, or nothing when the recording should stay as it is. The WAV tests write samples and
 * read them back, then decode hand-made bytes to cover several channels, foreign chunks, wrong
 * lengths and input that must be refused.
 */
#include "data/services/audio_trim.h"
#include "data/services/wav_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kivoru {
namespace {

// Silence (a faint hiss of +-0.01) with loud stretches (a square wave of +-0.5) in [from, to).
std::vector<float> recording(std::size_t length, std::vector<std::pair<std::size_t, std::size_t>> loud,
                             float hiss = 0.01f)
{
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] = (i % 2 ? hiss : -hiss);
    // Loud stretches overwrite the hiss and are cut off at the end of the recording. The sign
    // changes every 20 samples, a period of 40, which is 1,102.5 Hz at a rate of 44,100.
    for (const auto &[from, to] : loud)
        for (std::size_t i = from; i < to && i < length; ++i)
            samples[i] = (i / 20) % 2 ? 0.5f : -0.5f;
    return samples;
}

TEST(SilenceTrim, KeepsOneWindowBeforeAndUpToTwoAfterTheSound)
{
    struct Case {
        const char *name;
        std::vector<float> samples;
        int rate;
        std::optional<TrimRange> expected;
    };
    // A window is 20 ms, 882 samples at 44,100 Hz. Sound from 22050 to 44100 fills windows 25 to
    // 49, and one window is kept on each side: 24 * 882 = 21168 and 51 * 882 = 44982. Sound from
    // 44500 to 44600 lies inside window 50, so the range runs from 43218 to 45864, which leaves
    // more than one window after the sound itself.
    const std::vector<Case> cases = {
        {"shorter than three windows", recording(2645, {{0, 2645}}), 44100, std::nullopt},
        {"exactly three windows, all loud", recording(2646, {{0, 2646}}), 44100, std::nullopt},
        {"digital silence", std::vector<float>(44100, 0.0f), 44100, std::nullopt},
        {"hiss only", recording(44100, {}), 44100, std::nullopt},
        {"50 ms of silence at both ends", recording(44100, {{2205, 41895}}), 44100, std::nullopt},
        {"one second of lead-in", recording(88200, {{44100, 88200}}), 44100, TrimRange{43218, 88200}},
        {"one second of lead-in, digital silence", recording(88200, {{44100, 88200}}, 0.0f), 44100,
         TrimRange{43218, 88200}},
        {"silence at both ends", recording(88200, {{22050, 44100}}), 44100, TrimRange{21168, 44982}},
        {"only the tail goes", recording(88200, {{0, 44100}}), 44100, TrimRange{0, 44982}},
        {"sound in a window not on the grid", recording(88200, {{44500, 44600}}, 0.0f), 44100, TrimRange{43218, 45864}},
        {"8 kHz: windows of 160, margins of 800", recording(16000, {{8000, 8160}}), 8000, TrimRange{7840, 8320}},
        {"no sample rate", recording(88200, {{44100, 88200}}), 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(silenceTrimRange(c.samples, c.rate), c.expected) << c.name;
}

TEST(SilenceTrim, RoundsHalvesAwayFromZero)
{
    // Rounding halves to even would give 2 here, and adding 0.5 and rounding down would turn -2.5
    // into -2.
    EXPECT_EQ(roundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(roundHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(roundHalfAwayFromZero(2.4999), 2);
    // 22,050 Hz: a window of 441 samples, a margin of 2,205.
    const auto range = silenceTrimRange(recording(44100, {{22050, 44100}}), 22050);
    ASSERT_TRUE(range.has_value());
    // The sound starts exactly on a window edge, 50 * 441 = 22050, so the kept range starts one
    // window earlier, at 21609.
    EXPECT_EQ(range->start, 22050u - 441u);
}

// WAV numbers are stored with the lowest byte first: 52 becomes the bytes 34 00 00 00 in
// hexadecimal.
QByteArray u32(std::uint32_t v)
{
    QByteArray out;
    for (int s = 0; s < 32; s += 8)
        out.append(char((v >> s) & 0xff));
    return out;
}

QByteArray u16(std::uint16_t v)
{
    return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
}

// A hand-made file: a "LIST" chunk of odd size before the format, two channels.
QByteArray stereoFile(std::uint16_t bits, std::uint32_t declaredData, const QByteArray &data)
{
    QByteArray body = "WAVE";
    // RIFF chunks start at even offsets, so the three bytes are followed by a padding byte that
    // the declared size does not count. A reader that ignores it looks for "fmt " one byte too
    // early.
    body += "LIST" + u32(3) + "abc" + QByteArray(1, '\0');
    body += "fmt " + u32(16) + u16(1) + u16(2) + u32(8000) + u32(8000 * 4) + u16(4) + u16(bits);
    // The declared size is independent of the data passed in, so a test can make the two disagree.
    body += "data" + u32(declaredData) + data;
    return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

TEST(WavFile, WritesAndReadsBack16BitPcm)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/a.wav");
    const std::vector<float> samples = {0.0f, 0.25f, -0.5f, 1.0f, -1.0f, 0.123f, 3.0f, -7.0f};
    writeWavFile(path, 44100, samples);
    const WavAudio audio = readWavFile(path);
    EXPECT_EQ(audio.sampleRate, 44100);
    ASSERT_EQ(audio.channels.size(), 1u);
    ASSERT_EQ(audio.channels[0].size(), samples.size());
    // Samples beyond full scale come back clamped, 3.0 as 1.0. The tolerance is one 16-bit step,
    // since 1.0 may return as 32767/32768.
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(audio.channels[0][i], std::clamp(samples[i], -1.0f, 1.0f), 1.0 / 32767) << i;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A 44-byte header and eight samples of two bytes. The RIFF size below leaves out the first 8
    // bytes, hence 36 + 16.
    EXPECT_EQ(bytes.size(), 44 + 16);
    EXPECT_EQ(bytes.mid(0, 4), "RIFF");
    EXPECT_EQ(bytes.mid(4, 4), u32(36 + 16));
    EXPECT_EQ(bytes.mid(22, 2), u16(1)) << "one channel";
    EXPECT_EQ(bytes.mid(34, 2), u16(16)) << "16 bits";
}

TEST(WavFile, ReadsChannelsSkipsOtherChunksAndRefusesWhatItCannotRead)
{
    // Samples are interleaved, left before right: the frames are (16384, -16384) and (32767, 0).
    // Decoding divides by 32768, so 16384 becomes 0.5 and the largest sample stays just below 1.
    const QByteArray frames = u16(16384) + u16(std::uint16_t(-16384)) + u16(32767) + u16(0);
    const WavAudio stereo = decodeWav(stereoFile(16, 8, frames));
    EXPECT_EQ(stereo.sampleRate, 8000);
    ASSERT_EQ(stereo.channels.size(), 2u);
    EXPECT_EQ(stereo.channels[0], (std::vector<float>{0.5f, 32767.0f / 32768.0f}));
    EXPECT_EQ(stereo.channels[1], (std::vector<float>{-0.5f, 0.0f}));

    // A recording that was never closed declares more than it holds.
    EXPECT_EQ(decodeWav(stereoFile(16, 0xffffffffu, frames + "x")).channels[0].size(), 2u);

    // In order: nothing at all, a RIFF file of another form, 8-bit samples, and a file cut after
    // 30 bytes, in the middle of the "fmt " chunk's header.
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("RIFF1234WAVX"), stereoFile(8, 8, frames), stereoFile(16, 8, frames).left(30)})
        EXPECT_THROW(decodeWav(bad), WavFormatError);
    // A file that cannot be opened raises the same error as one that cannot be decoded.
    EXPECT_THROW(readWavFile(QStringLiteral("/nonexistent/a.wav")), WavFormatError);
}

} // namespace
} // namespace kivoru
