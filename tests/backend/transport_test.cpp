// The backend client's transport against the real server: sign-in, the token refresh on 401,
// failures without an answer, the error rules and the decoding of answers.
#include "backend/backend_fixture.h"

#include <QCoro/QCoroTimer>
#include <QTcpServer>
#include <gmock/gmock.h>

#include <stdexcept>

namespace kivoru {
namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The main test account. signUpAndIn() has to use this address too, since tests that start there
// expect me() to answer with it and delete the account under it.
const QString dana = QStringLiteral("dana@example.org");

HttpKivoruApiClient::SendOptions unauthenticated(Json body = nullptr)
{
    HttpKivoruApiClient::SendOptions options;
    options.authed = false;
    options.body = std::move(body);
    return options;
}

// --- Accounts --------------------------------------------------------------------------------

TEST_F(BackendTest, SignUpThenSignInStoresTheTokenThatLaterCallsCarry)
{
    EXPECT_EQ(resultOf(client->registerAccount(dana, password)), Registration::readyToSignIn);
    EXPECT_FALSE(client->tokenStore()->accessToken) << "registration does not sign in";

    // login() puts the token into the store itself besides returning it. me() and
    // issueExchangeToken() take no token argument, so their success below rests on the stored one.
    const QString token = resultOf(client->login(dana, password));
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(client->tokenStore()->accessToken, token);

    const Json account = resultOf(client->me());
    EXPECT_EQ(account.at("email"), text(dana));
    EXPECT_EQ(account.at("role"), "USER");
    EXPECT_FALSE(resultOf(client->issueExchangeToken()).isEmpty());
}

// Our server says whether the new account must first follow the e-mailed link.
TEST(BackendRegistrationTest, TheServerSaysWhetherTheAccountNeedsVerification)
{
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "verification required" : "no verification");
        // The flag is given at construction, so each round builds its own backend, which also lets
        // the same address be registered twice. The client needs the backend's URL and is built
        // second.
        TestBackend backend(required);
        HttpKivoruApiClient client(backend.baseUrl(), std::make_shared<TokenStore>(), roomyLimits());
        EXPECT_EQ(resultOf(client.registerAccount(QStringLiteral("noa@example.org"), QStringLiteral("correct horse"))),
                  required ? Registration::verificationSent : Registration::readyToSignIn);
    }
}

// Login errors keep the whole answer in detail(), while message() is the bare text; the other
// calls tested here hold just the value under "detail" there. The 401 for a wrong password must
// surface as this error, and neither refusal may leave a token in the store.
TEST_F(BackendTest, RefusedSignInsGiveTheBackendsTextAndTheWholeAnswer)
{
    resultOf(client->registerAccount(dana, password));
    struct Case {
        const char *name;
        QString email;
        QString password;
        int status;
        QString message;
    };
    const Case cases[] = {
        {"unknown account", QStringLiteral("nobody@example.org"), password, 404,
         QStringLiteral("No account found for this email")},
        {"wrong password", dana, QStringLiteral("wrong password"), 401, QStringLiteral("Incorrect email or password")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = failureOf<ApiException>(client->login(c.email, c.password));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.status);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(error->detail(), (Json{{"detail", text(c.message)}}));
    }
    EXPECT_FALSE(client->tokenStore()->accessToken);
}

// The mismatch is tried with the right password, so the address alone causes the 400. That refusal
// must leave the account in place, because the deletion after it has to succeed.
TEST_F(BackendTest, DeletingTheAccountNeedsItsOwnAddressAndEndsIt)
{
    signUpAndIn();
    const auto mismatch =
        failureOf<ApiException>(client->deleteMyAccount(QStringLiteral("other@example.org"), password));
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->statusCode(), 400);
    EXPECT_EQ(mismatch->message(), QStringLiteral("email_mismatch")) << "an object detail's code is the message";
    EXPECT_EQ(mismatch->detail(), (Json{{"code", "email_mismatch"}}));

    runTask(client->deleteMyAccount(dana, password)); // an empty 204 answer
    // 404 shows that the account is gone; an existing one refuses a wrong password with 401.
    EXPECT_EQ(failureOf<ApiException>(client->login(dana, password))->statusCode(), 404);
}

