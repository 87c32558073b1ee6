/*
 * Checks how BackendAuthService carries a signed-in session through restore, sign-in, renewal and
 * sign-out. The fixture joins the service to a scripted client, an in-memory storage and a fixed
 * clock, and records what the session stream emits. A test seeds the storage or scripts an answer,
 * runs a call to its end and compares the places that must agree: session, stored entry, client
 * token and emissions. An entry has to be stored before bootstrap(), which reads it.
 */
#include "data/services/backend_auth_service.h"

#include "data/services/debug_log_service.h"
#include "data/services/task_result.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/token_store.h"
#include "support/event_loop.h"
#include "support/fake_kivoru_api_client.h"
#include "support/in_memory_secure_storage.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::resultOf;
using test::runTask;
using MaybeSession = std::optional<AuthSession>;

constexpr std::int64_t day = 86'400;
// The tests' "now".
const DateTime now = DateTime::fromSecondsSinceEpoch(1'800'000'000, DateTime::Kind::Utc);

// Builds header.payload.signature in unpadded base64url, the form JWTs use. The payload is raw
// bytes so that a test can also pass something that is not JSON. The third part is fixed text and
// signs nothing.
QString tokenWithPayload(const QByteArray &payload)
{
    const auto part = [](const QByteArray &b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') + part(payload) + QStringLiteral(".c2ln");
}

// The diagnostic log's warnings that start with the text.
QStringList warningsStartingWith(const QString &start)
{
    QStringList found;
    // The log is shared by the whole process, so a test clears it before the step it watches;
    // otherwise earlier warnings would be counted.
    for (const DebugLogEntry &entry : DebugLogService::shared().entries()) {
        if (entry.level == u"warn" && entry.message.startsWith(start))
            found << entry.message;
    }
    return found;
}

QString tokenExpiringAt(std::int64_t exp)
{
    return tokenWithPayload(QByteArray(R"({"sub":"u-1","exp":)") + QByteArray::number(qlonglong(exp)) + "}");
}

// A backend whose account calls the test scripts.
class ScriptedAccountClient : public test::UnreachableApiClient {
public:
    // A test swaps these two to script an answer. They run inside the coroutines, so an exception
    // thrown here reaches whoever awaits the call, which is how refusals and outages are played.
    std::function<QString()> onRefresh = [] { return QStringLiteral("renewed"); };
    std::function<Json()> onMe = [] { return Json{{"id", "u-1"}, {"role", "USER"}}; };
    int refreshes = 0;
    int meCalls = 0;

    QCoro::Task<QString> login(QString, QString) override
    {
        // Sets the shared token as well as returning it. refreshToken() below just returns its
        // value, so "renewed" found in tokens was put there by code outside this class.
        tokens->accessToken = QStringLiteral("fresh-token");
        co_return QStringLiteral("fresh-token");
    }
    QCoro::Task<QString> refreshToken() override
    {
        // Counted before the script runs, so a refresh that throws still counts.
        ++refreshes;
        co_return onRefresh();
    }
    QCoro::Task<Json> me() override
    {
        ++meCalls;
        co_return onMe();
    }
};

class AuthServiceTest : public ::testing::Test {
protected:
    // The order of the members matters: the service is built from the client and the storage, and
    // members are destroyed in reverse, so the subscription ends before the vector it fills.
    // Listening starts before bootstrap() is called, so the first emission is caught too.
    std::shared_ptr<ScriptedAccountClient> client = std::make_shared<ScriptedAccountClient>();
    std::shared_ptr<test::InMemorySecureStorage> storage = std::make_shared<test::InMemorySecureStorage>();
    std::shared_ptr<BackendAuthService> auth = BackendAuthService::create(client, storage, [] { return now; });
    std::vector<MaybeSession> emitted;
    Subscription listening = auth->sessionStream().listen([this](const MaybeSession &s) { emitted.push_back(s); });

    void store(const AuthSession &session)
    {
        storage->entries[BackendAuthService::storageKey] = QString::fromStdString(session.toJson().dump());
    }
    std::optional<AuthSession> stored() const
    {
        const auto it = storage->entries.find(BackendAuthService::storageKey);
        if (it == storage->entries.end())
            return std::nullopt;
        return AuthSession::fromJson(Json::parse(it->second.toStdString()));
    }
};

TEST(JwtExpiry, ReadsAnIntegerExpOfAThreePartToken)
{
    EXPECT_EQ(BackendAuthService::_jwtExpiry(tokenExpiringAt(1'900'000'000)),
              DateTime::fromSecondsSinceEpoch(1'900'000'000, DateTime::Kind::Utc));
    // These give nullopt instead of an error: exp missing, a string, a float (1.9e9, although its
    // value is whole) or too large for 64 bits; a payload that is no object or no JSON; two or
    // four parts; a middle part outside the base64url alphabet; no text.
    const QString noExpiry[] = {
        tokenWithPayload(R"({"sub":"u-1"})"),
        tokenWithPayload(R"({"exp":"1900000000"})"),
        tokenWithPayload(R"({"exp":1.9e9})"),
        tokenWithPayload(R"({"exp":99999999999999999999})"),
        tokenWithPayload(R"([1,2])"),
        tokenWithPayload("not json"),
        QStringLiteral("a.b"),
        QStringLiteral("a.b.c.d"),
        QStringLiteral("a.***.c"),
        QString(),
    };
    for (const QString &token : noExpiry)
        EXPECT_EQ(BackendAuthService::_jwtExpiry(token), std::nullopt) << token.toStdString();
}

struct RestoreCase {
    const char *name;
    std::optional<std::int64_t> expiresIn; // seconds after now; none: a token without expiry
    // usable: the session survives the restore. refreshedEarly: bootstrap() leads to exactly one
    // refresh call.
    bool usable;
    bool refreshedEarly;
};

class Restore : public AuthServiceTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(Restore, KeepsAUsableSessionAndRenewsOneThatExpiresWithinThirtyDays)
{
    const RestoreCase &c = GetParam();
    // now is 1,800,000,000, so 29 days ahead gives exp 1,802,505,600, inside the thirty-day window
    // of 2,592,000 seconds; 31 days ahead lies outside it.
    const QString token =
        c.expiresIn ? tokenExpiringAt(now.secondsSinceEpoch() + *c.expiresIn) : tokenWithPayload(R"({"sub":"u-1"})");
    store(AuthSession{token, QStringLiteral("noa@example.org"), QStringLiteral("u-1"), QStringLiteral("USER")});

    runTask(auth->bootstrap());
    test::processPendingEvents();

    EXPECT_EQ(client->refreshes, c.refreshedEarly ? 1 : 0);
    if (c.usable) {
        ASSERT_TRUE(auth->session());
        EXPECT_EQ(auth->session()->email, u"noa@example.org");
        EXPECT_EQ(client->tokens->accessToken, c.refreshedEarly ? QStringLiteral("renewed") : token);
        EXPECT_EQ(stored()->jwt, c.refreshedEarly ? QStringLiteral("renewed") : token);
        EXPECT_FALSE(auth->sessionExpired());
    } else {
        // An expired token is cleared everywhere, and sessionExpired() tells this from a plain
        // signed-out start.
        EXPECT_FALSE(auth->session());
        EXPECT_EQ(emitted, std::vector<MaybeSession>{MaybeSession()});
        EXPECT_FALSE(client->tokens->accessToken);
        EXPECT_FALSE(stored());
        EXPECT_TRUE(auth->sessionExpired());
    }
}

// The edge lies at now itself: a token expiring at this second is still kept and renewed, while
// one that expired a second earlier is dropped.
INSTANTIATE_TEST_SUITE_P(StoredTokens, Restore,
                         ::testing::Values(RestoreCase{"NoExpiry", std::nullopt, true, false},
                                           RestoreCase{"ExpiresIn31Days", 31 * day, true, false},
                                           RestoreCase{"ExpiresIn29Days", 29 * day, true, true},
                                           RestoreCase{"ExpiresNow", 0, true, true},
                                           RestoreCase{"ExpiredASecondAgo", -1, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthServiceTest, RestoreWithoutAnEntryEmitsNoSession)
{
    runTask(auth->bootstrap());
    EXPECT_EQ(emitted, std::vector<MaybeSession>{MaybeSession()});
    EXPECT_FALSE(auth->sessionExpired());
}

TEST_F(AuthServiceTest, ADamagedEntryFailsTheRestoreAndStays)
{
    // The jwt is a number where text is needed. The error reaches the caller, no signed-out state
    // is emitted, and the entry is left in the storage.
    storage->entries[BackendAuthService::storageKey] = QStringLiteral(R"({"jwt": 5, "email": "a@b"})");
    EXPECT_THROW(runTask(auth->bootstrap()), JsonReadError);
    EXPECT_TRUE(emitted.empty());
    EXPECT_TRUE(storage->entries.count(BackendAuthService::storageKey));
}

TEST_F(AuthServiceTest, ARestoredSessionWithoutAccountFieldsIsFilledIn)
{
    // Fifty days lies outside the renewal window, so the one change to the session is the account
    // read through me(). The two emissions are the restored session and the filled-in one; the
    // wait is there because the second may come after bootstrap() has returned.
    store(AuthSession{tokenExpiringAt(now.secondsSinceEpoch() + 50 * day), QStringLiteral("noa@example.org"),
                      std::nullopt, std::nullopt});
    runTask(auth->bootstrap());
    ASSERT_TRUE(test::waitUntil([&] { return auth->session() && auth->session()->userId; }));
    EXPECT_EQ(auth->session()->role, u"USER");
    EXPECT_EQ(stored()->userId, u"u-1");
    EXPECT_EQ(emitted.size(), 2u);
}

TEST_F(AuthServiceTest, SignInStoresAndEmitsTheSessionEvenWhenTheAccountCannotBeRead)
{
    client->onMe = []() -> Json { throw OfflineException(QStringLiteral("gone")); };
    // Set beforehand so that the last check shows sign-in clearing it.
    auth->setSessionExpired(true);
    DebugLogService::shared().clear();
    const AuthSession session = resultOf(auth->login(QStringLiteral("noa@example.org"), QStringLiteral("secret")));
    EXPECT_EQ(warningsStartingWith(QStringLiteral("[Auth] account details not read at sign-in")),
              QStringList{QStringLiteral("[Auth] account details not read at sign-in: OfflineException: gone")});
    EXPECT_FALSE(DebugLogService::shared().dumpAll().contains(QStringLiteral("noa@example.org")));
    EXPECT_EQ(session.jwt, u"fresh-token");
    EXPECT_EQ(session.userId, std::nullopt);
    EXPECT_EQ(stored(), session);
    EXPECT_EQ(emitted, std::vector<MaybeSession>{session});
    EXPECT_FALSE(auth->sessionExpired());
}

struct RefusalCase {
    const char *name;
    std::function<QString()> refresh;
    bool signedOut;
};

class RefreshOutcome : public AuthServiceTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefreshOutcome, OnlyARefusedRefreshEndsTheSession)
{
    // "old" is not a three-part token, so it has no readable expiry and bootstrap() keeps it
    // without a renewal. The failing answer is scripted after that and meets the explicit call
    // below.
    store(AuthSession{QStringLiteral("old"), QStringLiteral("noa@example.org"), QStringLiteral("u-1"),
                      QStringLiteral("USER")});
    runTask(auth->bootstrap());
    client->onRefresh = GetParam().refresh;
    DebugLogService::shared().clear();

    // Both kinds of failure return false; the difference shows in the session, the storage and the
    // log.
    EXPECT_FALSE(resultOf(auth->_refreshToken()));
    // A refusal ends the session; any other failure keeps it and is logged.
    EXPECT_EQ(warningsStartingWith(QStringLiteral("[Auth] session renewal failed")).size(),
              GetParam().signedOut ? 0 : 1);
    if (GetParam().signedOut) {
        EXPECT_FALSE(auth->session());
        EXPECT_FALSE(stored());
        EXPECT_FALSE(client->tokens->accessToken);
    } else {
        EXPECT_EQ(auth->session()->jwt, u"old");
        EXPECT_EQ(stored()->jwt, u"old");
    }
}

// 401 and 403 mean that the server refuses the token. A 500 or a lost connection says nothing
// about it, so the session is kept for a later attempt.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefreshOutcome,
    ::testing::Values(
        RefusalCase{"Refused401", []() -> QString { throw ApiException(401, QStringLiteral("Token expired")); }, true},
        RefusalCase{"Refused403", []() -> QString { throw ApiException(403, QStringLiteral("Forbidden")); }, true},
        RefusalCase{"ServerError", []() -> QString { throw ApiException(500, QStringLiteral("Oops")); }, false},
        RefusalCase{"Offline", []() -> QString { throw OfflineException(QStringLiteral("down")); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AuthServiceTest, TheClientsRefreshRenewsTheTokenAndKeepsTheAccount)
{
    store(AuthSession{QStringLiteral("old"), QStringLiteral("noa@example.org"), QStringLiteral("u-1"),
                      QStringLiteral("ADMIN")});
    runTask(auth->bootstrap());
    ASSERT_TRUE(client->refreshCallback);
    EXPECT_TRUE(resultOf(client->tryRefresh()));
    EXPECT_EQ(client->tokens->accessToken, u"renewed");
    // Compared as a whole: the jwt changes while the email, user id and role stay, so an admin is
    // still one after a renewal.
    EXPECT_EQ(stored(), (AuthSession{QStringLiteral("renewed"), QStringLiteral("noa@example.org"),
                                     QStringLiteral("u-1"), QStringLiteral("ADMIN")}));
    EXPECT_TRUE(auth->session()->isAdmin());
}

TEST_F(AuthServiceTest, WithoutASessionThereIsNothingToRefresh)
{
    runTask(auth->bootstrap());
    EXPECT_FALSE(resultOf(auth->_refreshToken()));
    EXPECT_EQ(client->refreshes, 0);
}

TEST_F(AuthServiceTest, SignOutForgetsTheStoredSession)
{
    resultOf(auth->login(QStringLiteral("noa@example.org"), QStringLiteral("secret")));
    runTask(auth->logout());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(client->tokens->accessToken);
    EXPECT_EQ(emitted.back(), MaybeSession());
    // A late listener gets the latest emission first.
    std::vector<MaybeSession> late;
    auto second = auth->sessionStream().listen([&](const MaybeSession &s) { late.push_back(s); });
    // Delivery to a new listener may wait for the event loop, so pending events are run first.
    test::processPendingEvents();
    EXPECT_EQ(late, std::vector<MaybeSession>{MaybeSession()});
}

} // namespace
} // namespace kivoru
