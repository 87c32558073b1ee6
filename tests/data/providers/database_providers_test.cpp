/*
 * Checks the life of the main database as the container manages it: one store, created on first
 * use, shared by the data-access objects and closed at the end. A dependent provider records the
 * database's state while it is being disposed, which proves the order of closing. The test keeps
 * its own pointers to look at the database after the container has gone.
 */
#include "data/providers/database_providers.h"

#include "data/database/database_test_helpers.h"
#include "support/scoped_data_directory.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

using test::await;
using test::failureOf;
using test::ScopedDataDirectory;

TEST(DatabaseProvidersTest, TheStoreIsMadeOnceAndClosedAfterWhatDependsOnIt)
{
    const ScopedDataDirectory dataDirectory;
    // Stands for a data-access object: it must still reach an open database when it goes.
    std::vector<DatabaseState> stateWhenDependentWent;
    const Provider<std::shared_ptr<int>> dependent(QStringLiteral("dependent"), [&](Ref &ref) {
        auto database = ref.watch(databaseProvider);
        // Capturing the pointer by value keeps the database object reachable in the callback,
        // whatever the container has already released.
        ref.onDispose([&stateWhenDependentWent, database] { stateWhenDependentWent.push_back(database->state()); });
        return std::make_shared<int>(0);
    });

    // Held by pointer so that the test can end the container midway and go on checking.
    auto container = std::make_unique<ProviderContainer>();
    container->read(dependent);
    const std::shared_ptr<AppDatabase> database = container->read(databaseProvider);
    EXPECT_EQ(container->read(databaseProvider), database);
    EXPECT_EQ(await(database->select(QStringLiteral("SELECT COUNT(*) FROM boards"))).row(0).columnInt64(0), 0);
    EXPECT_TRUE(QFileInfo::exists(dataDirectory.path() + QStringLiteral("/kivoru.sqlite")));

    const std::shared_ptr<BoardDao> dao = container->read(boardDaoProvider);
    EXPECT_EQ(&dao->database(), database.get());
    EXPECT_EQ(&container->read(tileDaoProvider)->database(), database.get());
    EXPECT_EQ(&container->read(userSettingsDaoProvider)->database(), database.get());
    EXPECT_TRUE(await(dao->getAllBoards()).empty());

    container.reset();
    EXPECT_EQ(stateWhenDependentWent, std::vector<DatabaseState>{DatabaseState::open});
    // The test still owns the database object, so closing is an explicit act of the container and
    // not a result of destruction.
    EXPECT_EQ(database->state(), DatabaseState::closed);
    const std::exception_ptr failure = failureOf(database->select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), DatabaseClosedError);
    // A data-access object kept past the container still reaches its (closed) database.
    EXPECT_THROW(await(dao->getAllBoards()), DatabaseClosedError);
}

} // namespace
} // namespace kivoru
