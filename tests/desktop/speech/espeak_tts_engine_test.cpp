/*
 * These tests run EspeakTtsEngine with real synthesis but a recording output in place of a sound
 * device. The engine begins an utterance on the output, writes 16-bit samples and finishes; the
 * output then reports played, which ends a speak that waits for completion. By holding back that
 * signal the tests can look at the time between synthesis and the end of playback. Engine and
 * output share the test's event loop, so each wait has to keep that loop running.
 */
#include "desktop/speech/espeak_tts_engine.h"

#include "data/services/task_result.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QMetaObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::resultOf;

// Keeps what the engine plays; "plays" an utterance at once when it is finished, unless told to
// hold it.
class RecordingPcmOutput : public PcmOutput {
public:
    bool available = true;
    bool holdPlayback = false;
    int sampleRate = 0;
    // Starts below any real level, so a volume that begin() never set stands out.
    double volume = -1;
    QByteArray samples;
    int begins = 0;
    int finishes = 0;
    int stops = 0;

    bool isAvailable() override { return available; }
    void begin(int rate, double level) override
    {
        // Clearing the samples below means that they belong to the latest utterance only, while
        // the counters run on over the whole test.
        ++begins;
        sampleRate = rate;
        volume = level;
        samples.clear();
    }
    void write(const QByteArray &more) override { samples.append(more); }
    void finish() override
    {
        ++finishes;
        // The signal is queued, so the engine hears of the end only after finish() has returned
        // and never from inside its own call.
        if (!holdPlayback)
            QMetaObject::invokeMethod(this, &PcmOutput::played, Qt::QueuedConnection);
    }
    // Only counts: the samples stay for inspection and played is not emitted, so the engine must
    // end a stopped utterance by itself.
    void stop() override { ++stops; }
    void playToEnd() { Q_EMIT played(); }
};

// Starts a task without waiting for it and returns a flag that turns true when it ends, normally
// or by an exception. The flag and the failure slot are shared pointers held by the coroutine, so
// they stay valid even if the test leaves its scope first.
std::shared_ptr<bool> launch(QCoro::Task<> task, std::shared_ptr<std::exception_ptr> failure = {})
{
    auto ended = std::make_shared<bool>(false);
    [](QCoro::Task<> running, std::shared_ptr<bool> flag, std::shared_ptr<std::exception_ptr> error) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            // Without a failure slot the exception is dropped and only the end is reported.
            if (error)
                *error = std::current_exception();
        }
        *flag = true;
    }(std::move(task), ended, std::move(failure));
    return ended;
}

const QString kShalomMarked = QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD");
const QString kSentence = QStringLiteral("I would like a glass of cold water, please");

class EspeakTtsEngineTest : public ::testing::Test {
protected:
    EspeakTtsEngineTest()
    {
        auto recording = std::make_unique<RecordingPcmOutput>();
        // The engine owns the output; this plain pointer is valid only as long as the engine
        // lives.
        output = recording.get();
        engine = std::make_unique<EspeakTtsEngine>(std::move(recording),
                                                   [this](const QString &line) { diagnostics << line; });
    }
    ~EspeakTtsEngineTest() override
    {
        // The engine's log callback writes to diagnostics, which is declared after the engine and
        // would be destroyed before it. Ending the engine here keeps the callback's target alive.
        engine.reset();
        test::processPendingEvents();
    }

    // Two bytes make one sample. Call awaitSpeakCompletion(true) first, or speak may end while
    // samples are still being written and the count comes out too small.
    int samplesOf(const QString &text, double rate)
    {
        test::runTask(engine->setSpeechRate(rate));
        test::runTask(engine->speak(text));
        return int(output->samples.size() / 2);
    }

    RecordingPcmOutput *output = nullptr;
    std::unique_ptr<EspeakTtsEngine> engine;
    QStringList diagnostics;
};

TEST_F(EspeakTtsEngineTest, WaitingForCompletionASpeakEndsWhenTheOutputHasPlayedTheLastSample)
{
    test::runTask(engine->awaitSpeakCompletion(true));
    test::runTask(engine->setVolume(0.5));
    output->holdPlayback = true;
    // A word is synthesised on this thread, a sentence on the synthesiser's.
    for (const QString &text : {kShalomMarked, kSentence}) {
        // The counter grows over both texts, so each pass compares with its own starting value.
        const int finishesBefore = output->finishes;
        const auto spoken = launch(engine->speak(text));
        ASSERT_TRUE(test::waitUntil([&] { return output->finishes == finishesBefore + 1; }));
        // Gives a speak that ends too early the chance to show it before the flag is checked.
        test::processPendingEvents();
        EXPECT_FALSE(*spoken) << "synthesised, not yet played";
        EXPECT_EQ(output->sampleRate, 22050);
        EXPECT_DOUBLE_EQ(output->volume, 0.5);
        // The size is in bytes: 22050 bytes are 11025 samples, half a second at 22050 samples a
        // second.
        EXPECT_GT(output->samples.size(), 22050) << "half a second at least";

        output->playToEnd();
        EXPECT_TRUE(test::waitUntil([&] { return *spoken; }));
    }
}

