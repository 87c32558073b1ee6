#pragma once

#include "domain/services/tts_service.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The one speech service (createTtsService over the registered engine) for the container's
// life; disposed with the container.
extern const Provider<std::shared_ptr<TtsService>> ttsProvider;

} // namespace kivoru
