#pragma once

// The speech engine. Until it is built, the interim one of data/services/interim.

#include "domain/services/tts_service.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The one speech service.
extern const Provider<std::shared_ptr<TtsService>> ttsProvider;

} // namespace kivoru
