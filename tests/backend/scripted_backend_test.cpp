// The client against a scripted HTTP server: every endpoint's request as sent, answers the real
// server cannot be made to give on fixed paths, media transfers and broken streamed bytes.
#include "backend/backend_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kivoru {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Counts its runs; renews the token to "renewed-<run>" and answers `answer`.
struct CountingRefresh {
    // Both values are shared, so the installed callback and the test see the same ones. A test can
    // therefore read the count afterwards and turn the answer to false while the callback is in
    // place.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<bool> answer = std::make_shared<bool>(true);

    void installOn(HttpKivoruApiClient &client) const
    {
        // The pointers are captured by value, so the callback does not depend on this object
        // staying alive. The count goes up before the token is named, which makes the first token
        // "renewed-1". A refused refresh is counted too but leaves the token as it was.
        client.setRefreshCallback([runs = runs, answer = answer, tokens = client.tokenStore()]() -> QCoro::Task<bool> {
            ++*runs;
            if (*answer)
                tokens->accessToken = QStringLiteral("renewed-%1").arg(*runs);
            co_return *answer;
        });
    }
};

Json bodyOf(const FakeHttpServer::Request &request)
{
    // A request without a body becomes a null Json, which equals the nullptr written in the
    // tables. Parsing the empty text would throw instead.
    return request.body.empty() ? Json() : Json::parse(request.body);
}

