#pragma once

// The repositories of the user's store and the lists read once from them.

#include "data/services/media_storage_service.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "platform/provider_container.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivoru {

// Media storage of the user's store.
extern const Provider<std::shared_ptr<MediaStorageService>> mediaStorageServiceProvider;
// Over the board and tile data access and media storage; new ids are random UUIDs, the account
// stamp and the local-only flag are read from the session and the settings when a board is made.
extern const Provider<std::shared_ptr<BoardRepository>> boardRepositoryProvider;
// Over tileDaoProvider.
extern const Provider<std::shared_ptr<TileRepository>> tileRepositoryProvider;
// The recorded sounds and the custom pictures that tiles use, read once per container: what
// is stored later in the run appears at the next start.
extern const FutureProvider<std::vector<RecordedSound>> recordedAudioBankProvider;
extern const FutureProvider<std::vector<QString>> customImageBankProvider;

} // namespace kivoru
