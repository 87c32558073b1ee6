#pragma once

#include "data/database/app_database.h"
#include "domain/services/word_database_seeder.h"
#include "platform/asset_bundle.h"

#include <memory>

namespace kivoru {

// Fills `word_entries` from the shipped word list "assets/data/words.json". The table is
// filled on the first start and again whenever `version` is above the number stored under
// "words_db_version" (absent means 0). The list is read and checked before the table is
// touched, and the delete of the old rows and the insert of the new ones run in one
// transaction: any failure leaves the previous table and the stored number as they were, so
// the next start tries again.
class AssetWordDatabaseSeeder : public WordDatabaseSeeder {
public:
    static constexpr int version = 12;
    static constexpr const char *versionKey = "words_db_version";
    static constexpr const char *assetKey = "assets/data/words.json";

    // Without a bundle, reads from AssetBundle::instance() at each seeding.
    explicit AssetWordDatabaseSeeder(std::shared_ptr<AppDatabase> database,
                                     std::shared_ptr<const AssetBundle> bundle = nullptr);

    QCoro::Task<bool> isEmpty() override;
    QCoro::Task<> seedIfEmpty() override;

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const AssetBundle> m_bundle;
};

// The whole number stored as text under the key; 0 when the key is absent or holds no number.
// Throws PreferencesError when no preference store is registered.
int storedVersion(const QString &key);
// Stores the number as text under the key.
void storeVersion(const QString &key, int value);

} // namespace kivoru