// --- Token refresh ---------------------------------------------------------------------------

// A signed-in client whose token the server no longer takes for ordinary calls but still
// renews: tokens live 60 days, and may be renewed for 30 days after that.
class ExpiredTokenTest : public BackendTest {
protected:
    // The sign-in comes before the clock moves, so the token is 61 days old in the tests: past its
    // 60 days, but within the 90 in which it can be renewed. No refresh callback is set here, so a
    // test sees the bare 401 until it calls installRefresh().
    void SetUp() override
    {
        signUpAndIn();
        firstToken = *client->tokenStore()->accessToken;
        backend.advanceClock(std::chrono::days(61));
    }

    // The session service's refresh: a new token from the backend into the store; a refused
    // refresh answers false.
    void installRefresh(std::chrono::milliseconds pause = 0ms)
    {
        // The captures live in the closure and not in the coroutine's frame, so the closure must
        // stay alive until a suspended refresh has ended.
        client->setRefreshCallback([this, pause]() -> QCoro::Task<bool> {
            ++refreshes;
            // The pause keeps the refresh running while other calls receive their 401s, so that
            // they join it.
            if (pause > 0ms) {
                QCoro::Task<> waiting = QCoro::sleepFor(pause);
                co_await waiting;
            }
            try {
                QCoro::Task<QString> asking = client->refreshToken();
                const QString token = co_await asking;
                // The retried call takes its bearer from the store, so the token must be there
                // before true is returned.
                client->tokenStore()->accessToken = token;
                co_return true;
            } catch (const ApiException &error) {
                refusedWith = error.statusCode();
                co_return false;
            }
        });
    }

    QString firstToken;
    int refreshes = 0;
    // Stays empty unless the refresh call itself fails with an ApiException, which tells its
    // refusal from the 401 of the call that asked for it.
    std::optional<int> refusedWith;
};

TEST_F(ExpiredTokenTest, ACallThatMeets401IsSentAgainWithTheRenewedToken)
{
    EXPECT_EQ(failureOf<ApiException>(client->me())->statusCode(), 401) << "no refresh installed yet";

    installRefresh();
    // The store still holds the expired token: the first attempt meets 401, the callback stores a
    // new token, and the second attempt succeeds with it.
    const Json account = resultOf(client->me());
    EXPECT_EQ(account.at("email"), text(dana));
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(client->tokenStore()->accessToken);
    EXPECT_NE(*client->tokenStore()->accessToken, firstToken);
}

TEST_F(ExpiredTokenTest, CallsThatMeet401TogetherShareOneRefreshAndAllRetry)
{
    installRefresh(100ms);
    // QCoro tasks start when they are created, so all three requests are under way before the
    // first resultOf() runs the event loop. The 100 ms pause gives their 401s time to arrive
    // during the one refresh; a 401 that came after its end could start another.
    QCoro::Task<Json> first = client->me();
    QCoro::Task<Json> second = client->me();
    QCoro::Task<QString> third = client->issueExchangeToken();
    EXPECT_EQ(resultOf(std::move(first)).at("email"), text(dana));
    EXPECT_EQ(resultOf(std::move(second)).at("email"), text(dana));
    EXPECT_FALSE(resultOf(std::move(third)).isEmpty());
    EXPECT_EQ(refreshes, 1);
}

// The token is now 61 + 31 = 92 days old, beyond the 60 + 30 days, so refreshToken() meets a 401
// too. It must not ask for a refresh in turn: that request would join the running one, which would
// then wait for itself. The old token stays in the store.
TEST_F(ExpiredTokenTest, ARefusedRefreshFailsTheCallWithItsOwn401)
{
    backend.advanceClock(std::chrono::days(31)); // past the time a token may be renewed
    installRefresh();
    const auto error = failureOf<ApiException>(client->me());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(refusedWith, 401) << "the refresh call itself was refused";
    EXPECT_EQ(refreshes, 1) << "the refused refresh call did not ask for a refresh of its own";
    EXPECT_EQ(client->tokenStore()->accessToken, firstToken);
}

