#pragma once

#include "platform/registered_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kivoru {

// A request the text-to-speech engine cannot carry out: no audio output, no voice for a
// language, a synthesiser that failed.
class TtsEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's text-to-speech engine. The host registers the desktop engine; tests use a
// fake. Every operation may fail with TtsEngineError. Settings apply from the next utterance on.
class TtsEngine : public RegisteredService<TtsEngine> {
public:
    virtual ~TtsEngine() = default;

    // The languages the engine has voices for, by its own identifiers ("he", "en-us").
    virtual QCoro::Task<QStringList> languages() = 0;
    // True when the engine can speak the language ("he-IL", "en_US" or "he").
    virtual QCoro::Task<bool> isLanguageAvailable(QString language) = 0;
    // Fails for a language that is not available.
    virtual QCoro::Task<> setLanguage(QString language) = 0;
    // 0 (slowest) to 1 (fastest); the engine's everyday pace is 0.4.
    virtual QCoro::Task<> setSpeechRate(double rate) = 0;
    // 0 to 1.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    // 1 is the voice's own pitch.
    virtual QCoro::Task<> setPitch(double pitch) = 0;
    // On: speak ends once the utterance has been played to its end. Off (at first): once it has
    // started.
    virtual QCoro::Task<> awaitSpeakCompletion(bool on) = 0;
    // Speaks the text, silencing a running utterance first. A stop ends it early, normally.
    virtual QCoro::Task<> speak(QString text) = 0;
    // Silences the running utterance at once.
    virtual QCoro::Task<> stop() = 0;
};

extern template class RegisteredService<TtsEngine>;

} // namespace kivoru
