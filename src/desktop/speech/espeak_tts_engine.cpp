/*
 * Speaks one utterance at a time by feeding espeak-ng samples to a PCM output. speak ends the
 * current utterance, makes a new one and has it synthesised on this thread if the text is short
 * and the synthesiser idle, otherwise on the synthesiser's thread, from which pieces come back as
 * queued calls. Both ways meet in onSamples and onSynthesized, and end closes the utterance and
 * releases whoever waits for it. The mailbox lets late results find out that the engine is gone,
 * and comparing with m_current drops those of a replaced utterance.
 */
#include "desktop/speech/espeak_tts_engine.h"

#include "core/thread_handoff.h"
#include "desktop/speech/espeak_synthesizer.h"
#include "desktop/speech/espeak_text.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivoru {

namespace {

const QString kDefaultLanguage = QStringLiteral("he");
// Texts up to this length (a word or two, what a tap speaks) are synthesised on this thread
// when the synthesiser is idle: about a millisecond of work, less than the hops to the
// synthesiser's thread and back. Longer texts, a sentence of the reading line, go there.
constexpr qsizetype kShortText = 24;

} // namespace

EspeakTtsEngine::EspeakTtsEngine(std::unique_ptr<PcmOutput> output, Diagnostic diagnostic)
    : m_synthesizer(EspeakSynthesizer::shared()), m_output(std::move(output)), m_diagnostic(std::move(diagnostic))
{
    // The output is the context too, so these handlers go when it does. A played signal before
    // synthesis is over does not end the utterance, as more samples may follow.
    QObject::connect(m_output.get(), &PcmOutput::played, m_output.get(), [this] {
        if (m_current && m_current->synthesized)
            end(m_current);
    });
    QObject::connect(m_output.get(), &PcmOutput::failed, m_output.get(), [this](const QString &reason) {
        if (m_current)
            end(m_current, std::make_exception_ptr(TtsEngineError(reason.toStdString())));
    });
}

EspeakTtsEngine::~EspeakTtsEngine()
{
    // Results still queued then find no engine and are dropped. Ending the utterance releases a
    // speak that still waits.
    m_mailbox->engine = nullptr;
    endCurrent();
}

int EspeakTtsEngine::wordsPerMinuteOf(double rate)
{
    const double clamped = std::isfinite(rate) ? std::clamp(rate, 0.0, 1.0) : 0.4;
    // 0 gives 80 words a minute, 0.4 gives 150 and 1 gives 255; a rate that is not finite counts
    // as 0.4.
    return static_cast<int>(std::lround(80 + 175 * clamped));
}

int EspeakTtsEngine::espeakPitchOf(double pitch)
{
    const double clamped = std::isfinite(pitch) ? std::clamp(pitch, 0.0, 2.0) : 1.0;
    // 1 gives 50, the voice's own pitch, and 2 gives 100, the top of espeak-ng's range.
    return static_cast<int>(std::lround(50 * clamped));
}

QCoro::Task<QStringList> EspeakTtsEngine::languages()
{
    // The job holds the shared synthesiser, not the engine, so the engine may go while the job
    // waits.
    EspeakSynthesizer *synthesizer = &m_synthesizer;
    QFuture<QStringList> listed = synthesizer->run([synthesizer] { return synthesizer->languages(); });
    const QStringList result = co_await listed;
    markHandoffReceived();
    co_return result;
}

QCoro::Task<bool> EspeakTtsEngine::isLanguageAvailable(QString language)
{
    EspeakSynthesizer *synthesizer = &m_synthesizer;
    QFuture<QString> resolved = synthesizer->run([synthesizer, language] { return synthesizer->voiceFor(language); });
    const QString voice = co_await resolved;
    markHandoffReceived();
    co_return !voice.isEmpty();
}

QCoro::Task<> EspeakTtsEngine::setLanguage(QString language)
{
    EspeakSynthesizer *synthesizer = &m_synthesizer;
    // Loads the voice now, so the first utterance in it does not wait for its dictionary.
    QFuture<QString> loaded = synthesizer->run([synthesizer, language] {
        QString voice = synthesizer->voiceFor(language);
        if (voice.isEmpty())
            throw TtsEngineError("espeak-ng has no voice for " + language.toStdString());
        synthesizer->selectVoice(voice);
        return voice;
    });
    // Taken before the wait: afterwards only the mailbox can tell whether the engine still exists.
    // A failed load throws at the wait and keeps the former language.
    const std::shared_ptr<Mailbox> mailbox = m_mailbox;
    const QString voice = co_await loaded;
    markHandoffReceived();
    if (mailbox->engine)
        m_language = voice;
}

QCoro::Task<> EspeakTtsEngine::setSpeechRate(double rate)
{
    // Kept as given; speak converts it, so a change counts from the next utterance.
    m_rate = rate;
    co_return;
}

QCoro::Task<> EspeakTtsEngine::setVolume(double volume)
{
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    co_return;
}

QCoro::Task<> EspeakTtsEngine::setPitch(double pitch)
{
    m_pitch = pitch;
    co_return;
}

QCoro::Task<> EspeakTtsEngine::awaitSpeakCompletion(bool on)
{
    m_awaitCompletion = on;
    co_return;
}

