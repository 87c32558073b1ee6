/*
 * Drives espeak-ng one job at a time, turning text into 16-bit samples. Jobs are queued by post
 * and taken by loop on the object's own thread, or run on the caller's thread by runHereIfIdle;
 * m_busy, guarded by the mutex, keeps the two apart. Inside a job the first call that needs
 * espeak-ng starts it, and the voice, rate and pitch last set are remembered so that unchanged
 * ones are not set again. Samples come back through a C callback that passes them to the receiver
 * of the running synthesis.
 */
#include "desktop/speech/espeak_synthesizer.h"

#include "platform/tts_engine.h"

#include <espeak-ng/speak_lib.h>

#include <QByteArray>

#include <cstring>
#include <utility>

namespace kivoru {

namespace {

// Milliseconds of speech per piece handed out: small, so the first piece comes early.
constexpr int kPieceMs = 20;
const QStringList kOfferedPrimaries = {QStringLiteral("he"), QStringLiteral("ar"), QStringLiteral("en")};

QString normalizedLanguage(const QString &language)
{
    QString normalized = language.trimmed().toLower();
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    return normalized;
}

QString primaryOf(const QString &language)
{
    return language.section(QLatin1Char('-'), 0, 0);
}

// Where synthesis hands its samples; set around each espeak_Synth call on the synthesiser's
// thread, the only one that calls espeak-ng.
const std::function<bool(const std::int16_t *, int)> *currentReceiver = nullptr;

// Answers espeak-ng 0 to go on and 1 to stop. A call without samples, as at the end of synthesis,
// goes on without troubling the receiver.
int receiveSamples(short *samples, int count, espeak_EVENT *)
{
    if (samples == nullptr || count <= 0 || currentReceiver == nullptr)
        return 0;
    return (*currentReceiver)(samples, count) ? 0 : 1;
}

} // namespace

EspeakSynthesizer &EspeakSynthesizer::shared()
{
    static EspeakSynthesizer synthesizer;
    return synthesizer;
}

EspeakSynthesizer::EspeakSynthesizer()
{
    m_thread = std::thread([this] { loop(); });
}

EspeakSynthesizer::~EspeakSynthesizer()
{
    {
        std::lock_guard lock(m_mutex);
        // Jobs still waiting are dropped; a future from run whose job is dropped ends as
        // cancelled. The closing job takes their place, so loop runs it, then finds the queue
        // empty with m_ending set and returns.
        m_jobs.clear();
        m_jobs.push_back([this] {
            if (m_started)
                espeak_Terminate();
        });
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void EspeakSynthesizer::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void EspeakSynthesizer::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // While a job runs on a caller's thread the queue has to wait, even when ending.
            m_wake.wait(lock, [this] { return (!m_jobs.empty() && !m_busy) || (m_ending && m_jobs.empty()); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        job();
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
}

bool EspeakSynthesizer::runHereIfIdle(const std::function<void()> &job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_busy || !m_ready || !m_jobs.empty() || m_ending)
            return false;
        m_busy = true;
    }
    job();
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    // A job posted meanwhile woke the thread while m_busy was set and it went back to waiting, so
    // it is woken again here.
    m_wake.notify_one();
    return true;
}

void EspeakSynthesizer::start()
{
    if (m_started)
        return;
    // Without "don't exit", espeak-ng ends the process when its data is missing.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kPieceMs, nullptr, espeakINITIALIZE_DONT_EXIT);
    // A failed start leaves m_started false, so the next job that needs espeak-ng tries again.
    if (rate <= 0)
        throw TtsEngineError("espeak-ng could not start (is espeak-ng-data installed?)");
    espeak_SetSynthCallback(receiveSamples);
    m_sampleRate = rate;
    for (const espeak_VOICE **voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
        // languages: a priority byte, then a language name, repeated; a zero byte ends it.
        for (const char *entry = (*voice)->languages; entry && *entry; entry += std::strlen(entry + 1) + 2) {
            // A name of 5 letters such as en-us makes the step 7: the priority byte, the letters
            // and the closing zero.
            const QString language = QString::fromLatin1(entry + 1);
            if (kOfferedPrimaries.contains(primaryOf(language)) && !m_languages.contains(language))
                m_languages.append(language);
        }
    }
    m_started = true;
    // runHereIfIdle reads m_ready from other threads, hence the lock; m_started needs none, being
    // used inside jobs only.
    std::lock_guard lock(m_mutex);
    m_ready = true;
}

int EspeakSynthesizer::sampleRate()
{
    start();
    return m_sampleRate;
}

QStringList EspeakSynthesizer::languages()
{
    start();
    return m_languages;
}

QString EspeakSynthesizer::voiceFor(const QString &language)
{
    start();
    QString wanted = normalizedLanguage(language);
    if (m_languages.contains(wanted))
        return wanted;
    QString primary = primaryOf(wanted);
    if (m_languages.contains(primary))
        return primary;
    return {};
}

void EspeakSynthesizer::selectVoice(const QString &language)
{
    start();
    if (language == m_loadedVoice)
        return;
    const QByteArray name = language.toLatin1();
    espeak_VOICE wanted{};
    wanted.languages = name.constData();
    // The list is checked first because espeak-ng picks a match to the properties rather than
    // insisting on the exact name.
    if (!m_languages.contains(language) || espeak_SetVoiceByProperties(&wanted) != EE_OK)
        throw TtsEngineError("espeak-ng has no voice for " + name.toStdString());
    m_loadedVoice = language;
    // A new voice starts from its own settings.
    m_anyApplied = false;
}

void EspeakSynthesizer::synthesize(const QString &text, const Settings &settings,
                                   const std::function<bool(const std::int16_t *, int)> &onSamples)
{
    selectVoice(settings.language);
    // m_anyApplied is false after a voice change, which forces both parameters to be set again.
    if (!m_anyApplied || settings.wordsPerMinute != m_applied.wordsPerMinute)
        espeak_SetParameter(espeakRATE, settings.wordsPerMinute, 0);
    if (!m_anyApplied || settings.pitch != m_applied.pitch)
        espeak_SetParameter(espeakPITCH, settings.pitch, 0);
    m_applied = settings;
    m_anyApplied = true;

    const QByteArray utf8 = text.toUtf8();
    static_assert(sizeof(short) == sizeof(std::int16_t));
    // The synchronous call below returns once the callback has had its samples, so a pointer to
    // the caller's function lasts long enough.
    currentReceiver = &onSamples;
    const espeak_ERROR result = espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER,
                                             0, espeakCHARS_UTF8, nullptr, nullptr);
    currentReceiver = nullptr;
    if (result != EE_OK)
        throw TtsEngineError("espeak-ng could not synthesise the text");
}

std::vector<std::int16_t> EspeakSynthesizer::synthesizeAll(const QString &text, const Settings &settings)
{
    std::vector<std::int16_t> pcm;
    synthesize(text, settings, [&pcm](const std::int16_t *samples, int count) {
        pcm.insert(pcm.end(), samples, samples + count);
        return true;
    });
    return pcm;
}

QString EspeakSynthesizer::phonemesOf(const QString &text, const QString &language)
{
    selectVoice(language);
    const QByteArray utf8 = text.toUtf8();
    // Each call reads one clause and moves position past it; espeak-ng sets it to null after the
    // last.
    const void *position = utf8.constData();
    QStringList clauses;
    // Bit 1: IPA.
    while (position != nullptr)
        clauses.append(QString::fromUtf8(espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0x02)));
    return clauses.join(QLatin1Char(' ')).trimmed();
}

} // namespace kivoru
