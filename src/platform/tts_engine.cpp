/*
 * Instantiates the registration slot for TtsEngine once, matching the header's extern declaration.
 */
#include "platform/tts_engine.h"

namespace kivoru {

template class RegisteredService<TtsEngine>;

} // namespace kivoru
