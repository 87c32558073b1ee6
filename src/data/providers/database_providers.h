#pragma once

#include "data/database/app_database.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// The user's store ("kivoru.sqlite"); depends on nothing, so it is made once per container.
// Disposing it closes the database.
extern const Provider<std::shared_ptr<AppDatabase>> databaseProvider;

} // namespace kivoru
