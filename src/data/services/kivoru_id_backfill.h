#pragma once

#include "data/database/app_database.h"
#include "domain/services/kivoru_id_backfill.h"
#include "platform/asset_bundle.h"

#include <QHash>

#include <functional>
#include <memory>

namespace kivoru {

class DebugLogService;

// Gives every catalogue tile (image_source "arasaac", of every account, deleted-stamped ones
// included) the right own pictogram identifier, once per `version` (stored under
// "kivoru_id_repair_version"). The identifier is, in this order: the own id of the tile's
// ARASAAC id; the own id of the ARASAAC number in its legacy picture path; its stored own id
// when the map knows that id; the one own id that the word list gives its (trimmed word,
// category) pair. Only the column kivoru_id changes (no update stamp), all in one transaction.
// With an empty identifier map nothing changes and the version is not stored.
class StoreKivoruIdBackfill : public KivoruIdBackfill {
public:
    static constexpr int version = 6;
    static constexpr const char *versionKey = "kivoru_id_repair_version";

    using IdMapSource = std::function<QCoro::Task<QHash<int, int>>()>;

    // Without a map source, KivoruIdMap::instance(); without a bundle, AssetBundle::instance();
    // without a log, DebugLogService::shared().
    explicit StoreKivoruIdBackfill(std::shared_ptr<AppDatabase> database, IdMapSource idMap = {},
                                   std::shared_ptr<const AssetBundle> bundle = nullptr, DebugLogService *log = nullptr);

    QCoro::Task<> run() override;

private:
    std::shared_ptr<AppDatabase> m_database;
    IdMapSource m_idMap;
    std::shared_ptr<const AssetBundle> m_bundle;
    DebugLogService *m_log;
};

} // namespace kivoru
