#pragma once

// The inspection store ("kivoru_inspect.sqlite"): the read-only copy of another user's boards
// that an administrator or therapist views, with repositories of its own. Nothing here reaches
// the user's store.

#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// Made once per container; disposing it closes the store.
extern const Provider<std::shared_ptr<AppDatabase>> inspectDatabaseProvider;
extern const Provider<std::shared_ptr<BoardDao>> inspectBoardDaoProvider;
extern const Provider<std::shared_ptr<TileDao>> inspectTileDaoProvider;
// Without media storage, account stamps or the local-only flag.
extern const Provider<std::shared_ptr<BoardRepository>> inspectBoardRepositoryProvider;
extern const Provider<std::shared_ptr<TileRepository>> inspectTileRepositoryProvider;

} // namespace kivoru
