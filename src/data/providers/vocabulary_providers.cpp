/*
 * Builds the start-up seeders, the id repair and the word tables, each behind a shared pointer.
 * The seeders and the repair watch the database or the repositories they write through, so they
 * are rebuilt when those are replaced. The word tables depend on no other provider.
 */
#include "data/providers/vocabulary_providers.h"

#include "core/uuid.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/services/kivoru_id_backfill.h"
#include "data/services/template_board_seeder.h"
#include "data/services/word_database_seeder.h"

namespace kivoru {

// The provider is typed by the interface, so users of it do not depend on the asset seeder chosen
// here.
const Provider<std::shared_ptr<WordDatabaseSeeder>>
    wordDatabaseSeederProvider(QStringLiteral("wordDatabaseSeederProvider"),
                               [](Ref &ref) -> std::shared_ptr<WordDatabaseSeeder> {
                                   return std::make_shared<AssetWordDatabaseSeeder>(ref.watch(databaseProvider));
                               });

const Provider<std::shared_ptr<KivoruIdBackfill>>
    kivoruIdBackfillProvider(QStringLiteral("kivoruIdBackfillProvider"),
                             [](Ref &ref) -> std::shared_ptr<KivoruIdBackfill> {
                                 return std::make_shared<StoreKivoruIdBackfill>(ref.watch(databaseProvider));
                             });

const Provider<std::shared_ptr<TemplateBoardSeeder>> templateBoardSeederProvider(
    QStringLiteral("templateBoardSeederProvider"), [](Ref &ref) -> std::shared_ptr<TemplateBoardSeeder> {
        // The generator itself is passed, not a finished id, so the seeder can ask for a new id
        // whenever it needs one.
        return std::make_shared<KeyboardTemplateBoardSeeder>(ref.watch(boardRepositoryProvider),
                                                             ref.watch(tileRepositoryProvider), &newUuidV4);
    });

// Watches nothing, so a new database or session does not replace the table and lose what was put
// into it. The same holds for the replacements below.
const Provider<std::shared_ptr<WordOverrides>> wordOverridesProvider(QStringLiteral("wordOverridesProvider"),
                                                                     [](Ref &) {
                                                                         return std::make_shared<WordOverrides>();
                                                                     });

const Provider<std::shared_ptr<WordReplacements>>
    wordReplacementsProvider(QStringLiteral("wordReplacementsProvider"),
                             [](Ref &) { return std::make_shared<WordReplacements>(); });

} // namespace kivoru