TEST(TokenRefreshTest, RefreshesAskedForWhileOneRunsWaitForItAndShareItsResult)
{
    // The callback below sends no request, so the address needs no server behind it.
    HttpKivoruApiClient client(QStringLiteral("http://127.0.0.1:9/api"), std::make_shared<TokenStore>());
    EXPECT_FALSE(resultOf(client.tryRefresh())) << "no callback installed";

    int runs = 0;
    bool answer = true;
    bool fail = false;
    // runs is raised before the sleep and so counts starts. answer and fail are read after it, so
    // both tasks of a case have to end before the loop changes them.
    client.setRefreshCallback([&]() -> QCoro::Task<bool> {
        ++runs;
        QCoro::Task<> working = QCoro::sleepFor(20ms);
        co_await working;
        if (fail)
            throw std::runtime_error("the refresh broke");
        co_return answer;
    });

    struct Case {
        const char *name;
        bool answer;
        bool fail;
        bool expected;
    };
    // The failing case has answer set to true, so its false can come from the exception alone:
    // tryRefresh() does not pass it on, and both callers get false.
    const Case cases[] = {
        {"renewed", true, false, true}, {"refused", false, false, false}, {"failing callback", true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        fail = c.fail;
        runs = 0;
        // Both start before the event loop runs: the second finds the first one running.
        QCoro::Task<bool> first = client.tryRefresh();
        QCoro::Task<bool> second = client.tryRefresh();
        EXPECT_EQ(resultOf(std::move(first)), c.expected);
        EXPECT_EQ(resultOf(std::move(second)), c.expected);
        EXPECT_EQ(runs, 1);
    }
    // fail is still set from the last case, hence false; runs was 1 after the loop and goes to 2.
    EXPECT_EQ(resultOf(client.tryRefresh()), false);
    EXPECT_EQ(runs, 2) << "a refresh asked for after the last one ended runs anew";
}

// --- No answer -------------------------------------------------------------------------------

TEST_F(BackendTest, AStoppedServerOrAClosedPortMeansOffline)
{
    std::vector<std::shared_ptr<HttpKivoruApiClient>> clients;
    {
        // Listening on a port picked by the system and then closing it gives an address where a
        // connection should be refused. The port has to be read before close(), after which
        // serverPort() is 0.
        QTcpServer reserved;
        ASSERT_TRUE(reserved.listen(QHostAddress::LocalHost));
        const QString closed = QStringLiteral("http://127.0.0.1:%1/api").arg(reserved.serverPort());
        reserved.close();
        clients.push_back(std::make_shared<HttpKivoruApiClient>(closed, std::make_shared<TokenStore>(), roomyLimits()));
    }
    backend.stop();
    clients.push_back(client);
    for (const auto &offline : clients) {
        SCOPED_TRACE(text(offline->baseUrl()));
        const auto error = failureOf<OfflineException>(offline->getBroadcast());
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->cause().isEmpty());
        EXPECT_THAT(error->what(), StartsWith("OfflineException: "));
    }
}

TEST_F(BackendTest, AnAttemptThatOutrunsItsLimitIsOffline)
{
    // The client's request limit, then a limit given to one call.
    auto hasty = clientWith(BackendTimeouts{60ms, 10s, 10s, 10s});
    HttpKivoruApiClient::SendOptions ownLimit = unauthenticated();
    ownLimit.timeout = 60ms;
    struct Case {
        const char *name;
        std::shared_ptr<HttpKivoruApiClient> client;
        HttpKivoruApiClient::SendOptions options;
    };
    const Case cases[] = {{"client limit", hasty, unauthenticated()}, {"limit of the call", client, ownLimit}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The endpoint is told to wait 5000 ms, far beyond the 60 ms limits, so the timeout comes
        // first even on a slow machine. The cause must name it, which tells this failure from a
        // refused connection.
        const auto error = failureOf<OfflineException>(
            c.client->_send(QStringLiteral("GET"), QStringLiteral("/test/delay?ms=5000"), c.options));
        ASSERT_TRUE(error);
        EXPECT_THAT(text(error->cause()), HasSubstr("Timed out"));
    }
    // Within its limit the same kind of call is answered.
    EXPECT_EQ(resultOf(client->_send(QStringLiteral("GET"), QStringLiteral("/test/delay?ms=0"), unauthenticated())),
              Json::object());
}