TEST_F(ScriptedBackendTest, EveryEndpointSendsItsMethodPathBodyAndBearer)
{
    // One answer fits every call: an error status ends the call before the shape of its answer
    // matters, so no endpoint needs a fitting body. The status must not be 401, which would start
    // a refresh and could add a second request.
    server.route("GET", ".*", [](const httplib::Request &, httplib::Response &response) {
        response.status = 501;
        response.set_content(R"({"detail":"scripted"})", "application/json");
    });
    for (const char *method : {"POST", "PUT", "DELETE"})
        server.route(method, ".*", [](const httplib::Request &, httplib::Response &response) {
            response.status = 501;
            response.set_content(R"({"detail":"scripted"})", "application/json");
        });
    client->tokenStore()->accessToken = QStringLiteral("t-1");
    const QString b1 = QStringLiteral("b1");

    struct Case {
        std::string method;
        std::string target;
        Json body; // null: none sent
        bool bearer;
        std::function<void()> call;
    };
    // A generic lambda, because the calls return tasks of different result types. Only the request
    // is of interest here, so the failure that comes back is dropped.
    const auto send = [](auto task) { failureOf<ApiException>(std::move(task)); };
    const Json items = Json::array({Json{{"id", "b1"}}});
    // The bearer column matters because a token is set throughout: registration, the forgotten
    // password, the configuration calls and the version check must leave it out all the same. The
    // refresh call does send the old token, and has no body. Deleting the account is the one
    // DELETE here that carries a body.
    const Case cases[] = {
        {"POST", "/api/auth/refresh?remember_me=true", nullptr, true, [&] { send(client->refreshToken()); }},
        {"POST", "/api/auth/register", Json{{"email", "a@x.org"}, {"password", "pw"}}, false,
         [&] { send(client->registerAccount(QStringLiteral("a@x.org"), QStringLiteral("pw"))); }},
        {"POST", "/api/auth/forgot-password", Json{{"email", "a@x.org"}}, false,
         [&] { send(client->forgotPassword(QStringLiteral("a@x.org"))); }},
        {"POST", "/api/auth/exchange", nullptr, true, [&] { send(client->issueExchangeToken()); }},
        {"GET", "/api/users/me", nullptr, true, [&] { send(client->me()); }},
        {"DELETE", "/api/users/me", Json{{"email", "a@x.org"}, {"password", "pw"}}, true,
         [&] { send(client->deleteMyAccount(QStringLiteral("a@x.org"), QStringLiteral("pw"))); }},
        {"GET", "/api/app-config", nullptr, false, [&] { send(client->fetchAppConfig()); }},
        {"GET", "/api/packs", nullptr, false, [&] { send(client->fetchPacks()); }},
        {"GET", "/api/broadcast/current", nullptr, false, [&] { send(client->getBroadcast()); }},
        {"GET", "/api/version/check?platform=macOS&version=1.0.0%2B7", nullptr, false,
         [&] { send(client->checkAppVersion(QStringLiteral("macOS"), QStringLiteral("1.0.0+7"))); }},
        {"GET", "/api/sync/boards", nullptr, true, [&] { send(client->fetchSyncManifest()); }},
        {"GET", "/api/sync/boards/b1", nullptr, true, [&] { send(client->fetchSyncBoard(b1)); }},
        {"POST", "/api/sync/boards", items, true, [&] { send(client->pushSyncBoards({items[0]})); }},
        {"GET", "/api/sync/builtin-boards?language=ar", nullptr, true,
         [&] { send(client->fetchBuiltinManifest(QStringLiteral("ar"))); }},
        {"GET", "/api/sync/builtin-boards/b1", nullptr, true, [&] { send(client->fetchBuiltinBoard(b1)); }},
        {"GET", "/api/remote-control/controllers", nullptr, true, [&] { send(client->listControllers()); }},
        {"POST", "/api/remote-control/controllers", Json{{"email", "c@x.org"}}, true,
         [&] { send(client->addController(QStringLiteral("c@x.org"))); }},
        {"DELETE", "/api/remote-control/controllers/c1", nullptr, true,
         [&] { send(client->removeController(QStringLiteral("c1"))); }},
        {"GET", "/api/remote-control/patients", nullptr, true, [&] { send(client->listPatients()); }},
        {"GET", "/api/remote-control/patients/r1/boards", nullptr, true,
         [&] { send(client->fetchPatientManifest(QStringLiteral("r1"))); }},
        {"GET", "/api/remote-control/patients/r1/boards/b1", nullptr, true,
         [&] { send(client->fetchPatientBoard(QStringLiteral("r1"), b1)); }},
        {"POST", "/api/remote-control/patients/r1/boards", items, true,
         [&] { send(client->pushPatientBoards(QStringLiteral("r1"), {items[0]})); }},
        {"POST", "/api/remote-control/patients/r1/boards/copy", Json{{"source_board_ids", {"b1", "b2"}}}, true,
         [&] {
             send(client->copyBoardsToPatient(QStringLiteral("r1"), {b1, QStringLiteral("b2")}));
         }},
        {"GET", "/api/admin/users/u1/boards", nullptr, true,
         [&] { send(client->adminFetchUserBoards(QStringLiteral("u1"))); }},
        {"GET", "/api/admin/users/u1/boards/b1", nullptr, true,
         [&] { send(client->adminFetchUserBoard(QStringLiteral("u1"), b1)); }},
        {"GET", "/api/admin/users/u1/collection/full", nullptr, true,
         [&] { send(client->adminFetchUserCollectionFull(QStringLiteral("u1"))); }},
        {"POST", "/api/admin/boards/copy-to-self", Json{{"source_board_ids", {"b1"}}}, true,
         [&] { send(client->adminCopyBoardsToSelf({b1})); }},
        {"PUT", "/api/admin/word-overrides/nikud",
         Json{{"word_hebrew", "בית"}, {"word_category", "noun"}, {"nikud", nullptr}}, true,
         [&] { send(client->adminSetWordNikud(std::nullopt, QStringLiteral("noun"), QStringLiteral("בית"))); }},
        {"PUT", "/api/admin/word-overrides/nikud",
         Json{{"word_hebrew", "בית"}, {"word_category", "noun"}, {"nikud", "בַּיִת"}}, true,
         [&] {
             // The arguments are the pointed text, the category and the plain word, another order
             // than in the body. All three are text, so a swap would compile, and only the
             // comparison of the body would show it.
             send(client->adminSetWordNikud(QStringLiteral("בַּיִת"), QStringLiteral("noun"), QStringLiteral("בית")));
         }},
        {"POST", "/api/images/search",
         Json{{"q", "cat"}, {"image_type", "photo"}, {"page", 2}, {"source_language", "en"}}, true,
         [&] { send(client->searchImages(QStringLiteral("photo"), 2, QStringLiteral("cat"), QStringLiteral("en"))); }},
        {"POST", "/api/images/save", Json{{"id", "p1"}}, true,
         [&] { send(client->saveWebImage(QStringLiteral("p1"))); }},
        {"POST", "/api/translate", Json{{"items", {"a", "b"}}, {"source_language", "en"}, {"target_language", "he"}},
         true,
         [&] {
             send(client->translate({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("en"),
                                    QStringLiteral("he")));
         }},
        {"POST", "/api/ai/boards/import", Json{{"imageBase64", "AAAA"}, {"imageMediaType", "image/png"}}, true,
         [&] { send(client->importBoard(QStringLiteral("AAAA"), QStringLiteral("image/png"))); }},
        {"POST", "/api/bug-reports/", Json{{"bug_type", "wrong_picture"}, {"description", "d"}, {"info", {{"t", 1}}}},
         true,
         [&] {
             send(client->reportBug(QStringLiteral("wrong_picture"), QStringLiteral("d"), Json{{"t", 1}}));
         }},
        {"POST", "/api/bug-reports/", Json{{"bug_type", "wrong_picture"}, {"info", {{"t", 1}}}}, true,
         [&] {
             // A missing description leaves its member out of the body, whereas a missing nikud
             // above is sent as null. The comparison tells these apart, since a null member and an
             // absent one are not equal.
             send(client->reportBug(QStringLiteral("wrong_picture"), std::nullopt, Json{{"t", 1}}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        // The count before the call shows that exactly one request was made, so a repeated or
        // extra one fails the case. The assertion below also guards the use of the last request.
        const std::size_t before = server.requestCount();
        c.call();
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const FakeHttpServer::Request &sent = requests.back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, c.target);
        // Bodies are compared as parsed values, so spacing in the sent text makes no difference.
        EXPECT_EQ(bodyOf(sent), c.body);
        // Expected even where no body is sent, as for the GET calls.
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // An absent header reads as an empty string, so the open calls are checked to send none.
        EXPECT_EQ(sent.header("Authorization"), c.bearer ? "Bearer t-1" : "");
    }
}

TEST_F(ScriptedBackendTest, LongCallsAndTheSignInHaveLimitsOfTheirOwn)
{
    // Only the first limit is short. Each answer takes 300 ms, six times that limit, so a call can
    // succeed only if it runs under one of the others.
    client = clientWith(BackendTimeouts{50ms, 10s, 10s, 10s});
    server.route("POST", ".*", [](const httplib::Request &request, httplib::Response &response) {
        std::this_thread::sleep_for(300ms);
        response.status = 200;
        // The bodies differ because each call checks the shape of its answer: the sign-in needs an
        // access token, the import an object and the copy calls a list. With a wrong shape the
        // calls would fail for a reason that has nothing to do with time.
        if (request.path == "/api/auth/login")
            response.set_content(R"({"access_token":"t"})", "application/json");
        else if (request.path == "/api/ai/boards/import")
            response.set_content("{}", "application/json");
        else
            response.set_content("[]", "application/json");
    });
    server.route("GET", ".*", [](const httplib::Request &, httplib::Response &response) {
        std::this_thread::sleep_for(300ms);
        response.set_content("[]", "application/json");
    });
    EXPECT_EQ(resultOf(client->login(QStringLiteral("a@x.org"), QStringLiteral("pw"))), QStringLiteral("t"));
    EXPECT_TRUE(resultOf(client->copyBoardsToPatient(QStringLiteral("r"), {QStringLiteral("b")})).empty());
    EXPECT_TRUE(resultOf(client->adminCopyBoardsToSelf({QStringLiteral("b")})).empty());
    // This call and the last one below are both GET requests with the same answer time and body,
    // yet one succeeds and the other does not. The limit therefore goes with the endpoint and not
    // with the HTTP method.
    EXPECT_TRUE(resultOf(client->adminFetchUserCollectionFull(QStringLiteral("u"))).empty());
    EXPECT_TRUE(resultOf(client->importBoard(QStringLiteral("AAAA"), QStringLiteral("image/png"))).is_object());
    // No answer came in time, so there is no status to report and the failure is an
    // OfflineException instead of an ApiException.
    EXPECT_TRUE(failureOf<OfflineException>(client->fetchSyncManifest())) << "an ordinary call keeps the short limit";
}

// --- Sign-in ---------------------------------------------------------------------------------

TEST_F(ScriptedBackendTest, SignInSendsAFormAndTakesOnlyANonEmptyAccessToken)
{
    // A token that is already there serves two checks: a failed sign-in must leave it untouched,
    // and the request must not carry it as a bearer.
    client->tokenStore()->accessToken = QStringLiteral("old");
    struct Case {
        const char *name;
        int status;
        std::string answer;
        QString message;
    };
    // Only a text under "detail" becomes the message. An object there, a body that is not JSON and
    // a success without a usable token all fall back to "Login failed". The three answers with
    // status 200 are failures too, and keep 200 as the status of the exception.
    const Case cases[] = {
        {"success without a token", 200, R"({"token_type":"bearer"})", QStringLiteral("Login failed")},
        {"success with an empty token", 200, R"({"access_token":""})", QStringLiteral("Login failed")},
        {"success that is no object", 200, R"(["t"])", QStringLiteral("Login failed")},
        {"refusal with an object detail", 401, R"({"detail":{"code":"locked"}})", QStringLiteral("Login failed")},
        {"refusal with a text detail", 403, R"({"detail":"Email not verified"})", QStringLiteral("Email not verified")},
        {"refusal that is not JSON", 500, "oops", QStringLiteral("Login failed")},
    };
    ChangingAnswer answer;
    server.route("POST", "/api/auth/login", answer.handler());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer.set(c.status, c.answer);
        const auto error = failureOf<ApiException>(client->login(QStringLiteral("a+b@x.org"), QStringLiteral("p&w =")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.status);
        EXPECT_EQ(error->message(), c.message);
        // With exceptions off, text that is not JSON parses to a discarded value. For "oops" the
        // expected detail is then that text itself; for the others it is the whole answer and not
        // just its "detail" member.
        const Json whole = Json::parse(c.answer, nullptr, false);
        EXPECT_EQ(error->detail(), whole.is_discarded() ? Json(c.answer) : whole);
        EXPECT_EQ(client->tokenStore()->accessToken, QStringLiteral("old"));
    }

    const auto sent = server.requests().back();
    EXPECT_EQ(sent.target, "/api/auth/login?remember_me=true");
    // The "&" and "=" of the password must be escaped, or the form would be split at them and the
    // password cut to "p". The blank goes as %20, and the "+" of the address as %2B because a raw
    // one means a blank in a form.
    EXPECT_EQ(sent.body, "username=a%2Bb%40x.org&password=p%26w%20%3D");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.header("Authorization"), "") << "the sign-in sends no bearer";
}

// Only an explicit "no verification needed" lets the sign-up page say the account is ready;
// a backend that answers anything else has sent a verification e-mail.
TEST_F(ScriptedBackendTest, ARegistrationIsReadyOnlyWhenTheAnswerSaysNoVerification)
{
    struct Case {
        std::string answer;
        Registration expected;
    };
    // Only the boolean false counts. The text "false" and the number 0 do not, although loose
    // conversion might take them for it. A list or an empty body raises no error either and gives
    // the cautious result, verificationSent.
    const Case cases[] = {
        {R"({"id":"u1","email":"a@x.org","verification_required":false})", Registration::readyToSignIn},
        {R"({"id":"u1","email":"a@x.org","verification_required":true})", Registration::verificationSent},
        {R"({"id":"u1","email":"a@x.org"})", Registration::verificationSent},
        {R"({"verification_required":"false"})", Registration::verificationSent},
        {R"({"verification_required":0})", Registration::verificationSent},
        {R"([false])", Registration::verificationSent},
        {"", Registration::verificationSent},
    };
    ChangingAnswer answer;
    server.route("POST", "/api/auth/register", answer.handler());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        answer.set(201, c.answer);
        EXPECT_EQ(resultOf(client->registerAccount(QStringLiteral("a@x.org"), QStringLiteral("pw"))), c.expected);
    }
}

// --- Answer shapes ---------------------------------------------------------------------------

TEST_F(ScriptedBackendTest, AnswersOfTheWrongShapeAreTypeErrorsNotApiErrors)
{
    const auto answer = [this](const std::string &path, std::string body) {
        server.respond("GET", path, 200, std::move(body));
        server.respond("POST", path, 200, std::move(body));
    };
    // The first element is a proper object, so this shows that one wrong element fails the whole
    // list instead of being dropped from it.
    answer("/api/sync/boards", R"([{"id":"a"},3])");
    answer("/api/remote-control/patients", "{}");
    answer("/api/sync/boards/b", "[]");
    answer("/api/app-config", "");
    answer("/api/auth/refresh", R"({"token_type":"bearer"})");
    answer("/api/auth/exchange", R"({"exchange_token":5})");

    EXPECT_TRUE(failureOf<JsonTypeError>(client->fetchSyncManifest())) << "an element that is no object";
    EXPECT_TRUE(failureOf<JsonTypeError>(client->listPatients())) << "an object for a list";
    EXPECT_TRUE(failureOf<JsonTypeError>(client->fetchSyncBoard(QStringLiteral("b")))) << "a list for an object";
    // Nothing was wrong with the status, so the failure is one of type. An empty body is not taken
    // for an empty object.
    EXPECT_TRUE(failureOf<JsonTypeError>(client->fetchAppConfig())) << "an empty answer for an object";
    EXPECT_TRUE(failureOf<JsonTypeError>(client->refreshToken())) << "no access token";
    EXPECT_TRUE(failureOf<JsonTypeError>(client->issueExchangeToken())) << "an exchange token that is no text";
}

TEST_F(ScriptedBackendTest, TranslationsAreTakenEntryByEntryOrAllMissing)
{
    // The number of texts matters below: when no list comes back, the result has one empty entry
    // for each text sent, here three.
    const std::vector<QString> items{QStringLiteral("house"), QStringLiteral("cat"), QStringLiteral("dog")};
    using Result = std::vector<std::optional<QString>>;
    struct Case {
        const char *name;
        std::string answer;
        Result expected;
    };
    // Entries are taken by position and each one that is not text becomes empty, so the first case
    // gives one text and three empty entries. The length of the list is kept as it came, four or
    // one for three texts sent. Result(3), with round brackets, is a vector of three empty
    // entries.
    const Case cases[] = {
        {"texts and others", R"({"translations":["בית",1,null,{"t":"x"}]})",
         Result{QStringLiteral("בית"), std::nullopt, std::nullopt, std::nullopt}},
        {"shorter list than sent", R"({"translations":["a"]})", Result{QStringLiteral("a")}},
        {"no translations", R"({"other":["a"]})", Result(3)},
        {"translations that are no list", R"({"translations":"a"})", Result(3)},
        {"a list answer", R"(["a","b","c"])", Result(3)},
    };
    ChangingAnswer answer;
    server.route("POST", "/api/translate", answer.handler());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer.set(200, c.answer);
        EXPECT_EQ(resultOf(client->translate(items, QStringLiteral("en"), QStringLiteral("he"))), c.expected);
    }
}

// --- Refresh and retry -----------------------------------------------------------------------

TEST_F(ScriptedBackendTest, OnlyAnAuthenticatedCallIsRetriedAfter401AndOnlyOnce)
{
    // The path answers 401 to every token, so a retry with a renewed one fails as well. A client
    // that went on refreshing would show up as further runs and requests.
    server.respond("GET", "/api/guarded", 401, R"({"detail":"Token expired"})");
    struct Case {
        const char *name;
        bool authed;
        bool skipRefresh;
        bool refreshAnswers;
        int refreshes;
        std::vector<std::string> authorizations; // of each attempt
    };
    // In the first case t-0 is refused, one refresh gives renewed-1, that is refused too and the
    // call gives up. If the refresh answers false, nothing is sent again. An open call sends no
    // bearer and has nothing to renew. The last case sends its token but skips the refresh, as the
    // refresh call itself must, or its own 401 would start another one.
    const Case cases[] = {
        {"authenticated, renewed", true, false, true, 1, {"Bearer t-0", "Bearer renewed-1"}},
        {"authenticated, refresh refused", true, false, false, 1, {"Bearer t-0"}},
        {"open", false, false, true, 0, {""}},
        {"refresh call", true, true, true, 0, {"Bearer t-0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case keeps its token and callback apart from those of the case
        // before. The server stays the same, so its requests are counted from "before" on.
        client = clientWith(roomyLimits());
        client->tokenStore()->accessToken = QStringLiteral("t-0");
        CountingRefresh refresh;
        *refresh.answer = c.refreshAnswers;
        refresh.installOn(*client);
        const std::size_t before = server.requestCount();

        HttpKivoruApiClient::SendOptions options;
        options.authed = c.authed;
        options.skipRefresh = c.skipRefresh;
        // The call goes through _send because these combinations of options are the subject here,
        // not an endpoint. The path is given without "/api", which the base address adds.
        const auto error =
            failureOf<ApiException>(client->_send(QStringLiteral("GET"), QStringLiteral("/guarded"), options));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 401);
        EXPECT_EQ(error->message(), QStringLiteral("Token expired"));
        EXPECT_EQ(*refresh.runs, c.refreshes);
        std::vector<std::string> sent;
        const auto requests = server.requests();
        // Skips the requests of earlier cases, leaving one entry for each attempt of this case.
        for (std::size_t i = before; i < requests.size(); ++i)
            sent.push_back(requests[i].header("Authorization"));
        EXPECT_EQ(sent, c.authorizations);
    }
}

TEST_F(ScriptedBackendTest, ACallAnswered401AfterTheTokenChangedRetriesWithoutAnotherRefresh)
{
    // The first answer is held until the token has been replaced meanwhile, as by another
    // call's refresh.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto attempts = std::make_shared<std::atomic<int>>(0);
    server.route(
        "GET", "/api/users/me", [release, attempts](const httplib::Request &request, httplib::Response &response) {
            // Only the first attempt is held. The retry must get through at once, and it is
            // answered by the token it carries.
            if (++*attempts == 1) {
                while (!*release)
                    std::this_thread::sleep_for(1ms);
            }
            // The token is read from the request, so the held first attempt still counts as "old"
            // and gets its 401, although the store already has the new one by then.
            const bool renewed = request.get_header_value("Authorization") == "Bearer renewed";
            response.status = renewed ? 200 : 401;
            response.set_content(renewed ? R"({"id":"u"})" : R"({"detail":"Token expired"})", "application/json");
        });
    client->tokenStore()->accessToken = QStringLiteral("old");
    CountingRefresh refresh;
    refresh.installOn(*client);

    // A QCoro task starts running when it is created, so the request is on its way before the
    // result is awaited.
    QCoro::Task<Json> call = client->me();
    // Without this wait the token could be replaced before the first request is built. That
    // request would then carry the new token and succeed, and no 401 would occur.
    ASSERT_TRUE(server.waitForRequests(1));
    client->tokenStore()->accessToken = QStringLiteral("renewed");
    *release = true;
    EXPECT_EQ(resultOf(std::move(call)), (Json{{"id", "u"}}));
    // The 401 was for a token that is no longer the current one, so the client only has to repeat
    // the call with the one in the store. Two attempts and no refresh show this.
    EXPECT_EQ(*refresh.runs, 0);
    EXPECT_EQ(*attempts, 2);
}

// --- Media -----------------------------------------------------------------------------------

struct ReceivedUpload {
    std::string authorization;
    std::string contentType;
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> parts; // name, file, type, content
};

TEST_F(ScriptedBackendTest, AnUploadIsOneMultipartPostRepeatedWholeAfterARefresh)
{
    // The handler runs on a thread of the server while the test reads the list on its own, so both
    // take the mutex. Shared ownership keeps list and mutex alive for as long as the handler holds
    // them.
    auto uploads = std::make_shared<std::vector<ReceivedUpload>>();
    auto mutex = std::make_shared<std::mutex>();
    server.route(
        "POST", "/api/sync/media", [uploads, mutex](const httplib::Request &request, httplib::Response &response) {
            ReceivedUpload received{
                request.get_header_value("Authorization"), request.get_header_value("Content-Type"), {}};
            for (const auto &[name, file] : request.files)
                received.parts.emplace_back(name, file.filename, file.content_type, file.content);
            std::lock_guard lock(*mutex);
            uploads->push_back(received);
            // The first upload is refused whatever token it has and the second accepted, so a run
            // with exactly two entries means one refresh and one repeat.
            const bool first = uploads->size() == 1;
            response.status = first ? 401 : 201;
            response.set_content(first ? R"({"detail":"Token expired"})" : R"({"id":"stored-1"})", "application/json");
        });
    client->tokenStore()->accessToken = QStringLiteral("t-0");
    CountingRefresh refresh;
    refresh.installOn(*client);

    // The length is given because of the zero byte inside: without it the data would end after
    // four of the seven bytes.
    const QByteArray bytes("\x89PNG\0\x01\x02", 7);
    const Json answer = resultOf(
        client->uploadMedia(bytes, QStringLiteral("image/png"), QStringLiteral("media-1"), QStringLiteral("owner-9")));
    EXPECT_EQ(answer, (Json{{"id", "stored-1"}}));
    EXPECT_EQ(*refresh.runs, 1);
    std::lock_guard lock(*mutex);
    ASSERT_EQ(uploads->size(), 2u);
    EXPECT_EQ(uploads->at(0).authorization, "Bearer t-0");
    EXPECT_EQ(uploads->at(1).authorization, "Bearer renewed-1");
    // Both attempts must hold all parts. A body used up by the first POST and not built again
    // would be missing from the second.
    for (const ReceivedUpload &upload : *uploads) {
        EXPECT_THAT(upload.contentType, ::testing::StartsWith("multipart/form-data; boundary="));
        using Part = std::tuple<std::string, std::string, std::string, std::string>;
        // The order of the parts is not checked, since the server collects them by name. The file
        // part takes the media id as its file name and is always declared as an octet stream here;
        // the real type travels in the content_type field.
        EXPECT_THAT(upload.parts, ::testing::UnorderedElementsAre(
                                      Part{"media_id", "", "", "media-1"}, Part{"content_type", "", "", "image/png"},
                                      Part{"owner_user_id", "", "", "owner-9"},
                                      Part{"file", "media-1", "application/octet-stream", bytes.toStdString()}));
    }
}

TEST_F(ScriptedBackendTest, AnUploadWithoutOwnerLeavesTheFieldOutAndNeedsAnObjectAnswer)
{
    struct Scripted {
        std::mutex mutex;
        int status = 200;
        std::string answer;
        std::vector<std::string> names;
    };
    auto scripted = std::make_shared<Scripted>();
    server.route("POST", "/api/sync/media", [scripted](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(scripted->mutex);
        // Cleared for each request, so the list holds the field names of the latest upload alone.
        scripted->names.clear();
        for (const auto &entry : request.files)
            scripted->names.push_back(entry.first);
        response.status = scripted->status;
        response.set_content(scripted->answer, "application/json");
    });
    // Each call starts a fresh upload, because a task gives its result once and cannot be run
    // again.
    const auto upload = [this] {
        return client->uploadMedia(QByteArray("x"), QStringLiteral("audio/wav"), QStringLiteral("m"), std::nullopt);
    };
    const auto answerWith = [&](int status, std::string answer) {
        std::lock_guard lock(scripted->mutex);
        scripted->status = status;
        scripted->answer = std::move(answer);
    };

    // All three come with status 200, so the upload itself was accepted. An empty body and text
    // that is not JSON are reported as the wrong type, just as a list is.
    for (const std::string answer : {"[]", "", "not json"}) {
        SCOPED_TRACE(answer);
        answerWith(200, answer);
        EXPECT_TRUE(failureOf<JsonTypeError>(upload()));
    }
    {
        // The lock has a block of its own because answerWith takes the same mutex below. A
        // std::mutex cannot be locked twice by one thread, so holding it that long would block the
        // test for good.
        std::lock_guard lock(scripted->mutex);
        EXPECT_THAT(scripted->names, ::testing::UnorderedElementsAre("media_id", "content_type", "file"));
    }
    answerWith(413, R"({"detail":{"code":"too_large"}})");
    const auto refused = failureOf<ApiException>(upload());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 413);
    // An upload takes the code of an object detail as its message, where the sign-in falls back to
    // a fixed text. The detail differs as well: here it is the inner object and not the whole
    // answer.
    EXPECT_EQ(refused->message(), QStringLiteral("too_large"));
    EXPECT_EQ(refused->detail(), (Json{{"code", "too_large"}}));
}

TEST_F(ScriptedBackendTest, ADownloadGivesTheRawBytesAndTheirType)
{
    // The zero byte and the CR LF show that the bytes are neither cut short nor changed on the
    // way. The length is needed for the same zero byte.
    const std::string png("\x89PNG\0\r\n\x1a", 8);
    server.route("GET", "/api/sync/media/typed", [png](const httplib::Request &, httplib::Response &response) {
        response.set_content(png, "image/png");
    });
    server.respond("GET", "/api/sync/media/missing", 404, R"({"detail":"No such media"})");
    client->tokenStore()->accessToken = QStringLiteral("t-1");

    const DownloadedMedia typed = resultOf(client->downloadMedia(QStringLiteral("typed")));
    EXPECT_EQ(typed.bytes.toStdString(), png);
    EXPECT_EQ(typed.contentType, QStringLiteral("image/png"));

    const auto missing = failureOf<ApiException>(client->downloadMedia(QStringLiteral("missing")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->statusCode(), 404);
    EXPECT_EQ(missing->message(), QStringLiteral("Not Found")) << "the reason phrase, not the body";
    // The answer does carry a JSON detail, but a download does not read it, so the detail stays
    // null.
    EXPECT_TRUE(missing->detail().is_null());

    const auto sent = server.requests().front();
    EXPECT_EQ(sent.target, "/api/sync/media/typed");
    EXPECT_EQ(sent.header("Authorization"), "Bearer t-1");
    EXPECT_EQ(sent.header("Content-Type"), "") << "a download sends only the bearer";
}

TEST(MediaDownloadTest, AnAnswerThatNamesNoTypeIsOctetStream)
{
    // The scripted server always names a type, so this answer is written by hand.
    const QByteArray answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nab\0c", 61);
    // This server works in the thread of the test and gets its turn only while resultOf handles
    // events. Port 0 is the default, so the system picks a free one, which is read back for the
    // address of the client.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&raw, answer] {
        QTcpSocket *socket = raw.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
            // The request is read and dropped, since the answer is the same for any.
            socket->readAll();
            socket->write(answer);
            // Closes only after the pending bytes have been written, so the answer is not cut off.
            socket->disconnectFromHost();
        });
    });
    HttpKivoruApiClient client(QStringLiteral("http://127.0.0.1:%1/api").arg(raw.serverPort()),
                               std::make_shared<TokenStore>(), roomyLimits());
    const DownloadedMedia media = resultOf(client.downloadMedia(QStringLiteral("a b")));
    // Four bytes with a zero in the third place. The 61 in the answer above counts these and the
    // 57 bytes of its header.
    EXPECT_EQ(media.bytes, QByteArray("ab\0c", 4));
    EXPECT_EQ(media.contentType, QStringLiteral("application/octet-stream"));
}

