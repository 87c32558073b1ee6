#pragma once

#include "platform/audio_player.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The application's one shared audio player (recorded sounds of tiles, the tile editor's
// previews), made by the registered AudioPlayback for the container's life. Without a
// registered playback every play fails with AudioPlaybackError, so callers fall back to speech.
extern const Provider<std::shared_ptr<AudioPlayer>> audioPlayerProvider;

} // namespace kivoru