QCoro::Task<> EspeakTtsEngine::speak(QString text)
{
    // A speak cut off here returns normally, since its utterance ends without an error.
    endCurrent();
    if (!m_output->isAvailable()) {
        if (!m_outputMissingReported && m_diagnostic)
            m_diagnostic(QStringLiteral("[Speech] No audio output device: speech requests end without sound"));
        // Reported once per outage: the flag is cleared when a device is found again.
        m_outputMissingReported = true;
        throw TtsEngineError("no audio output device");
    }
    m_outputMissingReported = false;

    const std::shared_ptr<Utterance> utterance = std::make_shared<Utterance>();
    m_current = utterance;
    EspeakSynthesizer::Settings settings;
    settings.language = m_language.isEmpty() ? kDefaultLanguage : m_language;
    settings.wordsPerMinute = wordsPerMinuteOf(m_rate);
    settings.pitch = espeakPitchOf(m_pitch);

    const QString prepared = espeakTextOf(text);
    const bool synthesizedHere = prepared.size() <= kShortText && m_synthesizer.runHereIfIdle([&] {
        std::exception_ptr error;
        try {
            const int sampleRate = m_synthesizer.sampleRate();
            m_synthesizer.synthesize(prepared, settings, [&](const std::int16_t *samples, int count) {
                if (*utterance->cancelled)
                    return false;
                onSamples(utterance,
                          QByteArray(reinterpret_cast<const char *>(samples),
                                     static_cast<qsizetype>(count) * static_cast<qsizetype>(sizeof(std::int16_t))),
                          sampleRate);
                // Playing the piece may have ended the utterance, for example when the output
                // failed, so the flag is read again.
                return !*utterance->cancelled;
            });
        } catch (...) {
            // Kept rather than let out, so runHereIfIdle gets to clear its busy mark and
            // onSynthesized can report it.
            error = std::current_exception();
        }
        onSynthesized(utterance, error);
    });
    if (!synthesizedHere)
        synthesizeThere(utterance, prepared, settings);

    // The wait touches nothing of the engine, which may be gone when it ends.
    Completion awaited = m_awaitCompletion ? utterance->done : utterance->started;
    co_await awaited;
    // This coroutine holds the utterance itself, so the error can be read after the engine is
    // gone.
    if (utterance->error)
        std::rethrow_exception(utterance->error);
}

void EspeakTtsEngine::synthesizeThere(const std::shared_ptr<Utterance> &utterance, const QString &text,
                                      const EspeakSynthesizer::Settings &settings)
{
    EspeakSynthesizer *synthesizer = &m_synthesizer;
    m_synthesizer.post([synthesizer, mailbox = m_mailbox, utterance, settings, text] {
        // Results go through the application object, which outlives every engine.
        QObject *const application = QCoreApplication::instance();
        std::exception_ptr error;
        try {
            const int sampleRate = synthesizer->sampleRate();
            const std::shared_ptr<std::atomic_bool> cancelled = utterance->cancelled;
            synthesizer->synthesize(text, settings, [&](const std::int16_t *samples, int count) {
                if (*cancelled)
                    return false;
                // A copy, because the samples lie in espeak-ng's own buffer and the queued call
                // may run after the callback has returned.
                QByteArray piece(reinterpret_cast<const char *>(samples),
                                 static_cast<qsizetype>(count) * static_cast<qsizetype>(sizeof(std::int16_t)));
                markHandoffSent();
                QMetaObject::invokeMethod(
                    application,
                    [mailbox, utterance, piece, sampleRate] {
                        if (mailbox->engine)
                            mailbox->engine->onSamples(utterance, piece, sampleRate);
                    },
                    Qt::QueuedConnection);
                return true;
            });
        } catch (...) {
            error = std::current_exception();
        }
        // Queued after the pieces to the same object, so it arrives after them.
        markHandoffSent();
        QMetaObject::invokeMethod(
            application,
            [mailbox, utterance, error] {
                if (mailbox->engine)
                    mailbox->engine->onSynthesized(utterance, error);
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<> EspeakTtsEngine::stop()
{
    endCurrent();
    co_return;
}

void EspeakTtsEngine::onSamples(const std::shared_ptr<Utterance> &utterance, const QByteArray &samples, int sampleRate)
{
    markHandoffReceived();
    if (utterance != m_current || utterance->ended)
        return;
    if (!utterance->begun) {
        utterance->begun = true;
        m_output->begin(sampleRate, m_volume);
    }
    m_output->write(samples);
    // Writing may have failed the utterance already.
    if (!utterance->ended)
        utterance->started.complete();
}

void EspeakTtsEngine::onSynthesized(const std::shared_ptr<Utterance> &utterance, std::exception_ptr error)
{
    markHandoffReceived();
    if (utterance != m_current || utterance->ended)
        return;
    if (error) {
        m_output->stop();
        end(utterance, error);
        return;
    }
    utterance->synthesized = true;
    if (!utterance->begun) {
        // Nothing to play (a text of blanks).
        end(utterance);
        return;
    }
    // The utterance stays current until the output reports that it was played or failed, or until
    // it is stopped.
    m_output->finish();
}

// Taken by value because callers pass m_current, which is reset here; a reference would be left
// empty before the completions.
void EspeakTtsEngine::end(std::shared_ptr<Utterance> utterance, std::exception_ptr error)
{
    if (utterance->ended)
        return;
    utterance->ended = true;
    utterance->error = std::move(error);
    *utterance->cancelled = true;
    if (m_current == utterance)
        m_current.reset();
    // The error and m_current are settled before the completions, so a coroutine that resumes sees
    // the final state. started completes too, for a speak that waits for sound that never came.
    utterance->started.complete();
    utterance->done.complete();
}

void EspeakTtsEngine::endCurrent()
{
    if (!m_current)
        return;
    m_output->stop();
    end(m_current);
}

} // namespace kivoru
