#include "data/services/default_board_service.h"

#include "data/services/analytics_service.h"
#include "support/fake_analytics_client.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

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
    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_EQ(repository->writes[0].defaultBoardId, QStringLiteral("board-b"));
    EXPECT_EQ(repository->writes[0].userName, QStringLiteral("Noa")); // the rest of the record kept
    EXPECT_EQ(events(), std::vector<std::string>{"default_board_set boardId=board-b source=board_settings"});
}

TEST_F(DefaultBoardServiceTest, ClearingWritesAndReportsAlsoWhenNothingWasSet)
{
    for (int round = 0; round < 2; ++round)
        runTask(service.clearDefault(QStringLiteral("home_menu")));
    ASSERT_EQ(repository->writes.size(), 2u);
    EXPECT_FALSE(repository->writes[0].defaultBoardId);
    EXPECT_FALSE(repository->writes[1].defaultBoardId);
    EXPECT_EQ(events(), std::vector<std::string>(2, "default_board_cleared source=home_menu"));
}

TEST_F(DefaultBoardServiceTest, ClearIfDefaultWritesOnlyWhenTheOpeningBoardIsAmongTheIds)
{
    runTask(service.clearIfDefault({QStringLiteral("board-x"), QStringLiteral("board-y")}));
    EXPECT_TRUE(repository->writes.empty());

    runTask(service.clearIfDefault({QStringLiteral("board-x"), QStringLiteral("board-a")}));
    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_FALSE(repository->writes[0].defaultBoardId);

    runTask(service.clearIfDefault({QStringLiteral("board-a")})); // none set any more
    EXPECT_EQ(repository->writes.size(), 1u);
    EXPECT_TRUE(events().empty());
}

TEST_F(DefaultBoardServiceTest, AFailedReadOrWriteEndsTheOperationBeforeAnyReport)
{
    repository->failWrites = true;
    EXPECT_THROW(runTask(service.setDefault(QStringLiteral("board-b"), QStringLiteral("home_menu"))),
                 std::runtime_error);
    repository->failWrites = false;
    repository->failReads = true;
    EXPECT_THROW(runTask(service.clearDefault(QStringLiteral("home_menu"))), std::runtime_error);
    EXPECT_TRUE(events().empty());
}

} // namespace
} // namespace kivoru
