#pragma once

// The repositories of the user's store and the lists read once from them.

#include "domain/repositories/tile_repository.h"
#include "platform/provider_container.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivoru {

// Over tileDaoProvider.
extern const Provider<std::shared_ptr<TileRepository>> tileRepositoryProvider;
// The recorded sounds and the custom pictures that tiles use, read once per container: what
// is stored later in the run appears at the next start.
extern const FutureProvider<std::vector<RecordedSound>> recordedAudioBankProvider;
extern const FutureProvider<std::vector<QString>> customImageBankProvider;

} // namespace kivoru
