#pragma once

#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/database/undo_dao.h"
#include "data/database/user_settings_dao.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The user's store ("kivoru.sqlite"); depends on nothing, so it is made once per container.
// Disposing it closes the database.
extern const Provider<std::shared_ptr<AppDatabase>> databaseProvider;
// The data-access objects keep their database object alive for as long as they live.
extern const Provider<std::shared_ptr<BoardDao>> boardDaoProvider;
extern const Provider<std::shared_ptr<TileDao>> tileDaoProvider;
extern const Provider<std::shared_ptr<UndoDao>> undoDaoProvider;
extern const Provider<std::shared_ptr<UserSettingsDao>> userSettingsDaoProvider;

} // namespace kivoru
