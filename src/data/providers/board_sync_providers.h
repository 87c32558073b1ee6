#pragma once

#include "domain/services/board_sync_service.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The one board sync service. Made anew when the backend client, a repository, the session
// service, media storage or the catalogue is replaced; the old one is disposed.
extern const Provider<std::shared_ptr<BoardSyncService>> boardSyncServiceProvider;

} // namespace kivoru
