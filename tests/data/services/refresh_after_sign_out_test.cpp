#include "data/services/backend_auth_service.h"

#include "data/services/task_result.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/token_store.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/held_calls.h"
#include "support/in_memory_secure_storage.h"

#include <gtest/gtest.h>

#include <functional>

namespace kivoru {
namespace {

// A backend whose refresh answers only when the test lets it, so the session can change first.
class HeldRefreshClient : public test::UnreachableApiClient {
public:
    test::HeldCalls held;
    bool refuseRefresh = false;

    QCoro::Task<QString> login(QString email, QString) override { co_return QStringLiteral("token-of-") + email; }
    QCoro::Task<Json> me() override { co_return Json{{"id", "u-2"}, {"role", "USER"}}; }
    QCoro::Task<QString> refreshToken() override
    {
        co_await held.pass();
        if (refuseRefresh)
            throw ApiException(401, QStringLiteral("expired"));
        co_return QStringLiteral("renewed-for-the-first-account");
    }
};

struct RefreshRaceCase {
    const char *name;
    bool refused;
    // What happens while the refresh answer is on its way; none: another account signs in.
    bool signOut;
};

TEST(RefreshAfterSignOutTest, ALateRefreshLeavesTheLaterSessionAsItIs)
{
    const RefreshRaceCase cases[] = {
        {"renewed after sign-out", false, true},
        {"renewed after another sign-in", false, false},
        {"refused after sign-out", true, true},
        {"refused after another sign-in", true, false},
    };
    for (const RefreshRaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<HeldRefreshClient>();
        auto storage = std::make_shared<test::InMemorySecureStorage>();
        auto auth = BackendAuthService::create(client, storage);
        test::resultOf(auth->login(QStringLiteral("first@example.org"), QStringLiteral("secret")));
        ASSERT_TRUE(auth->session());

        client->held.holding = true;
        client->refuseRefresh = c.refused;
        QCoro::Task<bool> refreshing = auth->_refreshToken();
        ASSERT_EQ(client->held.waiting(), 1);

        if (c.signOut)
            test::runTask(auth->logout());
        else
            test::resultOf(auth->login(QStringLiteral("second@example.org"), QStringLiteral("secret")));
        const std::optional<AuthSession> later = auth->session();
        const std::optional<QString> laterToken = client->tokens->accessToken;
        const auto storedEntry = [&]() -> std::optional<QString> {
            const auto it = storage->entries.find(BackendAuthService::storageKey);
            return it == storage->entries.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        const std::optional<QString> laterStored = storedEntry();

        client->held.release();
        EXPECT_FALSE(test::resultOf(std::move(refreshing)));
        test::processPendingEvents();

        EXPECT_EQ(auth->session(), later);
        EXPECT_EQ(client->tokens->accessToken, laterToken);
        EXPECT_EQ(storedEntry(), laterStored);
        if (!c.signOut) {
            ASSERT_TRUE(auth->session());
            EXPECT_EQ(auth->session()->email, u"second@example.org");
            EXPECT_EQ(client->tokens->accessToken, QStringLiteral("token-of-second@example.org"));
        } else {
            EXPECT_FALSE(auth->session());
            EXPECT_FALSE(client->tokens->accessToken);
        }
    }
}

} // namespace
} // namespace kivoru
