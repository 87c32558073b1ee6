// Preference writes that fail keep the program going on the value it had, and leave a warning
// in the diagnostic log so that a store that stopped taking writes can be found.

#include "data/providers/magnifier_providers.h"
#include "data/services/app_config_service.h"
#include "data/services/debug_log_service.h"
#include "data/services/task_result.h"
#include "support/fake_kivoru_api_client.h"
#include "support/in_memory_preferences.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivoru {
namespace {

// Keeps only the entries of level "warn", in log order, so that the tests can compare complete
// lists: a missing, extra or repeated warning fails, while entries of other levels do not matter.
QStringList settingsWriteWarnings()
{
    QStringList found;
    for (const DebugLogEntry &entry : DebugLogService::shared().entries()) {
        if (entry.level == u"warn")
            found << entry.message;
    }
    return found;
}

class SettingsWriteFailures : public ::testing::Test {
protected:
    // The log is shared by the whole process, so warnings left by an earlier test would otherwise
    // be counted here.
    void SetUp() override { DebugLogService::shared().clear(); }

    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    // Declared after preferences because it is built from that pointer. The containers and the
    // service below get no store passed in; they find the one registered here.
    test::ScopedPreferences registered{preferences};
};

TEST_F(SettingsWriteFailures, AnUnsavedMagnifierSwitchHoldsForTheRunAndIsLogged)
{
    {
        // The inner block stands for one run of the program. When it ends the switch state in
        // memory is gone, so the next container can only show what was stored.
        ProviderContainer run;
        preferences->failWrites = true;
        run.read(magnifierProvider.notifier())->toggle();
        EXPECT_TRUE(run.read(magnifierProvider));
        EXPECT_EQ(settingsWriteWarnings(),
                  QStringList{QStringLiteral("[Magnifier] switch not saved: the preference file is read-only")});
    }
    preferences->failWrites = false;
    ProviderContainer nextRun;
    // False, since the toggle to true never reached the store.
    EXPECT_FALSE(nextRun.read(magnifierProvider));
}

// A backend that answers the configuration request with the given document.
class ConfigAnsweringClient : public test::UnreachableApiClient {
public:
    // Empty means offline: the request then goes to the base class, which throws.
    std::optional<Json> answer;

    QCoro::Task<Json> fetchAppConfig() override
    {
        if (!answer)
            co_return co_await test::UnreachableApiClient::fetchAppConfig();
        co_return *answer;
    }
};

TEST_F(SettingsWriteFailures, AFailedConfigurationSyncKeepsTheStoredOneAndIsLogged)
{
    const QString earlier = QStringLiteral(R"({"feature":"earlier"})");
    struct Case {
        const char *name;
        std::optional<Json> answer;
        bool storeRefuses;
        bool synced;
        QString stored;
        QStringList warnings;
    };
    // In "store refuses" the new document does arrive, but writing it fails, so sync() gives false
    // and the earlier text stays.
    const Case cases[] = {
        {"stored", Json{{"feature", "new"}}, false, true, QStringLiteral(R"({"feature":"new"})"), {}},
        {"offline",
         std::nullopt,
         false,
         false,
         earlier,
         {QStringLiteral("[AppConfig] sync failed: OfflineException: fetchAppConfig: no backend in this test")}},
        {"store refuses",
         Json{{"feature", "new"}},
         true,
         false,
         earlier,
         {QStringLiteral("[AppConfig] sync failed: the preference file is read-only")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DebugLogService::shared().clear();
        preferences->failWrites = false;
        // Writes are allowed while the earlier document is put in place, and refused only
        // afterwards. With the refusal set first, this line itself would fail.
        preferences->setString(BackendAppConfigService::preferenceKey, earlier);
        preferences->failWrites = c.storeRefuses;
        auto client = std::make_shared<ConfigAnsweringClient>();
        client->answer = c.answer;
        BackendAppConfigService service(client);
        EXPECT_EQ(test::resultOf(service.sync()), c.synced);
        EXPECT_EQ(preferences->getString(BackendAppConfigService::preferenceKey), c.stored);
        EXPECT_EQ(settingsWriteWarnings(), c.warnings);
    }
}

} // namespace
} // namespace kivoru
