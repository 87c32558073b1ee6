#include "platform/audio_player.h"

namespace kivoru {

template class RegisteredService<AudioPlayback>;

} // namespace kivoru
