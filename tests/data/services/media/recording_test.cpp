/*
 * Drives the recording side of the media storage service with fake recorders that write a scripted
 * WAV file as soon as they start. Tests start, stop, cancel or dispose through the service, then
 * check the file left on disk, the reported duration and the log. The fakes count their calls in
 * one shared RecorderLog, which stays readable after the service has let a recorder go. That is
 * how the tests tell a reused recorder from a new one and see when it is released.
 */
#include "media_test_support.h"

#include "data/services/wav_file.h"
#include "support/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::resultOf;
using test::runTask;

// What the fake recorders of one test did.
struct RecorderLog {
    std::vector<RecordConfig> configs;
    // One path for each start, as the service asked for it, even if the fake then writes
    // elsewhere.
    std::vector<QString> started;
    int stops = 0;
    int disposed = 0;
    // Counts the recorders created, not the recordings; two starts on one recorder leave it at 1.
    int made = 0;
};

// Writes the scripted samples as the recording when it starts; stop hands the file back.
class FakeRecorder : public AudioRecorder {
public:
    FakeRecorder(std::shared_ptr<RecorderLog> log, bool permitted, std::vector<float> samples,
                 std::optional<QString> handBack)
        : m_log(std::move(log)), m_permitted(permitted), m_samples(std::move(samples)), m_handBack(std::move(handBack))
    {
    }
    QCoro::Task<bool> hasPermission() override { co_return m_permitted; }
    QCoro::Task<> start(RecordConfig config, QString path) override
    {
        m_log->configs.push_back(config);
        m_log->started.push_back(path);
        // The whole file exists once start returns, so a test can replace it before stopping, and
        // cancelling has something to delete.
        writeWavFile(m_handBack.value_or(path), config.sampleRate, m_samples);
        m_path = m_handBack.value_or(path);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++m_log->stops;
        // Hands the path over once and clears it, so a stop without a start, or a second stop,
        // gives none.
        co_return std::exchange(m_path, std::nullopt);
    }
    double currentLevelDb() const override { return -12.5; }
    void dispose() override { ++m_log->disposed; }

private:
    std::shared_ptr<RecorderLog> m_log;
    bool m_permitted;
    std::vector<float> m_samples;
    std::optional<QString> m_handBack;
    std::optional<QString> m_path;
};

class FakeRecording : public AudioRecording {
public:
    std::shared_ptr<RecorderLog> log = std::make_shared<RecorderLog>();
    bool permitted = true;
    std::vector<float> samples;
    std::optional<QString> handBack; // a file elsewhere instead of the one asked for
    std::unique_ptr<AudioRecorder> createRecorder() override
    {
        ++log->made;
        // Permission, samples and path are copied into the recorder, so a test must set them
        // before the service creates it; later changes reach only the next recorder.
        return std::make_unique<FakeRecorder>(log, permitted, samples, handBack);
    }
};

// One second of silence, then one second of sound.
std::vector<float> lateSpeech()
{
    // At 44,100 samples a second, 88,200 samples last two seconds.
    std::vector<float> samples(88200, 0.0f);
    // The sign flips every 50 samples, which makes a square wave with a period of 100 samples, 441
    // Hz. The first sound sample, 44,100, is already at full level because 44,100 / 50 is 882, an
    // even number, giving -0.4.
    for (std::size_t i = 44100; i < samples.size(); ++i)
        samples[i] = (i / 50) % 2 ? 0.4f : -0.4f;
    return samples;
}

class RecordingTest : public test::MediaDirectoryTest {
protected:
    void SetUp() override
    {
        MediaDirectoryTest::SetUp();
        recording = std::make_shared<FakeRecording>();
        // Set before any recorder exists, so every recorder this fake makes gets the late speech
        // unless a test changes it.
        recording->samples = lateSpeech();
        service = std::make_unique<MediaStorageService>(nullptr, recording);
    }
    QStringList audioFiles() const { return filesBelow(abs(QStringLiteral("media/audio"))); }

    std::shared_ptr<FakeRecording> recording;
    std::unique_ptr<MediaStorageService> service;
};

