// How soon a tapped word sounds. A board screen with Hebrew word tiles; a mouse press and release
// on a word tile of the grid, through the grid's hit test, the tile action (reading line,
// "tile_tapped", the duplicate rule) and the speech service, to the first PCM sample handed to
// the audio output; against raw espeak-ng synthesis of the same word to its first sample, in the
// same run on the same warmed-up voice.
//
// The output keeps the samples instead of playing them (the machine may have no sound device),
// so the device's own latency is in neither measurement.

#include "data/providers/speech_providers.h"
#include "data/services/native_tts_service.h"
#include "desktop/speech/espeak_synthesizer.h"
#include "desktop/speech/espeak_text.h"
#include "desktop/speech/espeak_tts_engine.h"
#include "desktop/speech/pcm_output.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/board_screen.h"
#include "presentation/tiles/tile_grid.h"

#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace kivoru;
using Clock = std::chrono::steady_clock;

// The tile to tap, the warm-up and the raw synthesis all use this one word, so both benchmarks
// speak the same text.
const QString kWord = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");

// Notes when the first samples arrive and how many utterances have ended. The samples themselves
// are dropped.
class TimingPcmOutput : public PcmOutput {
public:
    // Empty until the first write after a reset. The tap benchmark resets it before each tap.
    std::optional<Clock::time_point> firstSamples;
    // Only ever grows, so a caller compares it with an earlier reading.
    int finished = 0;

    // Reports an output even on a machine without a sound device.
    bool isAvailable() override { return true; }
    void begin(int, double) override {}
    void write(const QByteArray &) override
    {
        // Later chunks of the same word leave the first time untouched.
        if (!firstSamples)
            firstSamples = Clock::now();
    }
    void finish() override
    {
        ++finished;
        // Queued, so the end of playback is reported from the event loop after this call has
        // returned, not from within it.
        QMetaObject::invokeMethod(this, &PcmOutput::played, Qt::QueuedConnection);
    }
    // Nothing is playing, so there is nothing to cut off; the time and the count stay as they are.
    void stop() override {}
};

// A stream that hands its one value to the sink it is given, enough for a board that does not
// change during the run.
template <typename T> Stream<T> once(T value)
{
    return Stream<T>([value](const StreamSink<T> &sink) { sink.add(value); });
}

BoardTiles wordTiles()
{
    // Eight different words fill the grid of 4 columns and 2 rows exactly. Index 5, for example,
    // lands in column 1, row 1.
    const QStringList words{kWord,
                            QStringLiteral("\u05DB\u05DF"),
                            QStringLiteral("\u05DC\u05D0"),
                            QStringLiteral("\u05E2\u05D5\u05D3"),
                            QStringLiteral("\u05DE\u05D9\u05DD"),
                            QStringLiteral("\u05D0\u05DE\u05D0"),
                            QStringLiteral("\u05D0\u05D1\u05D0"),
                            QStringLiteral("\u05D3\u05D9")};
    BoardTiles tiles;
    for (int i = 0; i < words.size(); ++i)
        tiles.push_back(
            std::make_shared<const TileEntity>(TileEntity{.id = QStringLiteral("t%1").arg(i),
                                                          .boardId = QStringLiteral("bench"),
                                                          .wordHebrew = words[i],
                                                          .wordCategory = WordCategory::noun,
                                                          .gridColumn = i % 4,
                                                          .gridRow = i / 4,
                                                          .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                          .updatedAt = DateTime::fromSecondsSinceEpoch(1)}));
    return tiles;
}

// The output pointer does not own its object: the speech engine inside the service does, so the
// pointer is valid only while the service lives.
struct Setup {
    TimingPcmOutput *output = nullptr;
    std::shared_ptr<NativeTtsService> service;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<BoardScreen> screen;
};

// A static shared by main, which fills it, and the tap benchmark, which expects it to be filled.
Setup &setup()
{
    static Setup s;
    return s;
}

void BM_TapToFirstSample(benchmark::State &state)
{
    Setup &s = setup();
    TileGridCanvas *canvas = s.screen->tileGrid()->canvas();
    const TileGridCell *cell = nullptr;
    // Finds the tile by its word, which occurs once among the tiles.
    for (const TileGridCell &c : canvas->cells())
        if (c.tile->wordHebrew == kWord)
            cell = &c;
    if (!cell) {
        state.SkipWithError("the word tile is not laid out");
        return;
    }
    const QPointF at = cell->rect.center();
    // Asks the grid's own hit test about the same point first. A tap that missed the tile would
    // produce no sample, and the wait in the loop would not end.
    const TileGridCell *hit = canvas->cellAt(at);
    if (!hit || hit->tile->wordHebrew != kWord) {
        state.SkipWithError("the word tile is not where it was laid out");
        return;
    }
    for (auto _ : state) {
        // The line is emptied (so the duplicate rule never bars the word) and the screen has
        // followed it before the tap.
        s.container->read(readingLineProvider.notifier())->clear();
        // Several rounds, because handling one event can post another.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Cleared last before the tap, so the wait below can only be met by samples written after
        // this point.
        s.output->firstSamples.reset();
        const int finishedBefore = s.output->finished;
        const Clock::time_point start = Clock::now();
        // The last two button arguments are the button that caused the event and the buttons held
        // afterwards: left and left for the press, left and none for the release.
        QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
        waitFor([&] { return s.output->firstSamples.has_value(); });
        // Uses the time noted in write, not the moment the wait notices it, so the polling of the
        // event loop adds nothing.
        state.SetIterationTime(std::chrono::duration<double>(*s.output->firstSamples - start).count());
        // Lets the word end before the next tap. Otherwise its remaining chunks could arrive after
        // the reset and pass for the first samples of the next word.
        waitFor([&] { return s.output->finished > finishedBefore; });
    }
}

