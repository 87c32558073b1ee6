#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace kivoru {

// The one speech output: every word, letter, sentence and preview that is spoken goes through
// it, one request after the other, in the language of the text's script. Requests never report
// a failure: one that fails, times out or is dropped simply ends.
class TtsService {
public:
    virtual ~TtsService() = default;

    // Readies the engine (its voice and the audio output) so that the first real utterance
    // starts without delay; almost inaudible. Queued after the pending requests; callers need
    // not wait.
    virtual QCoro::Task<> warmUp() = 0;
    // Ends when this request has run: spoken to the end, timed out, failed or dropped.
    virtual QCoro::Task<> speak(QString text) = 0;
    // The rate (0 to 1) of the next utterance; a running one keeps its rate.
    virtual QCoro::Task<> setSpeed(double rate) = 0;
    // Silences the engine and drops every request still waiting. Ends when the engine has
    // acknowledged the stop; a failure of the engine's stop reaches the caller.
    virtual QCoro::Task<> stop() = 0;
    // Stops without waiting; later requests do nothing.
    virtual void dispose() = 0;
};

} // namespace kivoru
