/*
 * Checks the functions that the callback makers build from a ProviderContainer, both while that
 * container works and after it has been disposed or destroyed. A table test makes one callback per
 * row, calls it, ends the container and calls the same object again, comparing text both times.
 * Its fixture overrides the auth, settings and client providers with values that differ from the
 * neutral answers, so the two calls cannot be mistaken for each other. A second test ends the
 * container while a callback's task is still suspended.
 */
#include "data/providers/provider_callbacks.h"

#include "data/providers/announcing_auth_service.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/task_result.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/fake_user_settings_repository.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::AnnouncingAuthService;
using test::FakeUserSettingsRepository;
using test::resultOf;

// Translates without a network by putting the target language in front of the text: "house" with
// target "he" gives "he:house", which shows that both the text and the target reached the client.
class TranslatingClient : public test::UnreachableApiClient {
public:
    QCoro::Task<std::vector<std::optional<QString>>> translate(std::vector<QString> items, QString,
                                                               QString target) override
    {
        std::vector<std::optional<QString>> out;
        for (const QString &item : items)
            out.push_back(target + QLatin1Char(':') + item);
        co_return out;
    }
    QCoro::Task<Json> checkAppVersion(QString, QString) override { co_return Json::object(); }
    QCoro::Task<Json> getBroadcast() override { co_return Json::object(); }
};

// A container whose every provider the callbacks read holds a value unlike the neutral
// answer: an administrator's session, an Arabic local-only settings record, a client.
struct SignedInContainer {
    std::shared_ptr<AnnouncingAuthService> auth = std::make_shared<AnnouncingAuthService>();
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    // Has to stay below auth and settings, because its initialiser reads both and members are
    // initialised in declaration order.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(std::vector<Override>{
        authServiceProvider.overrideWithValue(auth), userSettingsRepositoryProvider.overrideWithValue(settings),
        kivoruApiClientProvider.overrideWithValue(std::make_shared<TranslatingClient>())});
    // Declared after the container, so on destruction the subscriptions go first.
    std::vector<ProviderSubscription> listening;

    SignedInContainer()
    {
        // The fakes deliver only to listeners already there.
        listening.push_back(container->listen(isAdminProvider, [](auto, auto) {}));
        listening.push_back(container->listen(appLanguageProvider, [](auto, auto) {}));
        // The role is spelled in capitals because a lower-case "admin" does not count as an
        // administrator.
        auth->announceSession(AuthSession{QStringLiteral("h.p.s"), QStringLiteral("dana@example.org"),
                                          QStringLiteral("u-1"), QStringLiteral("ADMIN")});
        UserSettings record = UserSettings::newRecord(AppLanguage::ar);
        // Arabic and a set flag, since "he" and false are what the callbacks answer once the
        // container is gone.
        record.localOnlyDevice = true;
        settings->deliver(record);
    }
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A callback made for a container, called later; its answer as text.
using Answer = std::function<QString()>;

// The answer, or the failure, as text that a failed expectation prints readably.
std::string outcomeOf(const Answer &call)
{
    // Turning the exception into text lets the translate row, which expects a throw at the end,
    // share one table and one comparison with rows that expect a value.
    try {
        return call().toStdString();
    } catch (const std::exception &error) {
        return std::string("fails: ") + error.what();
    }
}

