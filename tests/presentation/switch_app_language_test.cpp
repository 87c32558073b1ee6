/*
 * Runs switchAppLanguage against a fake settings repository inside a ProviderContainer and checks
 * the order of cover changes and saved records. The fixture's listener on
 * languageSwitchFadeProvider notes, at each change of the flag, how many writes the repository
 * holds, so comparing one list shows that the cover rose before the save and fell after it. Tests
 * either call load() first or start while the settings are still loading, then run the task to its
 * end. The parameterised suite makes reads or writes fail and expects the cover lowered, one log
 * entry and the exception at the caller.
 */
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "presentation/switch_app_language.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::FakeUserSettingsRepository;

constexpr LanguageSwitchTiming kQuick{5ms, 5ms};

// One change of the cover flag and how many records had been written by then.
struct CoverChange {
    bool covering;
    std::size_t writesSoFar;
    // Lets EXPECT_EQ compare a whole vector of changes at once, so an extra, missing or misplaced
    // change fails the test.
    friend bool operator==(const CoverChange &, const CoverChange &) = default;
};

class SwitchAppLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_coverSub = container.listen(languageSwitchFadeProvider, [this](const auto &, bool covering) {
            coverChanges.push_back({covering, repository->writes.size()});
        });
        // The callback has nothing to do; what counts is that the settings provider has a listener
        // for the length of the test.
        m_settingsSub = container.listen(userSettingsProvider, [](const auto &, const auto &) {});
    }

    // Delivers a stored record and waits until the settings provider holds it.
    void load(AppLanguage language)
    {
        UserSettings settings = UserSettings::newRecord(language);
        settings.userName = QStringLiteral("Noa");
        repository->deliver(settings);
        // A failed ASSERT returns from load() only, so the calling test would carry on after it.
        ASSERT_TRUE(test::waitUntil([&] { return container.read(userSettingsProvider).hasValue(); }));
    }

    // Must stay above container: members are initialised in order of declaration, and the
    // container's overrides take this pointer and the address of log.
    std::shared_ptr<FakeUserSettingsRepository> repository = std::make_shared<FakeUserSettingsRepository>();
    DebugLogService log;
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(repository),
                                 debugLogServiceProvider.overrideWithValue(&log)}};
    std::vector<CoverChange> coverChanges;

private:
    // Declared last and so destroyed first, while the container and the coverChanges list used by
    // the callback still exist.
    ProviderSubscription m_coverSub;
    ProviderSubscription m_settingsSub;
};

TEST_F(SwitchAppLanguageTest, TheLanguageAlreadySetShowsNoCoverAndWritesNothing)
{
    load(AppLanguage::en);
    test::runTask(switchAppLanguage(container, AppLanguage::en, kQuick));
    EXPECT_TRUE(repository->writes.empty());
    EXPECT_TRUE(coverChanges.empty());
}

TEST_F(SwitchAppLanguageTest, SavesTheNewLanguageBehindTheCoverKeepingTheRestOfTheRecord)
{
    load(AppLanguage::he);
    // Taken before the switch, so the id and name below are compared with the old record.
    const UserSettingsPtr before = repository->current;
    test::runTask(switchAppLanguage(container, AppLanguage::ar, kQuick));

    ASSERT_EQ(repository->writes.size(), 1u);
    const UserSettings &written = repository->writes.front();
    EXPECT_EQ(written.appLanguage, AppLanguage::ar);
    EXPECT_EQ(written.id, before->id);
    EXPECT_EQ(written.userName, before->userName);
    // Raised before the save, lowered after it.
    EXPECT_EQ(coverChanges, (std::vector<CoverChange>{{true, 0}, {false, 1}}));
    // Lets queued events run first, as the saved record may still be on its way to the provider.
    test::processPendingEvents();
    EXPECT_EQ(container.read(appLanguageProvider), AppLanguage::ar);
}

TEST_F(SwitchAppLanguageTest, BeforeTheSettingsLoadTheRecordIsMadeAndSavedWithTheLanguage)
{
    // Without load() no record exists, so the one written must have been made during the switch.
    ASSERT_TRUE(container.read(userSettingsProvider).isLoading());
    ASSERT_FALSE(repository->current);
    test::runTask(switchAppLanguage(container, AppLanguage::en, kQuick));

    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_EQ(repository->writes.front().appLanguage, AppLanguage::en);
    EXPECT_EQ(repository->current->appLanguage, AppLanguage::en);
    EXPECT_EQ(coverChanges, (std::vector<CoverChange>{{true, 0}, {false, 1}}));
}

// The same request before the record loads still saves: the stored language is not known yet.
TEST_F(SwitchAppLanguageTest, BeforeTheSettingsLoadEvenTheDefaultLanguageIsSaved)
{
    test::runTask(switchAppLanguage(container, AppLanguage::he, kQuick));
    ASSERT_EQ(repository->writes.size(), 1u);
    EXPECT_EQ(repository->writes.front().appLanguage, AppLanguage::he);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The error is the exact text of the exception and must also appear within the log
// message.
struct FailureCase {
    const char *name;
    bool loaded;
    bool failReads;
    bool failWrites;
    const char *error;
};

class SwitchAppLanguageFailureTest : public SwitchAppLanguageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SwitchAppLanguageFailureTest, TheCoverIsReleasedTheFailureLoggedAndPassedOn)
{
    const FailureCase &c = GetParam();
    if (c.loaded)
        load(AppLanguage::he);
    // Set after load(), so the failure strikes the switch and not the preparation.
    repository->failReads = c.failReads;
    repository->failWrites = c.failWrites;

    try {
        test::runTask(switchAppLanguage(container, AppLanguage::en, kQuick));
        // Reached only if the task ends without throwing; it marks the test failed but lets the
        // checks below run.
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), c.error);
    }

    EXPECT_TRUE(repository->writes.empty());
    // The second pair is {false, 0} where a successful switch gives {false, 1}: the cover came
    // down with nothing written.
    EXPECT_EQ(coverChanges, (std::vector<CoverChange>{{true, 0}, {false, 0}}));
    EXPECT_FALSE(container.read(languageSwitchFadeProvider));
    const QList<DebugLogEntry> entries = log.entries();
    // Stops here on an empty list, since front() below needs an entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().level, "error");
    EXPECT_TRUE(entries.front().message.contains(QStringLiteral("language")));
    EXPECT_TRUE(entries.front().message.contains(QString::fromUtf8(c.error)))
        << entries.front().formatted().toStdString();
}

// In read_fails_before_load writes would succeed, yet the test still expects none: a record that
// could not be read must not be overwritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchAppLanguageFailureTest,
    ::testing::Values(FailureCase{"save_fails", true, false, true, "the settings could not be written"},
                      FailureCase{"save_fails_before_load", false, false, true, "the settings could not be written"},
                      FailureCase{"read_fails_before_load", false, true, false, "the settings could not be read"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kivoru
