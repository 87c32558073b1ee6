#include "data/providers/database_providers.h"

namespace kivoru {

const Provider<std::shared_ptr<AppDatabase>>
    databaseProvider(QStringLiteral("databaseProvider"), [](Ref &ref) {
        auto database = std::make_shared<AppDatabase>();
        ref.onDispose([database] { database->close(); });
        return database;
    });

} // namespace kivoru
