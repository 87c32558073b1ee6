#pragma once

#include <QCoro/QCoroTask>

namespace kivoru {

// The speech engine that speaks tiles and sentences.
class TtsService {
public:
    virtual ~TtsService() = default;

    // Readies the engine so that the first real utterance starts without delay. Queued after
    // the pending requests; callers need not wait.
    virtual QCoro::Task<> warmUp() = 0;
};

} // namespace kivoru