// --- Requests and answers --------------------------------------------------------------------

TEST_F(BackendTest, RequestsCarryTheJsonHeadersAndTheBearerOnlyWhenAuthenticated)
{
    // The server never issued this token; the echo endpoint reports what it receives without
    // checking it.
    client->tokenStore()->accessToken = QStringLiteral("t-1");
    struct Case {
        const char *name;
        QString method;
        bool authed;
        Json body;
        // Null when the request carried no Authorization header, as in the open POST, although the
        // store holds a token.
        Json authorization;
        std::string sentBody;
    };
    const Case cases[] = {
        {"authenticated GET, body not sent", QStringLiteral("GET"), true, Json{{"a", 1}}, "Bearer t-1", ""},
        {"open POST", QStringLiteral("POST"), false, Json{{"a", 1}}, nullptr, R"({"a":1})"},
        {"PUT of a list", QStringLiteral("PUT"), true, Json::array({1, "two"}), "Bearer t-1", R"([1,"two"])"},
        {"DELETE without body", QStringLiteral("DELETE"), true, nullptr, "Bearer t-1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpKivoruApiClient::SendOptions options;
        options.authed = c.authed;
        options.body = c.body;
        const Json echo = resultOf(client->_send(c.method, QStringLiteral("/test/echo/x?y=1"), options));
        EXPECT_EQ(echo.at("method"), text(c.method));
        EXPECT_EQ(echo.at("target"), "/api/test/echo/x?y=1");
        EXPECT_EQ(echo.at("authorization"), c.authorization);
        EXPECT_EQ(echo.at("content_type"), "application/json");
        EXPECT_EQ(echo.at("body"), c.sentBody);
    }
    // The try spans both the call and finish(), so it does not matter whether _send() throws at
    // once or its task carries the exception.
    try {
        finish(client->_send(QStringLiteral("PATCH"), QStringLiteral("/test/echo/x"), unauthenticated()));
        ADD_FAILURE() << "PATCH was sent";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Unsupported method PATCH");
    }
}

// The answer the test endpoint gives: `body` as JSON, or as raw text when `raw`.
Json cannedAnswer(int status, Json body, bool raw = false, Json contentType = nullptr)
{
    Json request{{"status", status}};
    // A null body leaves the key out unless raw is set, so the 204 case asks for an answer without
    // content.
    if (!body.is_null() || raw)
        request["body"] = std::move(body);
    request["raw"] = raw;
    request["content_type"] = std::move(contentType);
    return request;
}

TEST_F(BackendTest, SuccessfulAnswersAreDecodedByTheirContentType)
{
    struct Case {
        const char *name;
        Json answer;
        Json expected;
    };
    // In UTF-8, é is the two bytes C3 A9. Read as Latin-1 they become two characters, U+00C3 and
    // U+00A9, which is what plain text without a character set must give; with charset=utf-8 the
    // same bytes stay é. A body that fails to parse as JSON comes back as text and is no error.
    const Case cases[] = {
        {"empty 204", cannedAnswer(204, nullptr), nullptr},
        {"JSON object", cannedAnswer(200, Json{{"a", Json::array({1, 2})}}), Json{{"a", Json::array({1, 2})}}},
        {"JSON text", cannedAnswer(200, "quoted"), "quoted"},
        {"JSON that is not JSON, read as UTF-8", cannedAnswer(200, "héllo {", true), "héllo {"},
        {"plain text without a character set, read as Latin-1", cannedAnswer(201, "héllo", true, "text/plain"),
         "h\u00c3\u00a9llo"},
        {"plain text in UTF-8", cannedAnswer(200, "héllo", true, "text/plain; charset=utf-8"), "héllo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            resultOf(client->_send(QStringLiteral("POST"), QStringLiteral("/test/respond"), unauthenticated(c.answer))),
            c.expected);
    }
}

// Each case runs through _send() and postNdjsonStream(), which must agree on status and detail.
// The short rule takes a text detail or an object's text code, else the standard phrase of the
// status. The long rule also looks for a msg, in an object or in a list entry. A 400 with {"msg":
// "Bad thing"} thus gives "Bad Request" for the call and "Bad thing" for the stream.
TEST_F(BackendTest, ErrorAnswersFollowTheShortRulesForCallsAndTheLongRulesForStreams)
{
    const QString badRequest = QStringLiteral("Bad Request");
    const QString unprocessable = QStringLiteral("Unprocessable Entity");
    const Json validation = Json::array({Json{{"loc", {"body", "email"}}, {"msg", "Field required"}}});
    struct Case {
        const char *name;
        Json answer;
        int status;
        QString shortMessage;
        QString longMessage;
        // The value under "detail" with its JSON type kept; null when the key is missing or the
        // body is not JSON.
        Json detail;
    };
    const Case cases[] = {
        {"text detail", cannedAnswer(500, Json{{"detail", "Database down"}}), 500, QStringLiteral("Database down"),
         QStringLiteral("Database down"), "Database down"},
        {"object detail with a code",
         cannedAnswer(429, Json{{"detail", {{"code", "ai_quota_exhausted"}, {"msg", "Later"}}}}), 429,
         QStringLiteral("ai_quota_exhausted"), QStringLiteral("ai_quota_exhausted"),
         Json{{"code", "ai_quota_exhausted"}, {"msg", "Later"}}},
        {"object detail with a msg only", cannedAnswer(400, Json{{"detail", {{"msg", "Bad thing"}}}}), 400, badRequest,
         QStringLiteral("Bad thing"), Json{{"msg", "Bad thing"}}},
        {"object detail whose code is no text", cannedAnswer(400, Json{{"detail", {{"code", 7}}}}), 400, badRequest,
         badRequest, Json{{"code", 7}}},
        {"validation list", cannedAnswer(422, Json{{"detail", validation}}), 422, unprocessable,
         QStringLiteral("Field required"), validation},
        {"list of texts", cannedAnswer(422, Json{{"detail", {"Field required"}}}), 422, unprocessable, unprocessable,
         Json::array({"Field required"})},
        {"no detail", cannedAnswer(500, Json{{"error", "x"}}), 500, QStringLiteral("Internal Server Error"),
         QStringLiteral("Internal Server Error"), nullptr},
        {"null detail", cannedAnswer(503, Json{{"detail", nullptr}}), 503, QStringLiteral("Service Unavailable"),
         QStringLiteral("Service Unavailable"), nullptr},
        {"not JSON", cannedAnswer(502, "<html>Bad gateway</html>", true, "text/html"), 502,
         QStringLiteral("Bad Gateway"), QStringLiteral("Bad Gateway"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = failureOf<ApiException>(
            client->_send(QStringLiteral("POST"), QStringLiteral("/test/respond"), unauthenticated(c.answer)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.status);
        EXPECT_EQ(error->message(), c.shortMessage);
        EXPECT_EQ(error->detail(), c.detail);
        EXPECT_EQ(std::string(error->what()),
                  "ApiException(" + std::to_string(c.status) + "): " + text(c.shortMessage));

        // An error status ends the stream through its error: done is set, and the body is not
        // passed on as lines even when it is valid JSON.
        const StreamOutcome streamed = collect(client->postNdjsonStream(QStringLiteral("/test/respond"), c.answer));
        EXPECT_TRUE(streamed.done);
        EXPECT_TRUE(streamed.lines.empty());
        const auto streamError = streamed.errorAs<ApiException>();
        ASSERT_TRUE(streamError);
        EXPECT_EQ(streamError->statusCode(), c.status);
        EXPECT_EQ(streamError->message(), c.longMessage);
        EXPECT_EQ(streamError->detail(), c.detail);
    }
}

} // namespace
} // namespace kivoru
