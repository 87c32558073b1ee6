#pragma once

#include "domain/services/tts_service.h"

namespace kivoru {

// Until the speech engine is built there is no engine to ready.
class InterimTtsService : public TtsService {
public:
    QCoro::Task<> warmUp() override { co_return; }
};

} // namespace kivoru
