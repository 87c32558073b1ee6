/*
 * Opens the user's store and attaches one data-access object per table group to it. Each is made
 * by the same template, which watches the database provider, so a replaced database brings new
 * objects.
 */
#include "data/providers/database_providers.h"

namespace kivoru {

const Provider<std::shared_ptr<AppDatabase>> databaseProvider(QStringLiteral("databaseProvider"), [](Ref &ref) {
    auto database = std::make_shared<AppDatabase>();
    ref.onDispose([database] { database->close(); });
    return database;
});

namespace {

// A data-access object attached to the store; it holds the database object as long as it lives.
template <typename Dao> Provider<std::shared_ptr<Dao>> daoProvider(const char *name)
{
    return Provider<std::shared_ptr<Dao>>(QString::fromLatin1(name), [](Ref &ref) {
        auto database = ref.watch(databaseProvider);
        // The deleter owns a database reference, which is released only after the object is
        // deleted, so the reference the object was built on stays valid throughout.
        return std::shared_ptr<Dao>(new Dao(*database), [database](Dao *dao) { delete dao; });
    });
}

} // namespace

const Provider<std::shared_ptr<BoardDao>> boardDaoProvider = daoProvider<BoardDao>("boardDaoProvider");
const Provider<std::shared_ptr<TileDao>> tileDaoProvider = daoProvider<TileDao>("tileDaoProvider");
const Provider<std::shared_ptr<UndoDao>> undoDaoProvider = daoProvider<UndoDao>("undoDaoProvider");
const Provider<std::shared_ptr<UserSettingsDao>> userSettingsDaoProvider =
    daoProvider<UserSettingsDao>("userSettingsDaoProvider");

} // namespace kivoru
