/*
 * These tests play real files through QtAudioPlayer and check three things: the task that play()
 * returns, the completed signal and the final state. Good files must end in completed, files that
 * cannot be played must throw and leave the player stopped, and a newer play must release a caller
 * still waiting for an older one. The tones are written to a temporary folder at run time, while
 * the MP3 comes from the source assets.
 */
#include "desktop/audio/qt_audio_player.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

// A mono 16-bit WAV file of a short tone.
void writeTone(const QString &path, int milliseconds)
{
    constexpr int rate = 22050;
    // 300 milliseconds give 22050 * 300 / 1000 = 6615 samples, hence 13230 data bytes and a RIFF
    // size field of 13266.
    const int count = rate * milliseconds / 1000;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // WAV numbers are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(count) * 2;
    // writeRawData adds no length prefix; streaming the text with << would put one in front and
    // break the header.
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The fields in order: chunk size, PCM, one channel, sample rate, bytes per second, bytes per
    // sample frame and bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < count; ++i)
        out << qint16(8000 * std::sin(i * 2 * M_PI * 440 / rate));
}

class QtAudioPlayerTest : public ::testing::Test {
protected:
    ~QtAudioPlayerTest() override
    {
        // The player goes first, so that events left over from its end run while the folder still
        // exists.
        player.reset();
        test::processPendingEvents();
    }

    QTemporaryDir folder;
    std::unique_ptr<QtAudioPlayer> player = std::make_unique<QtAudioPlayer>();
};

TEST_F(QtAudioPlayerTest, PlaysWavAndMp3FilesToTheirEnd)
{
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(wav, 300);
    const QString mp3 = QStringLiteral(KIVORU_SOURCE_ASSETS_DIR "/sounds/tada.mp3");
    for (const QString &path : {wav, mp3}) {
        // A new spy for each file starts its count at zero, although the player is reused.
        QSignalSpy completed(player.get(), &AudioPlayer::completed);
        EXPECT_NO_THROW(test::runTask(player->play(path))) << path.toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return completed.count() == 1; }, 15'000)) << path.toStdString();
        EXPECT_EQ(player->state(), AudioPlayer::State::completed) << path.toStdString();
    }
}

TEST_F(QtAudioPlayerTest, AFileThatIsNoSoundFailsThePlay)
{
    const QString text = folder.filePath(QStringLiteral("not-a-sound.mp3"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is text, not a sound\n");
    file.close();
    // Three ways to fail: an absent file, a file whose content is not audio, and a path that is
    // not absolute.
    for (const QString &path : {folder.filePath(QStringLiteral("missing.wav")), text, QStringLiteral("relative.wav")}) {
        QSignalSpy completed(player.get(), &AudioPlayer::completed);
        EXPECT_THROW(test::runTask(player->play(path)), AudioPlaybackError) << path.toStdString();
        EXPECT_EQ(player->state(), AudioPlayer::State::stopped) << path.toStdString();
        // Pending events run before the count is checked, so a completed signal that was merely
        // queued would be noticed.
        test::processPendingEvents();
        EXPECT_EQ(completed.count(), 0) << path.toStdString();
    }
}

TEST_F(QtAudioPlayerTest, ALaterPlaySupersedesAStartStillAwaited)
{
    const QString first = folder.filePath(QStringLiteral("first.wav"));
    const QString second = folder.filePath(QStringLiteral("second.wav"));
    writeTone(first, 300);
    writeTone(second, 300);
    bool firstEnded = false;
    bool firstFailed = false;
    // The lambda captures nothing and takes parameters instead: they live in the coroutine's
    // frame, while captures would vanish with the temporary lambda at the end of this statement.
    [](QCoro::Task<> play, bool &ended, bool &failed) -> QCoro::Task<> {
        try {
            co_await std::move(play);
        } catch (const AudioPlaybackError &) {
            failed = true;
        }
        ended = true;
    }(player->play(first), firstEnded, firstFailed);
    QSignalSpy completed(player.get(), &AudioPlayer::completed);
    test::runTask(player->play(second));
    // The superseded task has to finish without an AudioPlaybackError; otherwise its caller would
    // hang or report a failure for a sound that was just replaced.
    EXPECT_TRUE(test::waitUntil([&] { return firstEnded; }));
    EXPECT_FALSE(firstFailed);
    EXPECT_TRUE(test::waitUntil([&] { return completed.count() == 1; }, 15'000));
}

} // namespace
} // namespace kivoru