TEST_F(RecordingTest, StopTrimsTheLeadInAndGivesTheDurationOfWhatIsKept)
{
    ASSERT_TRUE(resultOf(service->startRecording()));
    ASSERT_EQ(recording->log->configs.size(), 1u);
    const RecordConfig config = recording->log->configs.front();
    EXPECT_EQ(config.sampleRate, 44100);
    EXPECT_EQ(config.numChannels, 1);
    EXPECT_EQ(config.bitRate, 128000);
    EXPECT_FALSE(config.autoGain || config.echoCancel || config.noiseSuppress);
    EXPECT_TRUE(config.pauseOnInterruption);

    const auto result = resultOf(service->stopRecording());
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->path.startsWith(QStringLiteral("media/audio/")));
    EXPECT_TRUE(result->path.endsWith(QStringLiteral(".wav")));
    // Trimming rewrites the file in place, so the result still names the path the recorder was
    // given.
    EXPECT_EQ(abs(result->path), recording->log->started.front());
    // 20 ms of the lead-in stay: 88,200 - 43,218 samples.
    EXPECT_EQ(result->duration, std::chrono::milliseconds(1020));
    // The sound begins at sample 44,100, and 20 ms before it, 882 samples, are kept. The cut is
    // therefore at 43,218, and the remaining 44,982 samples last 1.02 s.
    EXPECT_EQ(readWavFile(abs(result->path)).channels[0].size(), 44982u);
    EXPECT_EQ(recording->log->disposed, 1);

    EXPECT_EQ(resultOf(service->stopRecording()), std::nullopt) << "the recorder is gone";
    ASSERT_TRUE(resultOf(service->startRecording()));
    EXPECT_EQ(recording->log->made, 2) << "a fresh recorder for each recording";
}

TEST_F(RecordingTest, AFileThatIsNoWavIsKeptAsItIsWithoutADurationAndLogged)
{
    ASSERT_TRUE(resultOf(service->startRecording()));
    // The fake has already written its WAV file here, so the block below can overwrite it before
    // the service reads it.
    const QString written = recording->log->started.front();
    const QByteArray notWav("not a sound at all");
    {
        // The inner scope closes the file, which flushes the bytes to disk before the service
        // opens it.
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(notWav);
    }
    const auto result = resultOf(service->stopRecording());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(abs(result->path), written);
    // Zero stands for an unknown duration; the recording itself is still handed back.
    EXPECT_EQ(result->duration, std::chrono::milliseconds(0));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notWav);
    // Trimming and measuring fail separately, so each leaves its own message.
    EXPECT_EQ(logMessages(), (QStringList{QStringLiteral("[Recording] silence trim skipped: not a WAV file"),
                                          QStringLiteral("[Recording] duration unknown: not a WAV file")}));
}

TEST_F(RecordingTest, AFileTheRecorderWroteElsewhereKeepsItsPath)
{
    QTemporaryDir elsewhere;
    // This folder is not below the media base directory, so the result carries the full path in
    // place of a relative one.
    recording->handBack = elsewhere.path() + QStringLiteral("/r.wav");
    ASSERT_TRUE(resultOf(service->startRecording()));
    const auto result = resultOf(service->stopRecording());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->path, *recording->handBack);
}

TEST_F(RecordingTest, RefusedPermissionRecordsNothing)
{
    // Must come before the start, because the recorder copies the setting when it is made.
    recording->permitted = false;
    EXPECT_FALSE(resultOf(service->startRecording()));
    EXPECT_TRUE(audioFiles().isEmpty());
    EXPECT_TRUE(logMessages().isEmpty()) << "a refusal is not an error";
    EXPECT_TRUE(service->amplitudeStream().has_value()) << "the recorder exists until stop or cancel";
    // Nothing was started, so there is no path to return, but stopping still releases the
    // recorder.
    EXPECT_EQ(resultOf(service->stopRecording()), std::nullopt);
    EXPECT_EQ(recording->log->disposed, 1);
    EXPECT_FALSE(service->amplitudeStream().has_value());
}

