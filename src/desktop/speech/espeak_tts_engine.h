#pragma once

#include "desktop/speech/espeak_synthesizer.h"
#include "desktop/speech/pcm_output.h"
#include "platform/completion.h"
#include "platform/tts_engine.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace kivoru {

// The desktop's text-to-speech engine: espeak-ng synthesises each utterance to PCM (Hebrew,
// Arabic and English voices), which plays through a PcmOutput as it comes. Hebrew marks are
// removed first (espeakTextOf). A short text is synthesised on the calling thread when the
// synthesiser is idle, a longer one on the synthesiser's thread. Without an output device every
// utterance fails at once, and the first such failure after a device was there (or at the
// start) is reported once through the diagnostic callback. Used on one thread.
class EspeakTtsEngine : public TtsEngine {
public:
    using Diagnostic = std::function<void(const QString &line)>;

    explicit EspeakTtsEngine(std::unique_ptr<PcmOutput> output, Diagnostic diagnostic = {});
    ~EspeakTtsEngine() override;

    // espeak-ng's words per minute for a rate of 0 to 1: 80 + 175 × rate, so 0.4 (the
    // everyday pace) is 150, 0 is espeak-ng's slowest (80) and 1 is 255.
    static int wordsPerMinuteOf(double rate);
    // espeak-ng's pitch (0 to 100, 50 the voice's own) for a pitch where 1 is the voice's own.
    static int espeakPitchOf(double pitch);

    QCoro::Task<QStringList> languages() override;
    QCoro::Task<bool> isLanguageAvailable(QString language) override;
    QCoro::Task<> setLanguage(QString language) override;
    QCoro::Task<> setSpeechRate(double rate) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setPitch(double pitch) override;
    QCoro::Task<> awaitSpeakCompletion(bool on) override;
    QCoro::Task<> speak(QString text) override;
    QCoro::Task<> stop() override;

private:
    struct Utterance {
        Completion started;
        Completion done;
        std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
        bool begun = false;
        bool synthesized = false;
        bool ended = false;
        std::exception_ptr error;
    };

    // Synthesis on the synthesiser's thread, its results handed back through the mailbox.
    void synthesizeThere(const std::shared_ptr<Utterance> &utterance, const QString &text,
                         const EspeakSynthesizer::Settings &settings);
    void onSamples(const std::shared_ptr<Utterance> &utterance, const QByteArray &samples, int sampleRate);
    void onSynthesized(const std::shared_ptr<Utterance> &utterance, std::exception_ptr error);
    // Takes its own reference: the utterance may be m_current, which it clears.
    void end(std::shared_ptr<Utterance> utterance, std::exception_ptr error = nullptr);
    void endCurrent();

    EspeakSynthesizer &m_synthesizer;
    std::unique_ptr<PcmOutput> m_output;
    Diagnostic m_diagnostic;
    // The synthesiser's thread hands its results to this thread through the mailbox, which
    // forgets the engine when the engine goes.
    struct Mailbox {
        EspeakTtsEngine *engine = nullptr;
    };
    std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>(Mailbox{this});
    // The language set last, as the synthesiser resolved it; empty: Hebrew.
    QString m_language;
    double m_rate = 0.4;
    double m_volume = 1.0;
    double m_pitch = 1.0;
    bool m_awaitCompletion = false;
    bool m_outputMissingReported = false;
    std::shared_ptr<Utterance> m_current;
};

} // namespace kivoru