// --- Streamed answers ------------------------------------------------------------------------

// Answers with the given chunks, a pause before each.
FakeHttpServer::Handler chunked(std::vector<std::string> chunks, std::chrono::milliseconds pause)
{
    return [chunks, pause](const httplib::Request &, httplib::Response &response) {
        // Each request gets its own position, so a repeated request is answered from the first
        // chunk again. The position is shared because the provider below is called once per chunk
        // and cannot change a plain captured copy.
        auto next = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider("application/x-ndjson",
                                              [chunks, pause, next](std::size_t, httplib::DataSink &sink) {
                                                  // The call after the last chunk ends the answer.
                                                  // With no chunks at all this happens on the first
                                                  // call and gives an empty stream.
                                                  if (*next == chunks.size()) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  std::this_thread::sleep_for(pause);
                                                  const std::string &chunk = chunks[(*next)++];
                                                  // Returns false once the connection is gone, which
                                                  // makes the server stop asking for more.
                                                  return sink.write(chunk.data(), chunk.size());
                                              });
    };
}

TEST_F(ScriptedBackendTest, StreamedLinesAreDecodedWholeEvenWhenACharacterIsCutBetweenChunks)
{
    const std::string word = "שלום";
    // The word is eight bytes in UTF-8, two for each letter. Its first byte comes with "a\n" and
    // the other seven after a pause, so decoding chunk by chunk would spoil the first letter. CR
    // and LF are also cut apart and must still count as one ending. The pause gives each chunk
    // time to arrive alone.
    server.route("POST", "/api/stream", chunked({"a\n" + word.substr(0, 1), word.substr(1) + "\r", "\n"}, 30ms));
    const StreamOutcome outcome = collect(client->postNdjsonStream(QStringLiteral("/stream"), Json::object()));
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    EXPECT_THAT(outcome.lines, ElementsAre(QStringLiteral("a"), QStringLiteral("שלום")));
}

