/*
 * Turns warm-ups and utterances into calls on the speech engine, one request at a time. Each
 * request joins a chain of completions, waits for the one before it, then configures the engine if
 * that has not succeeded yet; an utterance also picks the language of its text. A generation
 * counter, raised by stop and dispose, marks older requests as dropped; it is compared when a
 * request's turn comes and again just before the engine speaks. Language answers are remembered
 * per locale, so a locale already looked up is not probed again.
 */
#include "data/services/native_tts_service.h"

#include "core/utils/letter_speech.h"
#include "data/services/debug_log_service.h"
#include "domain/script_detector.h"

#include <utility>

namespace kivoru {

// With "he-IL" current, a resolved "en-US" gives "en-US", while "he-IL" or none gives none and
// spares the engine a call.
std::optional<QString> TtsLanguageState::engineTargetFor(const std::optional<QString> &resolved) const
{
    if (resolved && *resolved != currentLanguage)
        return resolved;
    return std::nullopt;
}

std::optional<QString> TtsLanguageState::cache(const QString &locale, std::optional<QString> resolved)
{
    m_cache[locale] = resolved;
    return resolved;
}

std::optional<std::optional<QString>> TtsLanguageState::cached(const QString &locale) const
{
    const auto found = m_cache.find(locale);
    if (found == m_cache.end())
        return std::nullopt;
    // The stored answer is wrapped in a second optional, so a remembered "no matching language"
    // comes back as a filled outer optional with an empty inner one, distinct from the nullopt
    // above.
    return found->second;
}

QString TtsLanguageState::prefixOf(const QString &locale)
{
    // "en_US" is cut at index 2 and gives "en"; an identifier without a separator keeps its whole
    // length, so "HE" gives "he".
    qsizetype end = locale.size();
    for (qsizetype i = 0; i < locale.size(); ++i) {
        if (locale.at(i) == QLatin1Char('-') || locale.at(i) == QLatin1Char('_')) {
            end = i;
            break;
        }
    }
    return locale.left(end).toLower();
}

// The region is ignored and the engine's order decides: "en-US" against "he-IL", "en-GB", "en-AU"
// gives "en-GB".
std::optional<QString> TtsLanguageState::resolveAvailable(const QString &locale, const QStringList &languages)
{
    const QString wanted = prefixOf(locale);
    for (const QString &language : languages) {
        if (prefixOf(language) == wanted)
            return language;
    }
    return std::nullopt;
}

namespace {

// The speech engine is the host's: whatever it throws is caught at each call into it and logged
// here, by operation only (never the text being spoken).
void logSpeechFailure(const QString &operation)
{
    // current_exception is filled only while an exception is being handled, so this must be called
    // from inside a catch block.
    DebugLogService::shared().log(QStringLiteral("[Tts] ") + operation, std::current_exception(),
                                  QStringLiteral("warn"));
}

// The engine's configuration, step by step; stops early once abandoned (it took too long and
// the request that started it has ended), so it cannot interleave with a later request's.
QCoro::Task<> configure(std::shared_ptr<TtsEngine> engine, QString language, double rate,
                        std::shared_ptr<bool> abandoned)
{
    // The parameters are values held in the coroutine's frame, since the sequence can outlive the
    // request that started it. A step already under way when the flag is raised still finishes;
    // the check after it prevents the next one.
    co_await engine->setLanguage(language);
    if (*abandoned)
        co_return;
    co_await engine->setSpeechRate(rate);
    if (*abandoned)
        co_return;
    co_await engine->setVolume(NativeTtsService::kVolume);
    if (*abandoned)
        co_return;
    co_await engine->setPitch(NativeTtsService::kPitch);
    if (*abandoned)
        co_return;
    co_await engine->awaitSpeakCompletion(true);
}

QCoro::Task<> stopQuietly(std::shared_ptr<TtsEngine> engine)
{
    try {
        co_await engine->stop();
    } catch (...) {
        // Stopping is the last word on a request; a failure leaves nothing to undo.
        logSpeechFailure(QStringLiteral("stop failed"));
    }
}

} // namespace

NativeTtsService::NativeTtsService(std::shared_ptr<TtsEngine> engine, TtsTimeLimits limits)
    : m_engine(std::move(engine)), m_limits(limits)
{
    // The chain starts with an ended request; otherwise the first enqueue would wait forever.
    _queue.complete();
}

QCoro::Task<> NativeTtsService::warmUp()
{
    return enqueue(true, QString());
}

QCoro::Task<> NativeTtsService::speak(QString text)
{
    return enqueue(false, std::move(text));
}

QCoro::Task<> NativeTtsService::setSpeed(double rate)
{
    // Only stored here: an utterance reads the rate when its turn comes, so one queued earlier can
    // still pick up the new value.
    _rate = rate;
    co_return;
}

QCoro::Task<> NativeTtsService::stop()
{
    // Raised before the engine is asked to stop, so a request that resumes during that wait
    // already counts as dropped.
    ++_generation;
    const std::shared_ptr<TtsEngine> engine = m_engine;
    co_await engine->stop();
}

void NativeTtsService::dispose()
{
    m_disposed = true;
    ++_generation;
    // Not awaited: the task runs on by itself and holds its own engine pointer, so it does not
    // depend on this service staying alive.
    stopQuietly(m_engine);
}

QCoro::Task<> NativeTtsService::enqueue(bool isWarmUp, QString text)
{
    const std::shared_ptr<NativeTtsService> self = shared_from_this();
    // QCoro tasks start at once, so everything up to the first co_await runs inside the caller's
    // call. The generation and the place in the queue therefore follow the order of the calls.
    const std::uint64_t generation = _generation;
    Completion previous = _queue;
    Completion mine;
    // The next request finds this completion as the tail and waits on it: with A, B and C queued,
    // B waits for A and C for B.
    _queue = mine;
    co_await previous;
    if (!self->isDropped(generation)) {
        try {
            if (isWarmUp)
                co_await self->_warmUpNow(generation);
            else
                co_await self->_speakNow(std::move(text), generation);
        } catch (...) {
            // A request ends without telling its caller; the next one starts afresh.
            logSpeechFailure(isWarmUp ? QStringLiteral("warm-up failed") : QStringLiteral("speech request failed"));
        }
    }
    // Reached after success, failure and drop alike; a request that ended without it would block
    // the ones queued behind it.
    mine.complete();
}

QCoro::Task<> NativeTtsService::_warmUpNow(std::uint64_t generation)
{
    bool failed = false;
    bool overran = false;
    try {
        co_await _ensureInitialized();
        co_await m_engine->setVolume(kWarmUpVolume);
        // A dropped warm-up skips the blank but still goes on to restore the volume.
        if (!isDropped(generation)) {
            QCoro::Task<> blank = m_engine->speak(QStringLiteral(" "));
            overran = !co_await finishesWithin(std::move(blank), m_limits.warmUp);
        }
        // The blank is stopped before the volume goes back up.
        if (overran)
            co_await stopOverrun();
        co_await m_engine->setVolume(kVolume);
    } catch (...) {
        logSpeechFailure(QStringLiteral("warm-up failed"));
        failed = true;
    }
    // C++ does not allow co_await inside a catch block, so the handler only sets a flag and the
    // volume is restored here.
    if (failed) {
        try {
            co_await m_engine->setVolume(kVolume);
        } catch (...) {
            logSpeechFailure(QStringLiteral("volume not restored after the warm-up"));
        }
    }
}

QCoro::Task<> NativeTtsService::_speakNow(QString text, std::uint64_t generation)
{
    const QString form = speechFormOf(text);
    co_await _ensureInitialized();
    co_await _applyLanguage(form);
    // Sent for every utterance: the rate may have changed since the configuration, and a failed
    // warm-up can leave the volume low.
    co_await m_engine->setSpeechRate(_rate);
    co_await m_engine->setVolume(kVolume);
    // A stop while this request was getting ready drops it too.
    if (isDropped(generation))
        co_return;
    QCoro::Task<> utterance = m_engine->speak(form);
    if (!co_await finishesWithin(std::move(utterance), m_limits.utterance))
        co_await stopOverrun();
}

QCoro::Task<> NativeTtsService::stopOverrun()
{
    co_await stopQuietly(m_engine);
}

QCoro::Task<> NativeTtsService::_ensureInitialized()
{
    if (_initialized)
        co_return;
    // Shared with the sequence, which may keep running after a time-out and must still be able to
    // read the flag once this frame is gone.
    const std::shared_ptr<bool> abandoned = std::make_shared<bool>(false);
    QCoro::Task<> sequence = configure(m_engine, m_languageState.currentLanguage, _rate, abandoned);
    if (!co_await finishesWithin(std::move(sequence), m_limits.configuration)) {
        *abandoned = true;
        throw TtsEngineError("the speech engine's configuration took too long");
    }
    // Set only after the whole sequence has finished, so a failure or time-out makes the next
    // request configure the engine anew.
    _initialized = true;
}

QCoro::Task<> NativeTtsService::_applyLanguage(QString text)
{
    const QString locale = ttsLocaleFor(text);
    if (locale == m_languageState.currentLanguage)
        co_return;
    std::optional<QString> resolved;
    if (const std::optional<std::optional<QString>> known = m_languageState.cached(locale)) {
        resolved = *known;
    } else {
        const std::optional<QString> probed = co_await _probeAvailability(locale);
        resolved = m_languageState.cache(locale, probed);
    }
    const std::optional<QString> target = m_languageState.engineTargetFor(resolved);
    if (!target)
        co_return;
    try {
        // The state changes only after the engine has accepted the language. On failure
        // currentLanguage keeps its old value, and the next text for this locale tries the switch
        // again.
        co_await m_engine->setLanguage(*target);
        m_languageState.currentLanguage = *target;
    } catch (...) {
        // The text is spoken in the current language.
        logSpeechFailure(QStringLiteral("language %1 not applied").arg(*target));
    }
}

// Asks for the exact locale first and falls back to the engine's list, so "en-US" may resolve to
// "en-GB".
QCoro::Task<std::optional<QString>> NativeTtsService::_probeAvailability(QString locale)
{
    bool available = false;
    try {
        available = co_await m_engine->isLanguageAvailable(locale);
    } catch (...) {
        // The list of languages below still answers.
        logSpeechFailure(QStringLiteral("availability of %1 unknown").arg(locale));
    }
    if (available)
        co_return locale;
    std::optional<QString> resolved;
    try {
        const QStringList languages = co_await m_engine->languages();
        resolved = TtsLanguageState::resolveAvailable(locale, languages);
    } catch (...) {
        // Without the list the locale counts as unavailable.
        logSpeechFailure(QStringLiteral("language list unavailable"));
    }
    co_return resolved;
}

namespace {

// Stands in when the host registered no engine: nothing can be spoken.
class MissingTtsEngine : public TtsEngine {
public:
    QCoro::Task<QStringList> languages() override { co_return QStringList(); }
    QCoro::Task<bool> isLanguageAvailable(QString) override { co_return false; }
    QCoro::Task<> setLanguage(QString) override { co_return; }
    QCoro::Task<> setSpeechRate(double) override { co_return; }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> setPitch(double) override { co_return; }
    QCoro::Task<> awaitSpeakCompletion(bool) override { co_return; }
    QCoro::Task<> speak(QString) override
    {
        // The co_return below makes this a coroutine, so the error surfaces where the request
        // awaits the task, and is logged there.
        throw TtsEngineError("no speech engine is installed");
        co_return;
    }
    QCoro::Task<> stop() override { co_return; }
};

} // namespace

std::shared_ptr<TtsService> createTtsService(TtsTimeLimits limits)
{
    // Looked up once per service: an engine registered later is not seen by a service that already
    // exists.
    std::shared_ptr<TtsEngine> engine = TtsEngine::instance();
    if (!engine)
        engine = std::make_shared<MissingTtsEngine>();
    return std::make_shared<NativeTtsService>(std::move(engine), limits);
}

} // namespace kivoru
