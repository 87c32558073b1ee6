#include "platform/audio_recorder.h"

namespace kivoru {

template class RegisteredService<AudioRecording>;

} // namespace kivoru