TEST_F(ScriptedBackendTest, AMalformedUtf8SequenceEndsTheStreamWithItsOwnError)
{
    // Neither 0xFF nor 0xFE can occur in UTF-8. The line before them is still delivered, the
    // broken one is not given out in part, and "never" is withheld although it may have arrived in
    // the same piece.
    server.respond("POST", "/api/stream", 200, "fine\nbroken \xff\xfe\nnever\n", "application/x-ndjson");
    const StreamOutcome outcome = collect(client->postNdjsonStream(QStringLiteral("/stream"), Json::object()));
    EXPECT_TRUE(outcome.done);
    EXPECT_THAT(outcome.lines, ElementsAre(QStringLiteral("fine")));
    EXPECT_TRUE(outcome.errorAs<MalformedAnswerError>());
}

TEST_F(ScriptedBackendTest, AStreamRefusedWith401IsSentAgainWithTheRenewedToken)
{
    server.route("POST", "/api/stream", [](const httplib::Request &request, httplib::Response &response) {
        // Only the token of the first refresh is accepted. A second refresh in the same count
        // would make "renewed-2" and be refused.
        if (request.get_header_value("Authorization") != "Bearer renewed-1") {
            response.status = 401;
            response.set_content(R"({"detail":"Token expired"})", "application/json");
            return;
        }
        // Sending the body back as a line lets the test see that the repeated request carried it
        // whole.
        response.set_content(request.body + "\n", "application/x-ndjson");
    });
    client->tokenStore()->accessToken = QStringLiteral("t-0");
    CountingRefresh refresh;
    refresh.installOn(*client);

    const Stream<QString> stream = client->postNdjsonStream(QStringLiteral("/stream"), Json{{"prompt", "קפה"}});
    // The wait is short because it is expected to run out. It also shows that making the stream
    // alone does not start a request.
    EXPECT_FALSE(server.waitForRequests(1, 100)) << "nothing is sent before a listener comes";
    const StreamOutcome outcome = collect(stream);
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error);
    EXPECT_THAT(outcome.lines, ElementsAre(QStringLiteral(R"({"prompt":"קפה"})")));
    EXPECT_EQ(*refresh.runs, 1);
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json");

    *refresh.answer = false;
    // The token has to be set back, or the stream would still hold the accepted "renewed-1" and
    // succeed without a refresh. Now the 401 leads to a refused refresh, no repeat follows, and
    // the count rises from two to three.
    client->tokenStore()->accessToken = QStringLiteral("t-0");
    const StreamOutcome refused = collect(stream);
    // The refusal reaches the listener as an error of the stream and is not thrown when the stream
    // is asked for.
    ASSERT_TRUE(refused.errorAs<ApiException>());
    EXPECT_EQ(refused.errorAs<ApiException>()->statusCode(), 401);
    EXPECT_EQ(server.requestCount(), 3u) << "each listener sends its own request";
}

