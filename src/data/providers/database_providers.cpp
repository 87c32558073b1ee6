#include "data/providers/database_providers.h"

namespace kivoru {

const Provider<std::shared_ptr<AppDatabase>>
    databaseProvider(QStringLiteral("databaseProvider"), [](Ref &ref) {
        auto database = std::make_shared<AppDatabase>();
        ref.onDispose([database] { database->close(); });
        return database;
    });

const Provider<std::shared_ptr<BoardDao>> boardDaoProvider(QStringLiteral("boardDaoProvider"), [](Ref &ref) {
    auto database = ref.watch(databaseProvider);
    return std::shared_ptr<BoardDao>(new BoardDao(*database), [database](BoardDao *dao) { delete dao; });
});

} // namespace kivoru
