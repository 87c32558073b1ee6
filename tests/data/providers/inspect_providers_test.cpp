/*
 * Checks that the inspection repositories work on a database file of their own, apart from the
 * user's. Rows are written straight into the inspection store and read back through its
 * repositories. The user's store is then shown to be neither opened nor filled by that.
 */
#include "data/providers/inspect_providers.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/services/task_result.h"
#include "support/scoped_data_directory.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::await;
using test::resultOf;
using test::ScopedDataDirectory;

TEST(InspectProvidersTest, TheInspectionRepositoriesReadTheirOwnStoreOnly)
{
    const ScopedDataDirectory dataDirectory;
    ProviderContainer container;
    const std::shared_ptr<AppDatabase> inspected = container.read(inspectDatabaseProvider);
    // The board goes in first, as the tile refers to it by its id "b1".
    await(inspected->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                            "VALUES ('b1', 'Their board', 1, 1)")));
    await(inspected->execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, "
                                            "created_at, updated_at) VALUES ('t1', 'b1', 'כלב', 'noun', 1, 1)")));

    const BoardEntityPtr board =
        resultOf(container.read(inspectBoardRepositoryProvider)->getBoardById(QStringLiteral("b1")));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->name, QStringLiteral("Their board"));
    EXPECT_EQ(resultOf(container.read(inspectTileRepositoryProvider)->getTilesForBoard(QStringLiteral("b1"))).size(),
              1u);
    EXPECT_TRUE(QFileInfo::exists(dataDirectory.path() + QStringLiteral("/kivoru_inspect.sqlite")));
    // These two checks must come before the read of boardRepositoryProvider below, which brings in
    // the user's own store.
    EXPECT_FALSE(container.exists(databaseProvider));
    EXPECT_FALSE(QFileInfo::exists(dataDirectory.path() + QStringLiteral("/kivoru.sqlite")));

    // The user's store does not hold it.
    EXPECT_FALSE(resultOf(container.read(boardRepositoryProvider)->getBoardById(QStringLiteral("b1"))));

    container.dispose();
    // The pointer taken at the start keeps the object alive, so its state can still be read after
    // disposal.
    EXPECT_EQ(inspected->state(), DatabaseState::closed);
}

} // namespace
} // namespace kivoru