TEST_F(ScriptedBackendTest, CancellingAStreamClosesItsConnection)
{
    // Set on a thread of the server and read in the test, hence atomic.
    auto left = std::make_shared<std::atomic<bool>>(false);
    server.route("POST", "/api/stream", [left](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("application/x-ndjson", [left](std::size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(20ms);
            // A write fails only after the closing has reached the server, so a few more may
            // succeed first. The ticks go on every 20 ms until one fails, and nothing else ends
            // this answer.
            if (!sink.write("tick\n", 5)) {
                *left = true;
                return false;
            }
            return true;
        });
    });
    std::vector<QString> lines;
    bool ended = false;
    Subscription subscription = client->postNdjsonStream(QStringLiteral("/stream"), Json::object())
                                    .listen([&](const QString &line) { lines.push_back(line); },
                                            [&](std::exception_ptr) { ended = true; }, [&] { ended = true; });
    // Cancelling after the first line makes sure that the connection is open and in use.
    ASSERT_TRUE(waitUntil([&] { return !lines.empty(); }));
    subscription.cancel();
    // Taken right after the cancel, with no events handled in between, so lines delivered later
    // would raise the number.
    const std::size_t seen = lines.size();
    EXPECT_TRUE(waitUntil([&] { return left->load(); })) << "the server still writes to an open connection";
    // Gives anything still queued the chance to be delivered, so the checks below would catch a
    // late line or a late end.
    processPendingEvents();
    EXPECT_EQ(lines.size(), seen);
    EXPECT_FALSE(ended);
}

} // namespace
} // namespace kivoru
