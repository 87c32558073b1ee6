#pragma once

#include "data/database/app_database.h"
#include "domain/services/word_database_seeder.h"

#include <memory>

namespace kivoru {

// Until the word list ships, the table is only asked whether it is empty; nothing is seeded.
class InterimWordDatabaseSeeder : public WordDatabaseSeeder {
public:
    explicit InterimWordDatabaseSeeder(std::shared_ptr<AppDatabase> database);

    QCoro::Task<bool> isEmpty() override;
    QCoro::Task<> seedIfEmpty() override;

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace kivoru
