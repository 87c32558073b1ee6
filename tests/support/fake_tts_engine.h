#pragma once

// A text-to-speech engine that writes down every call and whose operations can be made to hang
// or fail. Utterances end at once unless speech is held.

#include "platform/completion.h"
#include "platform/tts_engine.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace kivoru::test {

class FakeTtsEngine : public TtsEngine {
public:
    struct Utterance {
        QString text;
        QString language;
        double rate = 0;
        double volume = 0;
    };

    // Hung calls answer after the engine is gone, touching nothing of it.
    ~FakeTtsEngine() override
    {
        *m_alive = false;
        releaseAll();
    }

    // Every call, as "name argument" ("setLanguage he-IL", "speak hello", "stop").
    QStringList calls;
    // What speak was given, with the settings in force then.
    std::vector<Utterance> spoken;
    // The answers of languages() and, by exact identifier, of isLanguageAvailable.
    QStringList installed = {QStringLiteral("he-IL"), QStringLiteral("ar-SA"), QStringLiteral("en-US")};
    // Operations (by name) that fail with TtsEngineError, and that never answer until released.
    QSet<QString> failing;
    QSet<QString> hanging;
    // Utterances last until finishSpeaking() or stop().
    bool holdSpeech = false;

    QString language;
    double rate = -1;
    double volume = -1;
    double pitch = -1;
    bool awaitsCompletion = false;

    // How many utterances are being spoken now (a correct user of the engine keeps it at most 1).
    int speaking = 0;
    int mostSpeakingAtOnce = 0;

    int count(const QString &name) const
    {
        int n = 0;
        for (const QString &call : calls)
            n += call == name || call.startsWith(name + QLatin1Char(' '));
        return n;
    }
    // Ends the utterance being spoken.
    void finishSpeaking() { endUtterance(); }
    // Lets every hanging call answer (as it would have).
    void releaseAll()
    {
        std::vector<Completion> waiting = std::exchange(m_hung, {});
        for (Completion &hang : waiting)
            hang.complete();
        endUtterance();
    }

    QCoro::Task<QStringList> languages() override
    {
        const QStringList known = installed;
        co_await enter(QStringLiteral("languages"), QString());
        co_return known;
    }
    QCoro::Task<bool> isLanguageAvailable(QString language) override
    {
        const QStringList known = installed;
        co_await enter(QStringLiteral("isLanguageAvailable"), language);
        co_return known.contains(language);
    }
    QCoro::Task<> setLanguage(QString value) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("setLanguage"), value);
        if (*alive)
            language = value;
    }
    QCoro::Task<> setSpeechRate(double value) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("setSpeechRate"), QString::number(value));
        if (*alive)
            rate = value;
    }
    QCoro::Task<> setVolume(double value) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("setVolume"), QString::number(value));
        if (*alive)
            volume = value;
    }
    QCoro::Task<> setPitch(double value) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("setPitch"), QString::number(value));
        if (*alive)
            pitch = value;
    }
    QCoro::Task<> awaitSpeakCompletion(bool on) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("awaitSpeakCompletion"), on ? QStringLiteral("true") : QStringLiteral("false"));
        if (*alive)
            awaitsCompletion = on;
    }
    QCoro::Task<> speak(QString text) override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("speak"), text);
        if (!*alive)
            co_return;
        spoken.push_back({text, language, rate, volume});
        if (!holdSpeech)
            co_return;
        mostSpeakingAtOnce = std::max(mostSpeakingAtOnce, ++speaking);
        Completion done = m_utterance;
        co_await done;
    }
    QCoro::Task<> stop() override
    {
        const std::shared_ptr<bool> alive = m_alive;
        co_await enter(QStringLiteral("stop"), QString());
        if (*alive)
            endUtterance();
    }

private:
    // Records the call; fails or hangs as told. A hang that is released answers normally.
    QCoro::Task<> enter(QString name, QString argument)
    {
        calls.append(argument.isNull() ? name : name + QLatin1Char(' ') + argument);
        if (failing.contains(name))
            throw TtsEngineError("refused: " + name.toStdString());
        if (hanging.contains(name)) {
            Completion hang;
            m_hung.push_back(hang);
            co_await hang;
        }
    }
    void endUtterance()
    {
        Completion done = std::exchange(m_utterance, Completion());
        if (speaking > 0)
            --speaking;
        done.complete();
    }

    std::vector<Completion> m_hung;
    Completion m_utterance;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kivoru::test
