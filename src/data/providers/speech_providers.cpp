/*
 * Creates the speech service and disposes of it with its provider; the dispose callback holds a
 * share of the service, so the object still exists when dispose() runs.
 */
#include "data/providers/speech_providers.h"

#include "data/services/native_tts_service.h"

namespace kivoru {

const Provider<std::shared_ptr<TtsService>> ttsProvider(QStringLiteral("ttsProvider"), [](Ref &ref) {
    std::shared_ptr<TtsService> service = createTtsService();
    ref.onDispose([service] { service->dispose(); });
    return service;
});

} // namespace kivoru