TEST_F(RecordingTest, CancelDeletesTheRecordingAndNothingHappensWithoutOne)
{
    // Without a recorder, cancel and stop do nothing and do not create one.
    runTask(service->cancelRecording());
    EXPECT_EQ(resultOf(service->stopRecording()), std::nullopt);
    EXPECT_EQ(recording->log->made, 0);

    ASSERT_TRUE(resultOf(service->startRecording()));
    // Proves that a file was there, so the empty listing after the cancel means it was deleted.
    ASSERT_EQ(audioFiles().size(), 1);
    runTask(service->cancelRecording());
    EXPECT_TRUE(audioFiles().isEmpty());
    EXPECT_EQ(recording->log->disposed, 1);
}

TEST_F(RecordingTest, ASecondStartRemovesTheFirstRecordingsFile)
{
    ASSERT_TRUE(resultOf(service->startRecording()));
    ASSERT_TRUE(resultOf(service->startRecording()));
    ASSERT_EQ(recording->log->started.size(), 2u);
    // Only the second path is left, so the first recording was removed without a stop or a cancel
    // in between.
    EXPECT_EQ(audioFiles(), QStringList{recording->log->started[1]});
    EXPECT_EQ(recording->log->made, 1) << "the same recorder records again";
    const auto result = resultOf(service->stopRecording());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(abs(result->path), recording->log->started[1]);
}

TEST_F(RecordingTest, DisposeReleasesTheRecorderAndLeavesTheFile)
{
    ASSERT_TRUE(resultOf(service->startRecording()));
    service->dispose();
    EXPECT_EQ(recording->log->disposed, 1);
    // Disposal differs from cancelling here: the recorder goes, but the recorded file stays.
    EXPECT_EQ(audioFiles().size(), 1);
    EXPECT_EQ(resultOf(service->stopRecording()), std::nullopt);
}

TEST_F(RecordingTest, LevelsArriveWhileTheRecorderExistsAndEndWithIt)
{
    EXPECT_FALSE(service->amplitudeStream().has_value());
    ASSERT_TRUE(resultOf(service->startRecording()));
    const auto stream = service->amplitudeStream();
    ASSERT_TRUE(stream.has_value());
    std::vector<RecordingAmplitude> readings;
    bool done = false;
    // The subscription is held in a variable so that it lasts until the end of the test. The third
    // callback notes the end of the stream.
    Subscription subscription = stream->listen([&](const RecordingAmplitude &reading) { readings.push_back(reading); },
                                               {}, [&] { done = true; });
    // Waiting for a second reading shows that the levels keep coming and are not sent just once.
    ASSERT_TRUE(test::waitUntil([&] { return readings.size() >= 2; }));
    EXPECT_EQ(readings.front(), RecordingAmplitude{-12.5});
    ASSERT_TRUE(resultOf(service->stopRecording()).has_value());
    // The end is waited for, since it need not have arrived by the time the stop returns.
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
}

TEST_F(RecordingTest, WithoutARecorderNothingIsRecorded)
{
    // With no recording backend the start reports false and leaves no file.
    MediaStorageService withoutRecorder(nullptr, nullptr);
    EXPECT_FALSE(resultOf(withoutRecorder.startRecording()));
    EXPECT_TRUE(audioFiles().isEmpty());
}

TEST_F(RecordingTest, AShortOrSilentRecordingStaysUntouched)
{
    // The first case is loud from its first sample but lasts just under 60 ms; the second is a
    // full second without any sound to trim to.
    for (const std::vector<float> &samples : {std::vector<float>(2645, 0.5f), std::vector<float>(44100, 0.0f)}) {
        // Each case needs its own backend and service, because the fixture's are set up with the
        // late speech.
        auto short_ = std::make_shared<FakeRecording>();
        short_->samples = samples;
        MediaStorageService other(nullptr, short_);
        ASSERT_TRUE(resultOf(other.startRecording()));
        const auto result = resultOf(other.stopRecording());
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(readWavFile(abs(result->path)).channels[0].size(), samples.size());
        // Rounded to whole milliseconds: 2,645 samples are 59.98 ms and give 60, and 44,100
        // samples give 1000.
        EXPECT_EQ(result->duration, std::chrono::milliseconds(std::lround(samples.size() * 1000.0 / 44100)));
    }
}

} // namespace
} // namespace kivoru