void BM_RawSynthesisToFirstSample(benchmark::State &state)
{
    EspeakSynthesizer &synthesizer = EspeakSynthesizer::shared();
    EspeakSynthesizer::Settings settings;
    settings.language = QStringLiteral("he");
    // Rate and pitch go through the engine's own conversions from the service's constants, so the
    // raw synthesis does not run at other settings.
    settings.wordsPerMinute = EspeakTtsEngine::wordsPerMinuteOf(NativeTtsService::kRate);
    settings.pitch = EspeakTtsEngine::espeakPitchOf(NativeTtsService::kPitch);
    const QString text = espeakTextOf(kWord);
    for (auto _ : state) {
        double seconds = 0;
        // Runs the work on this thread, and only if the synthesiser is free; the result says
        // whether it ran.
        const bool ran = synthesizer.runHereIfIdle([&] {
            std::optional<Clock::time_point> first;
            const Clock::time_point start = Clock::now();
            synthesizer.synthesize(text, settings, [&first](const std::int16_t *, int) {
                if (!first)
                    first = Clock::now();
                // Lets the synthesis go on to the end of the word, although only the time to the
                // first chunk is reported.
                return true;
            });
            // Zero if the callback was not called at all.
            seconds = first ? std::chrono::duration<double>(*first - start).count() : 0.0;
        });
        // Nothing was measured, so the benchmark reports an error and stops instead of recording a
        // zero.
        if (!ran) {
            state.SkipWithError("the synthesiser was busy");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// 100 taps in each of 9 repetitions. The time is the one set by hand, so emptying the line and
// waiting for the word to end are left out.
BENCHMARK(BM_TapToFirstSample)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RawSynthesisToFirstSample)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept; otherwise no display is needed. Qt reads the
    // variable when the application is constructed, so it has to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the directory is removed only after the application
    // object is gone.
    QTemporaryDir dataDir;
    qputenv("KIVORU_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);

    Setup &s = setup();
    auto output = std::make_unique<TimingPcmOutput>();
    // Taken before the next line moves the ownership into the engine.
    s.output = output.get();
    s.service = std::make_shared<NativeTtsService>(std::make_shared<EspeakTtsEngine>(std::move(output)));
    const BoardEntityPtr board =
        std::make_shared<const BoardEntity>(BoardEntity{.id = QStringLiteral("bench"),
                                                        .name = QStringLiteral("bench"),
                                                        .gridColumns = 4,
                                                        .gridRows = 2,
                                                        .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                        .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
    const BoardTiles tiles = wordTiles();
    // The board and tile overrides ignore the id they are asked for and answer with the fixed
    // data, so the screen needs no stored board.
    s.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        ttsProvider.overrideWithValue(std::shared_ptr<TtsService>(s.service)),
        boardProvider.overrideWith([board](Ref &, const QString &) { return once(board); }),
        boardTilesProvider.overrideWith([tiles](Ref &, const QString &) { return once(tiles); }),
    });
    s.screen = std::make_unique<BoardScreen>(*s.container, BoardScreenArguments{.boardId = QStringLiteral("bench")});
    s.screen->resize(1280, 800);
    s.screen->show();
    // The board is built, the entry has run and the voice is warm (the screen warms it up).
    waitFor([&] { return s.screen->tileGrid()->canvas()->cells().size() == tiles.size(); });
    // The tap benchmark reads a tile's position once, so the entry has to be over before it
    // starts.
    waitFor([&] { return s.screen->entryProgress() >= 1; });
    bool warmed = false;
    // The lambda captures nothing: the request and the reference to the flag are parameters, which
    // live in the coroutine frame after the temporary lambda is gone.
    [](QCoro::Task<> request, bool &done) -> QCoro::Task<> {
        co_await std::move(request);
        done = true;
    }(s.service->speak(kWord), warmed);
    // One complete utterance before the measurements, so neither benchmark pays for the first use
    // of the voice.
    waitFor([&] { return warmed; });

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    const auto median = [&](const char *name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const double tap = median("BM_TapToFirstSample");
    const double raw = median("BM_RawSynthesisToFirstSample");
    // Both medians have to be there, as one is divided by the other; a benchmark that did not run
    // gives -1. A tap of 600 us against 500 us raw would print 1.20x.
    if (tap > 0 && raw > 0) {
        std::printf("\nOne Hebrew word tile, time to the word's first PCM sample; medians:\n");
        std::printf("  tap on the tile to first sample handed to the output  %9.1f us\n", tap);
        std::printf("  raw espeak-ng synthesis to first sample               %9.1f us\n", raw);
        std::printf("Ratio tap / raw synthesis: %.2fx (aim: within 1.5x)\n", tap / raw);
    }
    // The static would outlive the application object, so the parts are released here, users
    // first: the screen refers to the container, and the container holds the service. The output
    // goes with the engine, so its pointer must not be used after this.
    s.screen.reset();
    s.container.reset();
    s.service.reset();
    return 0;
}
