// How soon speech starts. For one short Hebrew word, the time from TtsService::speak to the first
// PCM sample handed to the audio output, against raw espeak-ng synthesis of the same word to its
// first sample.
//
//   speak to first sample   the whole path of a tap: the speech service's queue, the spoken form,
//                           the language and rate checks, its time limit, the engine's mark
//                           removal, synthesis of the first piece (a short text is synthesised
//                           on the interface thread when the synthesiser is idle) and handing it
//                           to the output
//   raw synthesis           espeak_Synth alone, from the call to the first samples, voice and
//                           settings already in place, on the same thread
//
// The output here keeps the samples instead of playing them (the machine may have no sound
// device), so the time of the device itself is in neither measurement. Both run in the same
// process on the same warmed-up voice. For comparison, the same for a sentence of the reading
// line, which is synthesised on the synthesiser's thread.

#include "data/services/native_tts_service.h"
#include "desktop/speech/espeak_synthesizer.h"
#include "desktop/speech/espeak_text.h"
#include "desktop/speech/espeak_tts_engine.h"
#include "desktop/speech/pcm_output.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace kivoru;
using Clock = std::chrono::steady_clock;

const QString kWord = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
// A sentence of the reading line, too long to synthesise on the interface thread: its pieces come
// from the synthesiser's thread.
const QString kSentence = QStringLiteral("\u05D0\u05E0\u05D9 \u05E8\u05D5\u05E6\u05D4 "
                                         "\u05DC\u05E9\u05EA\u05D5\u05EA \u05DE\u05D9\u05DD "
                                         "\u05E7\u05E8\u05D9\u05DD \u05E2\u05DB\u05E9\u05D9\u05D5");

// Notes when the first samples of an utterance arrive; plays everything at once.
class TimingPcmOutput : public PcmOutput {
public:
    std::optional<Clock::time_point> firstSamples;
    int finished = 0;

    bool isAvailable() override { return true; }
    void begin(int, double) override {}
    void write(const QByteArray &) override
    {
        if (!firstSamples)
            firstSamples = Clock::now();
    }
    void finish() override
    {
        ++finished;
        QMetaObject::invokeMethod(this, &PcmOutput::played, Qt::QueuedConnection);
    }
    void stop() override {}
};

struct Speech {
    TimingPcmOutput *output = nullptr;
    std::shared_ptr<NativeTtsService> service;
};

Speech &speech()
{
    static Speech made = [] {
        Speech s;
        auto output = std::make_unique<TimingPcmOutput>();
        s.output = output.get();
        s.service = std::make_shared<NativeTtsService>(std::make_shared<EspeakTtsEngine>(std::move(output)));
        return s;
    }();
    return made;
}

// Runs one request to its end.
void speakAndWait(Speech &s, const QString &text)
{
    const int finishedBefore = s.output->finished;
    bool ended = false;
    [](QCoro::Task<> request, bool &done) -> QCoro::Task<> {
        co_await std::move(request);
        done = true;
    }(s.service->speak(text), ended);
    waitFor([&] { return ended; });
    if (s.output->finished != finishedBefore + 1)
        std::fprintf(stderr, "The utterance was not played\n");
}

void speakToFirstSample(benchmark::State &state, const QString &text)
{
    Speech &s = speech();
    for (auto _ : state) {
        s.output->firstSamples.reset();
        bool ended = false;
        const Clock::time_point start = Clock::now();
        [](QCoro::Task<> request, bool &done) -> QCoro::Task<> {
            co_await std::move(request);
            done = true;
        }(s.service->speak(text), ended);
        waitFor([&] { return s.output->firstSamples.has_value(); });
        state.SetIterationTime(std::chrono::duration<double>(*s.output->firstSamples - start).count());
        waitFor([&] { return ended; });
    }
}

void rawSynthesisToFirstSample(benchmark::State &state, const QString &original)
{
    EspeakSynthesizer &synthesizer = EspeakSynthesizer::shared();
    EspeakSynthesizer::Settings settings;
    settings.language = QStringLiteral("he");
    settings.wordsPerMinute = EspeakTtsEngine::wordsPerMinuteOf(NativeTtsService::kRate);
    settings.pitch = EspeakTtsEngine::espeakPitchOf(NativeTtsService::kPitch);
    const QString text = espeakTextOf(original);
    for (auto _ : state) {
        double seconds = 0;
        // On this thread, as a short utterance is synthesised (the synthesiser is idle here).
        const bool ran = synthesizer.runHereIfIdle([&] {
            std::optional<Clock::time_point> first;
            const Clock::time_point start = Clock::now();
            synthesizer.synthesize(text, settings, [&first](const std::int16_t *, int) {
                if (!first)
                    first = Clock::now();
                return true;
            });
            seconds = first ? std::chrono::duration<double>(*first - start).count() : 0.0;
        });
        if (!ran) {
            state.SkipWithError("the synthesiser was busy");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_SpeakToFirstSample(benchmark::State &state)
{
    speakToFirstSample(state, kWord);
}
void BM_RawSynthesisToFirstSample(benchmark::State &state)
{
    rawSynthesisToFirstSample(state, kWord);
}
void BM_SpeakSentenceToFirstSample(benchmark::State &state)
{
    speakToFirstSample(state, kSentence);
}
void BM_RawSentenceSynthesisToFirstSample(benchmark::State &state)
{
    rawSynthesisToFirstSample(state, kSentence);
}

#define SPEECH_BENCHMARK(name)                                                                                         \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true)

SPEECH_BENCHMARK(BM_SpeakToFirstSample)->Iterations(200);
SPEECH_BENCHMARK(BM_RawSynthesisToFirstSample)->Iterations(200);
SPEECH_BENCHMARK(BM_SpeakSentenceToFirstSample)->Iterations(100);
SPEECH_BENCHMARK(BM_RawSentenceSynthesisToFirstSample)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Configures the engine and loads the Hebrew voice, as the splash's warm-up does.
    Speech &s = speech();
    bool warmed = false;
    [](QCoro::Task<> request, bool &done) -> QCoro::Task<> {
        co_await std::move(request);
        done = true;
    }(s.service->warmUp(), warmed);
    waitFor([&] { return warmed; });
    speakAndWait(s, kWord);
    if (s.output->finished != 2) {
        std::fprintf(stderr, "Speech did not reach the output\n");
        return 1;
    }

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);

    const auto median = [&](const char *name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const double speak = median("BM_SpeakToFirstSample");
    const double raw = median("BM_RawSynthesisToFirstSample");
    if (speak > 0 && raw > 0) {
        std::printf("\nOne Hebrew word, time to its first PCM sample; medians:\n");
        std::printf("  speak to first sample handed to the output  %9.1f us\n", speak);
        std::printf("  raw espeak-ng synthesis to first sample     %9.1f us\n", raw);
        std::printf("Ratio speak / raw synthesis: %.2fx (aim: within 1.5x)\n", speak / raw);
    }
    const double sentence = median("BM_SpeakSentenceToFirstSample");
    const double rawSentence = median("BM_RawSentenceSynthesisToFirstSample");
    if (sentence > 0 && rawSentence > 0) {
        std::printf("A sentence (synthesised on the synthesiser's thread); medians:\n");
        std::printf("  speak to first sample handed to the output  %9.1f us\n", sentence);
        std::printf("  raw espeak-ng synthesis to first sample     %9.1f us\n", rawSentence);
        std::printf("Ratio: %.2fx (the two thread hops)\n", sentence / rawSentence);
    }
    s.service.reset();
    return 0;
}
