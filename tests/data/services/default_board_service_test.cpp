#include "data/services/default_board_service.h"

#include "data/database/board_store_fixture.h"
#include "data/database/lane_block.h"
#include "data/repositories/settings_repository.h"
#include "data/services/analytics_service.h"
#include "support/bounded_task.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::FakeAnalyticsClient;
using test::FakeUserSettingsRepository;
using test::runTask;
using test::ScopedAnalyticsReady;

class DefaultBoardServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserSettings settings = UserSettings::newRecord(AppLanguage::he);
        settings.defaultBoardId = QStringLiteral("board-a");
        settings.userName = QStringLiteral("Noa");
        repository->current = std::make_shared<const UserSettings>(settings);
    }

    // "event key=value ..." of every captured event, in order.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const auto &call : client->calls) {
            if (call.kind != FakeAnalyticsClient::Kind::capture)
                continue;
            std::string line = call.name.toStdString();
            for (const auto &[key, value] : call.properties)
                line += " " + key.toStdString() + "=" + std::get<QString>(value).toStdString();
            out.push_back(line);
        }
        return out;
    }

    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<FakeUserSettingsRepository> repository = std::make_shared<FakeUserSettingsRepository>();
    DefaultBoardService service{repository, std::make_shared<AnalyticsService>(client)};
};

TEST_F(DefaultBoardServiceTest, SettingReplacesTheOpeningBoardAndReportsOnlyTheSet)
{
    runTask(service.setDefault(QStringLiteral("board-b"), QStringLiteral("board_settings")));
    EXPECT_EQ(repository->defaultBoardIdWrites, std::vector<std::optional<QString>>{QStringLiteral("board-b")});
    EXPECT_TRUE(repository->writes.empty()); // never the whole record
    EXPECT_EQ(repository->current->defaultBoardId, QStringLiteral("board-b"));
    EXPECT_EQ(repository->current->userName, QStringLiteral("Noa")); // the rest of the record kept
    EXPECT_EQ(events(), std::vector<std::string>{"default_board_set boardId=board-b source=board_settings"});
}

TEST_F(DefaultBoardServiceTest, ClearingWritesAndReportsAlsoWhenNothingWasSet)
{
    for (int round = 0; round < 2; ++round)
        runTask(service.clearDefault(QStringLiteral("home_menu")));
    EXPECT_EQ(repository->defaultBoardIdWrites, std::vector<std::optional<QString>>(2, std::nullopt));
    EXPECT_FALSE(repository->current->defaultBoardId);
    EXPECT_EQ(events(), std::vector<std::string>(2, "default_board_cleared source=home_menu"));
}

TEST_F(DefaultBoardServiceTest, ClearIfDefaultWritesOnlyWhenTheOpeningBoardIsAmongTheIds)
{
    runTask(service.clearIfDefault({QStringLiteral("board-x"), QStringLiteral("board-y")}));
    EXPECT_TRUE(repository->defaultBoardIdWrites.empty());

    runTask(service.clearIfDefault({QStringLiteral("board-x"), QStringLiteral("board-a")}));
    EXPECT_EQ(repository->defaultBoardIdWrites, std::vector<std::optional<QString>>{std::nullopt});
    EXPECT_FALSE(repository->current->defaultBoardId);

    runTask(service.clearIfDefault({QStringLiteral("board-a")})); // none set any more
    EXPECT_EQ(repository->defaultBoardIdWrites.size(), 1u);
    EXPECT_TRUE(repository->writes.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(DefaultBoardServiceTest, AFailedWriteEndsTheOperationBeforeAnyReport)
{
    repository->failWrites = true;
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> operation;
    } cases[] = {
        {"set", [this] { return service.setDefault(QStringLiteral("board-b"), QStringLiteral("home_menu")); }},
        {"clear", [this] { return service.clearDefault(QStringLiteral("home_menu")); }},
        {"clear if default", [this] { return service.clearIfDefault({QStringLiteral("board-a")}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(runTask(c.operation()), std::runtime_error);
    }
    EXPECT_TRUE(events().empty());
}

} // namespace
} // namespace kivoru

namespace kivoru::test {
namespace {

// The service over the real settings store.
class DefaultBoardServiceStoreTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        BoardStoreTest::SetUp();
        settingsDao = std::make_shared<UserSettingsDao>(*db);
        repository = std::make_shared<SettingsRepository>(settingsDao, [] { return QLocale(QStringLiteral("he_IL")); });
        service = std::make_unique<DefaultBoardService>(repository, std::make_shared<AnalyticsService>(client));
    }
    void TearDown() override
    {
        service.reset();
        repository.reset();
        settingsDao.reset();
        BoardStoreTest::TearDown();
    }
    // "<default_board_id or none> <app_language>" of the one settings row.
    std::string storedRow()
    {
        const sqlite::ResultSet rows = await(db->select(
            QStringLiteral("SELECT coalesce(default_board_id, 'none') || ' ' || app_language FROM user_settings")));
        return rows.size() == 1 ? rows.row(0).columnText(0).toStdString() : std::to_string(rows.size()) + " rows";
    }

    ScopedAnalyticsReady ready{true};
    std::shared_ptr<FakeAnalyticsClient> client = std::make_shared<FakeAnalyticsClient>();
    std::shared_ptr<UserSettingsDao> settingsDao;
    std::shared_ptr<SettingsRepository> repository;
    std::unique_ptr<DefaultBoardService> service;
};

TEST_F(DefaultBoardServiceStoreTest, ASettingWrittenElsewhereAtTheSameMomentIsKept)
{
    const struct {
        const char *name;
        QString initialBoard; // empty: none
        std::function<QCoro::Task<>(DefaultBoardService &)> operation;
        std::string expected;
    } cases[] = {
        {"set", QString(),
         [](DefaultBoardService &s) { return s.setDefault(QStringLiteral("board-b"), QStringLiteral("home_menu")); },
         "board-b en"},
        {"clear", QStringLiteral("board-a"),
         [](DefaultBoardService &s) { return s.clearDefault(QStringLiteral("app_settings")); }, "none en"},
        {"clear if default", QStringLiteral("board-a"),
         [](DefaultBoardService &s) { return s.clearIfDefault({QStringLiteral("board-a")}); }, "none en"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("DELETE FROM user_settings")));
        ASSERT_TRUE(valueWithin(repository->getSettings()));
        await(db->execute(QStringLiteral("UPDATE user_settings SET app_language = 'he', default_board_id = ?"),
                          {c.initialBoard.isEmpty() ? sqlite::Value(sqlite::Null{}) : sqlite::Value(c.initialBoard)}));
        // The operation is called first, and the other write at once after it; both wait
        // behind the block.
        LaneBlock block(*db);
        QCoro::Task<> operation = c.operation(*service);
        QFuture<int> language = db->execute(QStringLiteral("UPDATE user_settings SET app_language = 'en'"));
        ASSERT_TRUE(block.release());
        runWithin(std::move(operation));
        await(language);
        EXPECT_EQ(storedRow(), c.expected);
    }
}

} // namespace
} // namespace kivoru::test
