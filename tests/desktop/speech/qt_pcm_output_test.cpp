#include "desktop/speech/qt_pcm_output.h"

#include "desktop/speech/espeak_tts_engine.h"
#include "support/run_task.h"

#include "support/event_loop.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace kivoru {
namespace {

QByteArray toneOf(int rate, int milliseconds)
{
    QByteArray samples;
    const int count = rate * milliseconds / 1000;
    for (int i = 0; i < count; ++i) {
        const qint16 sample = qint16(6000 * std::sin(i * 2 * M_PI * 440 / rate));
        samples.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return samples;
}

// Needs an output device (a sound server); skipped without one.
TEST(QtPcmOutputTest, AnUtteranceCountsAsPlayedOnlyOnceTheDeviceHasPlayedIt)
{
    QtPcmOutput output;
    if (!output.isAvailable())
        GTEST_SKIP() << "no audio output device";
    QSignalSpy played(&output, &PcmOutput::played);
    QSignalSpy failed(&output, &PcmOutput::failed);
    QElapsedTimer clock;
    clock.start();
    output.begin(22050, 0.2);
    const QByteArray tone = toneOf(22050, 600);
    output.write(tone.left(tone.size() / 2));
    output.write(tone.mid(tone.size() / 2));
    output.finish();
    ASSERT_TRUE(test::waitUntil([&] { return played.count() == 1 || failed.count() > 0; }, 10'000));
    EXPECT_EQ(failed.count(), 0);
    // Played, not merely handed over: the device needs the tone's own length.
    EXPECT_GE(clock.elapsed(), 550);

    // A stopped utterance is never reported played.
    output.begin(22050, 0.2);
    output.write(toneOf(22050, 300));
    output.finish();
    output.stop();
    test::waitUntil([] { return false; }, 600);
    EXPECT_EQ(played.count(), 1);
}

// The engine on the real output: a word is spoken to its end. Needs an output device.
TEST(QtPcmOutputTest, TheEngineSpeaksAWordToItsEndOnTheDevice)
{
    auto output = std::make_unique<QtPcmOutput>();
    if (!output->isAvailable())
        GTEST_SKIP() << "no audio output device";
    EspeakTtsEngine engine(std::move(output));
    test::runTask(engine.awaitSpeakCompletion(true));
    test::runTask(engine.setVolume(0.2));
    QElapsedTimer clock;
    clock.start();
    // "Good morning", about 0.7 s at the everyday pace.
    test::runTask(engine.speak(QStringLiteral("\u05D1\u05D5\u05E7\u05E8 \u05D8\u05D5\u05D1")));
    EXPECT_GE(clock.elapsed(), 500);
}

} // namespace
} // namespace kivoru
