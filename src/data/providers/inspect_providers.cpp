/*
 * Builds the inspection store and, on top of it, its own data-access objects and repositories.
 * Each layer watches the one below, so replacing the database renews the whole chain. The
 * repositories are the same classes the user's store can use; what separates the two is only the
 * database at the bottom.
 */
#include "data/providers/inspect_providers.h"

#include "data/repositories/board_repository_impl.h"
#include "data/repositories/tile_repository_impl.h"

namespace kivoru {

// The explicit return type hands the inspection database out as the base type, so the data-access
// classes work on it unchanged.
const Provider<std::shared_ptr<AppDatabase>>
    inspectDatabaseProvider(QStringLiteral("inspectDatabaseProvider"), [](Ref &ref) -> std::shared_ptr<AppDatabase> {
        auto database = std::make_shared<InspectAppDatabase>();
        ref.onDispose([database] { database->close(); });
        return database;
    });

namespace {

// A data-access object of the inspection store; it holds the database object as long as it lives.
template <typename Dao> Provider<std::shared_ptr<Dao>> inspectDaoProvider(const char *name)
{
    return Provider<std::shared_ptr<Dao>>(QString::fromLatin1(name), [](Ref &ref) {
        auto database = ref.watch(inspectDatabaseProvider);
        // The object takes a plain reference to the database; the deleter's captured pointer keeps
        // that database alive until the object has been deleted.
        return std::shared_ptr<Dao>(new Dao(*database), [database](Dao *dao) { delete dao; });
    });
}

} // namespace

const Provider<std::shared_ptr<BoardDao>> inspectBoardDaoProvider =
    inspectDaoProvider<BoardDao>("inspectBoardDaoProvider");
const Provider<std::shared_ptr<TileDao>> inspectTileDaoProvider = inspectDaoProvider<TileDao>("inspectTileDaoProvider");

// The tile access object comes from the inspection store too; mixing in the user's one would join
// boards and tiles of different databases.
const Provider<std::shared_ptr<BoardRepository>>
    inspectBoardRepositoryProvider(QStringLiteral("inspectBoardRepositoryProvider"),
                                   [](Ref &ref) -> std::shared_ptr<BoardRepository> {
                                       return std::make_shared<BoardRepositoryImpl>(ref.watch(inspectBoardDaoProvider),
                                                                                    ref.watch(inspectTileDaoProvider));
                                   });

const Provider<std::shared_ptr<TileRepository>>
    inspectTileRepositoryProvider(QStringLiteral("inspectTileRepositoryProvider"),
                                  [](Ref &ref) -> std::shared_ptr<TileRepository> {
                                      return std::make_shared<TileRepositoryImpl>(ref.watch(inspectTileDaoProvider));
                                  });

} // namespace kivoru
