#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kivoru {

// libespeak-ng in the process, driven from one thread of its own. espeak-ng keeps its state in
// globals and cannot be started again after it ended (a second start hangs), so the process
// has one synthesiser, started by its first job and ended at exit. Jobs run on that thread one
// after the other; synthesis runs to PCM there (espeak-ng's synchronous retrieval mode, whose
// callback hands out the samples as they are made); nothing of espeak-ng plays sound itself.
// A short job may instead run on the caller's thread while the synthesiser is idle
// (runHereIfIdle); espeak-ng is never used by two threads at once.
//
// Only Hebrew, Arabic and English voices are offered.
class EspeakSynthesizer {
public:
    struct Settings {
        // An identifier that voiceFor resolved.
        QString language;
        int wordsPerMinute = 175;
        // espeak-ng's 0 to 100; 50 is the voice's own.
        int pitch = 50;
    };

    static EspeakSynthesizer &shared();

    EspeakSynthesizer(const EspeakSynthesizer &) = delete;
    EspeakSynthesizer &operator=(const EspeakSynthesizer &) = delete;
    ~EspeakSynthesizer();

    // Runs `job` on the synthesiser's thread after the jobs queued before it.
    void post(std::function<void()> job);
    // As post, with the job's result or failure in a future.
    template <typename F> auto run(F job) -> QFuture<std::invoke_result_t<F>>;

    // Runs `job` now on the calling thread when espeak-ng has started and the synthesiser has
    // nothing queued or running (jobs posted meanwhile wait for it); false, running nothing,
    // otherwise. For work so short that the hops to the synthesiser's thread and back would
    // cost more than the work itself.
    bool runHereIfIdle(const std::function<void()> &job);

    // The rest runs inside a job only. Each starts espeak-ng when
    // it has not started yet and fails with TtsEngineError when it cannot start (its data
    // missing).

    // Samples per second of the PCM (16-bit, mono).
    int sampleRate();
    // The languages of the installed Hebrew, Arabic and English voices ("he", "ar", "en-us"...),
    // in espeak-ng's order.
    QStringList languages();
    // The installed language that speaks `language` ("he-IL", "en_US", "he"): the same one
    // (case, "-" and "_" aside), else the one of its primary part ("he" for "he-IL"); empty when
    // none.
    QString voiceFor(const QString &language);
    // Loads the voice of a language that voiceFor resolved, unless it is loaded already; the
    // first load of a voice reads its dictionary. Fails with TtsEngineError.
    void selectVoice(const QString &language);
    // Synthesises the text exactly as given. Each piece of samples goes to `onSamples` as it is
    // made; synthesis ends early when it answers false.
    void synthesize(const QString &text, const Settings &settings,
                    const std::function<bool(const std::int16_t *samples, int count)> &onSamples);
    // The whole PCM of a text, for tests and measurements.
    std::vector<std::int16_t> synthesizeAll(const QString &text, const Settings &settings);
    // The phonemes (IPA) espeak-ng reads the text as, in the voice of the language; for tests.
    QString phonemesOf(const QString &text, const QString &language);

private:
    EspeakSynthesizer();
    void start();
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    // A job is running (on either thread).
    bool m_busy = false;
    // espeak-ng has started; a copy of m_started for runHereIfIdle.
    bool m_ready = false;
    std::thread m_thread;

    // Touched inside jobs only.
    bool m_started = false;
    int m_sampleRate = 0;
    QStringList m_languages;
    QString m_loadedVoice;
    Settings m_applied;
    bool m_anyApplied = false;
};

template <typename F> auto EspeakSynthesizer::run(F job) -> QFuture<std::invoke_result_t<F>>
{
    using Result = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace kivoru
