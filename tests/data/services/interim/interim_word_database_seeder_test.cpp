/*
 * Checks that the seeder calls the word table empty on a new store and no longer does so once a
 * single row is in it.
 */
#include "data/services/interim/interim_word_database_seeder.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/database_providers.h"
#include "support/scoped_data_directory.h"
#include "data/providers/vocabulary_providers.h"
#include "data/services/task_result.h"
#include "platform/provider_container.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::await;
using test::resultOf;

TEST(InterimWordDatabaseSeederTest, TheTableIsEmptyUntilItHoldsAWord)
{
    // Declared before the container, so that it is in place first and is removed last.
    const test::ScopedDataDirectory dataDirectory;
    ProviderContainer container;
    const auto seeder = container.read(wordDatabaseSeederProvider);
    EXPECT_TRUE(resultOf(seeder->isEmpty())) << "a new store has no words";

    // The row is inserted by SQL behind the seeder's back, so the second answer must come from the
    // table and not from a remembered result.
    await(container.read(databaseProvider)
              ->execute(QStringLiteral("INSERT INTO word_entries (id, word_hebrew, category, created_at, updated_at) "
                                       "VALUES ('w1', 'כלב', 'noun', 1, 1)")));
    EXPECT_FALSE(resultOf(seeder->isEmpty()));
}

} // namespace
} // namespace kivoru
