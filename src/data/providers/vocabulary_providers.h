#pragma once

// The seeders and repairs of the word and picture data that start-up runs and the remote
// configuration's word tables (the picture packs' availability, which start-up refreshes, is in
// picture_providers.h). Until the picture and vocabulary services are built, the seeders and the
// repair are the interim ones of data/services/interim.

#include "data/providers/picture_providers.h"
#include "data/services/word_overrides.h"
#include "data/services/word_replacements.h"
#include "domain/services/kivoru_id_backfill.h"
#include "domain/services/template_board_seeder.h"
#include "domain/services/word_database_seeder.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// Over databaseProvider.
extern const Provider<std::shared_ptr<WordDatabaseSeeder>> wordDatabaseSeederProvider;
// Over databaseProvider.
extern const Provider<std::shared_ptr<KivoruIdBackfill>> kivoruIdBackfillProvider;
// Over the board and tile repositories, with random UUIDs for new ids.
extern const Provider<std::shared_ptr<TemplateBoardSeeder>> templateBoardSeederProvider;
// One table each per container.
extern const Provider<std::shared_ptr<WordOverrides>> wordOverridesProvider;
extern const Provider<std::shared_ptr<WordReplacements>> wordReplacementsProvider;

} // namespace kivoru
