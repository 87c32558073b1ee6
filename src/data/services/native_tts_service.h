#pragma once

#include "domain/services/tts_service.h"
#include "platform/completion.h"
#include "platform/tts_engine.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace kivoru {

// Which language the engine speaks and which locales it has.
class TtsLanguageState {
public:
    // The engine language set last; "he-IL" before any change.
    QString currentLanguage = QStringLiteral("he-IL");

    // The resolved engine language when there is one and it differs from the current one;
    // none when there is nothing to switch.
    std::optional<QString> engineTargetFor(const std::optional<QString> &resolved) const;
    // Remembers the answer for the locale (none included) and gives it back.
    std::optional<QString> cache(const QString &locale, std::optional<QString> resolved);
    // The remembered answer: none when the locale was never looked up; an empty optional
    // inside when the engine has no matching language.
    std::optional<std::optional<QString>> cached(const QString &locale) const;

    // The identifier's part before the first "-" or "_", in lower case.
    static QString prefixOf(const QString &locale);
    // The first of the engine's languages with the locale's prefix; none when none has it.
    static std::optional<QString> resolveAvailable(const QString &locale, const QStringList &languages);

private:
    std::map<QString, std::optional<QString>> m_cache;
};

// How long the engine may take; shorter in tests.
struct TtsTimeLimits {
    // The first configuration of the engine, the whole sequence.
    std::chrono::milliseconds configuration{10'000};
    // One utterance.
    std::chrono::milliseconds utterance{30'000};
    // The warm-up's blank.
    std::chrono::milliseconds warmUp{5'000};
};

// The speech service over the platform engine. Requests (warm-ups and utterances) run one after
// the other, never overlapping; every text is spoken in the language of its script at the
// current rate. stop() silences the engine and drops every request that has not reached the
// engine yet, so after stop() and speak(a) only a is spoken. An utterance or warm-up that runs
// past its limit is stopped in the engine before the next request runs. Failures and time-outs
// end a request silently.
//
// Made with std::make_shared (createTtsService): a running request keeps the service.
class NativeTtsService : public TtsService, public std::enable_shared_from_this<NativeTtsService> {
public:
    static constexpr double kRate = 0.4;
    static constexpr double kPitch = 1.0;
    static constexpr double kVolume = 1.0;
    static constexpr double kWarmUpVolume = 0.01;

    explicit NativeTtsService(std::shared_ptr<TtsEngine> engine, TtsTimeLimits limits = {});

    QCoro::Task<> warmUp() override;
    QCoro::Task<> speak(QString text) override;
    QCoro::Task<> setSpeed(double rate) override;
    QCoro::Task<> stop() override;
    void dispose() override;

    const TtsLanguageState &languageState() const { return m_languageState; }

private:
    QCoro::Task<> enqueue(bool isWarmUp, QString text);
    QCoro::Task<> _warmUpNow(std::uint64_t generation);
    QCoro::Task<> _speakNow(QString text, std::uint64_t generation);
    QCoro::Task<> _ensureInitialized();
    QCoro::Task<> _applyLanguage(QString text);
    QCoro::Task<std::optional<QString>> _probeAvailability(QString locale);
    // Stops the engine after an utterance that ran past its limit; a failure is ignored.
    QCoro::Task<> stopOverrun();
    bool isDropped(std::uint64_t generation) const { return m_disposed || generation != _generation; }

    std::shared_ptr<TtsEngine> m_engine;
    TtsLanguageState m_languageState;
    bool _initialized = false;
    double _rate = kRate;
    // Ends when the last queued request has ended.
    Completion _queue;
    // Counts stops; a request made before the latest stop is dropped.
    std::uint64_t _generation = 0;
    bool m_disposed = false;
    TtsTimeLimits m_limits;
};

// A new NativeTtsService over the engine the host registered; without one every request ends
// at once.
std::shared_ptr<TtsService> createTtsService(TtsTimeLimits limits = {});

} // namespace kivoru
