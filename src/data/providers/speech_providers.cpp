#include "data/providers/speech_providers.h"

#include "data/services/interim/interim_tts_service.h"

namespace kivoru {

const Provider<std::shared_ptr<TtsService>> ttsProvider(QStringLiteral("ttsProvider"), [](Ref &) -> std::shared_ptr<TtsService> {
    return std::make_shared<InterimTtsService>();
});

} // namespace kivoru