TEST_F(EspeakTtsEngineTest, WithoutWaitingForCompletionASpeakEndsOnceSamplesArePlaying)
{
    // Played never arrives here, so the speak can end only because samples have reached the
    // output.
    output->holdPlayback = true;
    const auto spoken = launch(engine->speak(QStringLiteral("hello")));
    ASSERT_TRUE(test::waitUntil([&] { return *spoken; }));
    EXPECT_GT(output->samples.size(), 0);
}

TEST_F(EspeakTtsEngineTest, StopEndsTheRunningUtteranceAndSilencesTheOutput)
{
    test::runTask(engine->awaitSpeakCompletion(true));
    output->holdPlayback = true;
    auto failure = std::make_shared<std::exception_ptr>();
    const auto spoken = launch(engine->speak(kSentence), failure);
    // Waiting for begin() makes sure that the stop meets an utterance already under way and not
    // one still being prepared.
    ASSERT_TRUE(test::waitUntil([&] { return output->begins == 1; }));
    // Stops are counted from here, so that earlier ones do not matter and exactly one belongs to
    // the call below.
    const int stopsBefore = output->stops;
    test::runTask(engine->stop());
    EXPECT_TRUE(test::waitUntil([&] { return *spoken; }));
    EXPECT_FALSE(*failure) << "a stopped utterance ends normally";
    EXPECT_EQ(output->stops, stopsBefore + 1);
}

TEST_F(EspeakTtsEngineTest, WithoutAnOutputDeviceUtterancesFailAtOnceAndOneLineIsLogged)
{
    test::runTask(engine->awaitSpeakCompletion(true));
    output->available = false;
    EXPECT_THROW(test::runTask(engine->speak(QStringLiteral("hello"))), TtsEngineError);
    EXPECT_THROW(test::runTask(engine->speak(QStringLiteral("again"))), TtsEngineError);
    // Both utterances fail, but the missing device is logged only the first time, and begin() is
    // not called for either.
    EXPECT_EQ(diagnostics.size(), 1);
    EXPECT_EQ(output->begins, 0);

    // Availability is asked again for a later utterance, so an earlier failure does not silence
    // the engine for good.
    output->available = true;
    test::runTask(engine->speak(QStringLiteral("hello")));
    EXPECT_GT(output->samples.size(), 0) << "a device that comes back is used";
}

TEST_F(EspeakTtsEngineTest, TheRateSetsThePace)
{
    test::runTask(engine->awaitSpeakCompletion(true));
    // The same text is spoken at three rates; a higher rate means more words per minute and so
    // fewer samples.
    const int slow = samplesOf(QStringLiteral("good morning"), 0.0);
    const int everyday = samplesOf(QStringLiteral("good morning"), 0.4);
    const int fast = samplesOf(QStringLiteral("good morning"), 1.0);
    EXPECT_GT(slow, everyday);
    EXPECT_GT(everyday, fast);

    struct Case {
        double rate;
        int wordsPerMinute;
    };
    for (const Case c : {Case{0.0, 80}, Case{0.4, 150}, Case{1.0, 255}, Case{-1.0, 80}, Case{3.0, 255},
                         Case{std::numeric_limits<double>::quiet_NaN(), 150}})
        EXPECT_EQ(EspeakTtsEngine::wordsPerMinuteOf(c.rate), c.wordsPerMinute) << c.rate;
}

TEST_F(EspeakTtsEngineTest, SpeaksTheLanguagesItHasVoicesFor)
{
    struct Case {
        const char *language;
        bool available;
    };
    // A region is optional, an underscore serves as well as a hyphen, and upper or lower case
    // makes no difference.
    for (const Case c : {Case{"he-IL", true}, Case{"he", true}, Case{"ar-SA", true}, Case{"en_US", true},
                         Case{"EN-us", true}, Case{"fr-FR", false}, Case{"", false}})
        EXPECT_EQ(resultOf(engine->isLanguageAvailable(QString::fromLatin1(c.language))), c.available) << c.language;
    const QStringList languages = resultOf(engine->languages());
    EXPECT_TRUE(languages.contains(QStringLiteral("he")));
    // An unknown language is refused when it is set, before any text is spoken.
    EXPECT_THROW(test::runTask(engine->setLanguage(QStringLiteral("fr-FR"))), TtsEngineError);

    test::runTask(engine->awaitSpeakCompletion(true));
    test::runTask(engine->setLanguage(QStringLiteral("ar-SA")));
    test::runTask(engine->speak(QStringLiteral("\u0645\u0631\u062D\u0628\u0627")));
    // 4000 bytes are 2000 samples, about 0.09 seconds: enough to show that the Arabic voice
    // produced sound.
    EXPECT_GT(output->samples.size(), 4000);
}

} // namespace
} // namespace kivoru
