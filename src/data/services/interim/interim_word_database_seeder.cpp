#include "data/services/interim/interim_word_database_seeder.h"

#include <QCoro/QCoroFuture>

namespace kivoru {

InterimWordDatabaseSeeder::InterimWordDatabaseSeeder(std::shared_ptr<AppDatabase> database)
    : m_database(std::move(database))
{
}

QCoro::Task<bool> InterimWordDatabaseSeeder::isEmpty()
{
    // The database stays alive while the query runs, whatever happens to the seeder.
    const std::shared_ptr<AppDatabase> database = m_database;
    const sqlite::ResultSet rows = co_await database->select(QStringLiteral("SELECT 1 FROM word_entries LIMIT 1"));
    co_return rows.empty();
}

QCoro::Task<> InterimWordDatabaseSeeder::seedIfEmpty()
{
    co_return;
}

} // namespace kivoru
