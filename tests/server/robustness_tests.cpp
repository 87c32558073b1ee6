// Bad requests: malformed bodies, oversized bodies, unknown paths and methods, endpoints not
// served yet, and what the log holds.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kivoru::server::testing {
namespace {

// Sends each bad body to a fresh server and compares the status. Text that does not parse, or
// whose top level is not an object, expects 400; an empty body, or an object whose password is not
// a string, expects 422.
TEST(ServerRobustness, MalformedBodiesStoreNothing)
{
    ServerHarness harness;
    struct Case {
        const char *name;
        std::string body;
        int status;
    };
    // The first body lacks only its closing brace. In the UTF-8 case the "@" ends the \xff escape,
    // so the text holds the single byte 0xFF, which no valid UTF-8 contains.
    const Case cases[] = {
        {"cut short", R"({"email": "a@example.com", "password": "secret1")", 400},
        {"not JSON", "email=a@example.com&password=secret1", 400},
        {"a list", R"([{"email": "a@example.com", "password": "secret1"}])", 400},
        {"a text", R"("a@example.com")", 400},
        {"invalid UTF-8", "{\"email\": \"a\xff@example.com\", \"password\": \"secret1\"}", 400},
        {"empty", "", 422},
        {"password a number", R"({"email": "a@example.com", "password": 123456})", 422},
        {"password null", R"({"email": "a@example.com", "password": null})", 422},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // `c.body` is a std::string, so this picks the overload that sends the bytes unchanged.
        // The Json overload would send them as one quoted JSON text, and the malformed cases would
        // be lost.
        const auto answer = harness.postJson("/auth/register", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // detail() gives null for a body that is not a JSON object as well as for a missing
        // member, so this also checks that errors are answered in JSON.
        EXPECT_FALSE(answer.detail().is_null()) << answer.body;
    }
    for (const char *path : {"/auth/forgot-password", "/auth/exchange/redeem"}) {
        SCOPED_TRACE(path);
        // The std::string is spelled out because a bare literal converts equally well to both
        // postJson overloads, and the call would be ambiguous.
        EXPECT_EQ(harness.postJson(path, std::string("{")).status, 400);
    }
    // userCount() gives -1 when the store cannot be read, so 0 means that it was read and holds no
    // such account.
    EXPECT_EQ(harness.userCount(), 0);
}

TEST(ServerRobustness, OversizedBodiesAre413AndStoreNothing)
{
    constexpr std::size_t limit = 4096;
    ServerHarness harness([](ServerOptions &options) { options.maxBodyBytes = limit; });
    const auto bodyOfSize = [](std::size_t size, const std::string &email) {
        Json body{{"email", email}, {"password", "secret1"}, {"padding", ""}};
        body["padding"] = std::string(size - body.dump().size(), 'x');
        return body.dump();
    };
    const auto tooLarge = harness.postJson("/auth/register", bodyOfSize(limit + 1, "big@example.com"));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_TRUE(tooLarge.detail().is_string()) << tooLarge.body;
    const auto muchTooLarge = harness.postJson("/auth/register", bodyOfSize(64 * 1024, "bigger@example.com"));
    EXPECT_EQ(muchTooLarge.status, 413);
    EXPECT_EQ(harness.userCount(), 0);

    // The limit is inclusive: 4096 bytes are accepted where 4097 were refused. The 201 also shows
    // that the extra "padding" member is no reason to refuse, so the 413 answers above come from
    // the size alone.
    EXPECT_EQ(harness.postJson("/auth/register", bodyOfSize(limit, "fits@example.com")).status, 201);
    EXPECT_EQ(harness.userCount(), 1);
}

TEST(ServerRobustness, UnknownPathsMethodsAndUnservedEndpoints)
{
    ServerHarness harness;
    // Called on the spot, so that the account exists before the login and the token can be const.
    const auto token = [&] {
        harness.registerUser("hal@example.com", "secret1");
        return harness.login("hal@example.com", "secret1");
    }();
    struct Case {
        std::string method;
        std::string target;
        int status;
        Json detail;
    };
    // The 501 details repeat the method and the target as they were sent: "u%2F1" stays escaped
    // and the query is kept. "/apix/users/me" begins with the letters of "/api" but not with that
    // path segment, so it is a plain 404. A known path with a wrong method gives 405.
    const Case cases[] = {
        {"GET", "/api/remote-control/patients", 501, "Not served yet: GET /api/remote-control/patients"},
        {"GET", "/api/admin/users/u%2F1/boards?x=%2B", 501, "Not served yet: GET /api/admin/users/u%2F1/boards?x=%2B"},
        {"GET", "/api/admin/users?q=a%26b&sort=last_login&page=1&page_size=20", 501,
         "Not served yet: GET /api/admin/users?q=a%26b&sort=last_login&page=1&page_size=20"},
        {"POST", "/api/remote-control/patients/p%201/boards/copy", 501,
         "Not served yet: POST /api/remote-control/patients/p%201/boards/copy"},
        {"PUT", "/api/admin/word-overrides/nikud", 501, "Not served yet: PUT /api/admin/word-overrides/nikud"},
        {"POST", "/api/bug-reports/", 501, "Not served yet: POST /api/bug-reports/"},
        {"POST", "/api/ai/boards/generate-set", 501, "Not served yet: POST /api/ai/boards/generate-set"},
        {"GET", "/api/nothing/here", 404, "Not Found"},
        {"GET", "/elsewhere", 404, "Not Found"},
        {"GET", "/apix/users/me", 404, "Not Found"},
        {"PUT", "/api/users/me", 405, "Method Not Allowed"},
        {"GET", "/api/auth/login", 405, "Method Not Allowed"},
        {"DELETE", "/api/sync/boards", 405, "Method Not Allowed"},
    };
    // A client apart from the harness's own, since the harness methods put "/api" before each path
    // and the table also has targets outside it.
    httplib::Client client("127.0.0.1", harness.server().port());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        httplib::Request request;
        request.method = c.method;
        request.path = c.target;
        request.headers.emplace("Authorization", "Bearer " + token);
        if (c.method != "GET") {
            request.body = "{}";
            request.headers.emplace("Content-Type", "application/json");
        }
        const auto result = client.send(request);
        // Fatal, because the lines below read through `result`, which holds no response when the
        // exchange failed.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        const auto body = Json::parse(result->body, nullptr, false);
        // A missing detail becomes null, which equals none of the expected texts.
        EXPECT_EQ(body.value("detail", Json()), c.detail) << result->body;
    }
}

// Sends one request as it is written and gives the answer's status line.
std::string rawStatusLine(int port, const std::string &request)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // Without MSG_NOSIGNAL, a connection already closed by the server could end the test process
    // with SIGPIPE. A failed connect or a short send leaves the answer empty, and the caller's
    // comparison then fails.
    if (::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[512];
        // One recv may bring part of a line or several lines. The search runs over all that was
        // collected, so a line end split between two reads is still found.
        while (answer.find("\r\n") == std::string::npos) {
            // Waits without a time limit of its own: a server that waited for a body would hold
            // the test here until it answered or closed.
            const auto got = ::recv(sock, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(sock);
    // Without a line end, find gives npos and substr returns whatever arrived.
    return answer.substr(0, answer.find("\r\n"));
}

TEST(ServerRobustness, RequestsWithoutBodyFramingHaveNoBody)
{
    ServerHarness harness;
    harness.registerUser("kim@example.com", "secret1");
    const std::string token = harness.login("kim@example.com", "secret1");
    const int port = harness.server().port();
    // Neither Content-Length nor Transfer-Encoding: the request has no body, and the server must
    // not wait for one (the connection stays open).
    EXPECT_EQ(rawStatusLine(port, "POST /api/auth/refresh?remember_me=true HTTP/1.1\r\nHost: k\r\n"
                                  "Authorization: Bearer " +
                                      token + "\r\n\r\n"),
              "HTTP/1.1 200 OK");
    // No Authorization header is sent, so the 501 must come without a token.
    EXPECT_EQ(rawStatusLine(port, "PUT /api/admin/word-overrides/nikud HTTP/1.1\r\nHost: k\r\n\r\n"),
              "HTTP/1.1 501 Not Implemented");
    // Missing framing counts as an empty body, hence the same 422 as for the empty body in the
    // first test.
    EXPECT_EQ(rawStatusLine(port, "POST /api/auth/register HTTP/1.1\r\nHost: k\r\n\r\n"),
              "HTTP/1.1 422 Unprocessable Entity");
    EXPECT_EQ(harness.userCount(), 1);
}

// Makes requests that carry a password, an access token, an exchange token and a query, then
// searches the log for each of them.
TEST(ServerRobustness, LogHasOneLinePerRequestAndNoSecrets)
{
    ServerHarness harness;
    harness.registerUser("ivy@example.com", "VerySecretPassword1");
    const std::string token = harness.login("ivy@example.com", "VerySecretPassword1");
    harness.get("/users/me?probe=1", token);
    const std::string exchange = harness.post("/auth/exchange", "", "application/json", token).json["exchange_token"];
    harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", exchange}});
    harness.get("/missing");

    // A request's line is written once its answer has gone out, so the last one may still be
    // on its way when the client has the answer.
    const std::vector<std::string> expected{"POST /api/auth/register 201 ", "POST /api/auth/login 200 ",
                                            "GET /api/users/me 200 ", "POST /api/auth/exchange/redeem 200 ",
                                            "GET /api/missing 404 "};
    std::string log;
    // Uses the steady clock because the harness's test clock stands still and would never reach a
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reads the log at least once and keeps the last reading for the checks below, so a timeout
    // still reports which line is missing.
    do {
        log = harness.logText();
        const bool complete = std::all_of(expected.begin(), expected.end(),
                                          [&](const std::string &line) { return log.find(line) != std::string::npos; });
        if (complete)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    // The part after the token's last dot is searched for separately, to catch a log that holds
    // only a piece of the token. A token without a dot is taken whole, as npos + 1 is 0.
    for (const std::string &secret :
         {std::string("VerySecretPassword1"), token, exchange, token.substr(token.rfind('.') + 1)}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
    }
    for (const std::string &line : expected) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // "probe" was sent only in the query of the /users/me request, whose line is expected above
    // with the bare path.
    EXPECT_EQ(log.find("probe"), std::string::npos) << "queries are not logged";
}

} // namespace
} // namespace kivoru::server::testing