TEST(ProviderCallbacksTest, CurrentValuesWhileTheContainerIsInUseNeutralAnswersOnceItIsGone)
{
    struct Case {
        // The callback is made from the container by reference but called after it ends, so the
        // returned Answer captures the callback and not the container.
        const char *callback;
        std::function<Answer(ProviderContainer &)> make;
        std::string whileInUse;
        std::string onceGone;
    };
    const Case cases[] = {
        {"account id",
         [](ProviderContainer &c) -> Answer {
             return [call = accountUserIdCallback(c)] { return call().value_or(QStringLiteral("<none>")); };
         },
         "u-1", "<none>"},
        {"local-only device",
         [](ProviderContainer &c) -> Answer {
             return [call = localOnlyDeviceCallback(c)] { return boolText(resultOf(call())); };
         },
         "true", "false"},
        {"bearer token",
         [](ProviderContainer &c) -> Answer {
             // The brackets make an empty token visible in a failure message: no token reads "<>".
             return [call = authTokenCallback(c)] { return QStringLiteral("<%1>").arg(call()); };
         },
         "<h.p.s>", "<>"},
        {"language code", [](ProviderContainer &c) -> Answer { return languageCodeCallback(c); }, "ar", "he"},
        {"administrator",
         [](ProviderContainer &c) -> Answer { return [call = isAdminCallback(c)] { return boolText(call()); }; },
         "true", "false"},
        {"session settled",
         [](ProviderContainer &c) -> Answer { return [call = sessionSettledCallback(c)] { return boolText(call()); }; },
         "true", "false"},
        {"translate",
         [](ProviderContainer &c) -> Answer {
             return [call = translateCallback(c)] {
                 const auto result =
                     resultOf(call({QStringLiteral("house")}, QStringLiteral("en"), QStringLiteral("he")));
                 // The size and the optional are checked before dereferencing, so a wrong count or
                 // a missing translation fails as text instead of being undefined behaviour.
                 return result.size() == 1 && result[0] ? *result[0] : QStringLiteral("<unexpected>");
             };
         },
         "he:house", "fails: cannot translate: the application is shutting down"},
    };
    struct Ending {
        const char *how;
        // Takes the owning pointer by reference because one ending leaves the disposed object
        // alive and the other deletes it and empties the pointer.
        std::function<void(std::unique_ptr<ProviderContainer> &)> end;
    };
    const Ending endings[] = {
        {"disposed", [](std::unique_ptr<ProviderContainer> &c) { c->dispose(); }},
        {"destroyed", [](std::unique_ptr<ProviderContainer> &c) { c.reset(); }},
    };
    for (const Ending &ending : endings) {
        for (const Case &c : cases) {
            // An ended container cannot serve the next row, so a new fixture is built for each
            // pairing: seven rows and two endings give fourteen.
            SignedInContainer fixture;
            const Answer answer = c.make(*fixture.container);
            EXPECT_EQ(outcomeOf(answer), c.whileInUse) << c.callback;
            // Drops the subscriptions while their container still exists, so that the callback is
            // the one thing left that refers to it.
            fixture.listening.clear();
            ending.end(fixture.container);
            EXPECT_EQ(outcomeOf(answer), c.onceGone) << c.callback << ", container " << ending.how;
        }
    }
}

// The fake repository never delivers a record here, so the task stays suspended until the
// container goes. It then has to finish with false, not with an exception and not by waiting on.
TEST(ProviderCallbacksTest, TheLocalOnlyFlagIsFalseWhenTheContainerGoesWhileTheRecordIsAwaited)
{
    auto settings = std::make_shared<FakeUserSettingsRepository>();
    auto container = std::make_unique<ProviderContainer>(
        std::vector<Override>{userSettingsRepositoryProvider.overrideWithValue(settings)});
    const auto localOnly = localOnlyDeviceCallback(*container);

    std::optional<bool> answer;
    std::string failure;
    // The callback is a by-value parameter, so the coroutine frame keeps its own copy after this
    // lambda expression is gone. The two references point to locals declared earlier, which
    // outlive the task.
    auto waiting = [](std::function<QCoro::Task<bool>()> callback, std::optional<bool> &out,
                      std::string &error) -> QCoro::Task<> {
        try {
            out = co_await callback();
        } catch (const std::exception &e) {
            error = e.what();
        }
    }(localOnly, answer, failure);
    ASSERT_FALSE(answer) << "no record was delivered";

    container.reset();
    // Stops on an answer or a failure, so an exception is reported by the next check and not as a
    // timeout.
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value() || !failure.empty(); }));
    EXPECT_EQ(failure, "");
    // An empty optional does not equal false, so this also proves that an answer arrived.
    EXPECT_EQ(answer, false);
}

} // namespace
} // namespace kivoru
