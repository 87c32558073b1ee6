// Starting, stopping and restarting: the signing key, the port, a stop during long answers.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>

namespace kivoru::server::testing {
namespace {

// Reads the file in binary so that a key byte such as 0x0A or 0x0D comes back unchanged. A file
// that cannot be opened gives an empty string and no error, so two missing files would compare as
// equal; the first test therefore checks the size of 32 before it keeps the bytes.
std::string fileBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerLifecycle, SigningKeyIsPrivateAndSurvivesARestart)
{
    TemporaryFolder folder;
    const auto data = folder.path() / "data";
    std::string token;
    std::string key;
    {
        // The block ends this server before the second one opens the same folder. The token and
        // the key bytes are declared outside because they must outlive it.
        ServerHarness first({}, data);
        first.registerUser("jo@example.com", "secret1");
        token = first.login("jo@example.com", "secret1");
        struct stat info {};
        ASSERT_EQ(::stat((data / "signing.key").c_str(), &info), 0);
        // The mask cuts the file type out of st_mode and leaves the nine permission bits; 0600
        // lets the owner read and write and gives everyone else nothing.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 32);
        key = fileBytes(data / "signing.key");
    }
    ServerHarness second({}, data);
    EXPECT_EQ(fileBytes(data / "signing.key"), key);
    // Equal bytes show that the file was kept; a token issued by the first server and accepted by
    // the second shows that the kept key is also the one in use.
    const auto me = second.get("/users/me", token);
    EXPECT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me.json["email"], "jo@example.com");
}

// Makes an old store out of a new one: a current server creates the folder and an account, then
// SQL drops the later tables and columns and sets the version back to 1, so the second start finds
// something to upgrade.
TEST(ServerLifecycle, StoreOfTheFirstSchemaIsUpgradedWithItsAddressesNormalised)
{
    TemporaryFolder folder;
    const auto data = folder.path() / "data";
    {
        ServerHarness first({}, data);
        first.registerUser("old@example.com", "secret1");
    }
    // Back to the first schema, holding an address as that schema stored it (lower case in
    // ASCII only).
    ASSERT_EQ(runOnStore(data, "DROP TABLE boards;"
                               "DROP TABLE media;"
                               "DROP TABLE sessions;"
                               "ALTER TABLE users DROP COLUMN failed_sign_ins;"
                               "ALTER TABLE users DROP COLUMN last_failed_sign_in_ms;"
                               "UPDATE users SET email = '\u00C4rger@example.com' WHERE id NOT LIKE 'builtin-%';"
                               "PRAGMA user_version = 1;"),
              "");

    ServerHarness second({}, data);
    // The stored address begins with a single capital letter (U+00C4), the one typed here with a
    // small "a" and a combining mark (U+0308). Both must become U+00E4 for the sign-in to find the
    // account, so lowering ASCII letters alone would not do.
    const std::string token = second.login("a\u0308rger@example.com", "secret1");
    EXPECT_EQ(second.get("/users/me", token).json["email"], "\u00E4rger@example.com");
    EXPECT_EQ(second.post("/auth/refresh", "", "application/json", token).status, 200);
}

TEST(ServerLifecycle, StartFailuresAreClear)
{
    TemporaryFolder folder;
    {
        std::filesystem::create_directories(folder.path() / "bad-key");
        // The stream is a temporary, so the five bytes are on disk before the server is made.
        std::ofstream(folder.path() / "bad-key" / "signing.key") << "short";
        ServerOptions options;
        options.dataDirectory = folder.path() / "bad-key";
        options.port = 0;
        Server server(options);
        try {
            server.start();
            // Reached when start() returns instead of throwing. ADD_FAILURE only records the
            // failure, so the check on the file below still runs.
            ADD_FAILURE() << "a damaged key was accepted";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find("signing.key"), std::string::npos) << error.what();
        }
        EXPECT_EQ(fileBytes(folder.path() / "bad-key" / "signing.key"), "short") << "the key is left alone";
    }
    {
        ServerHarness running;
        ServerOptions options;
        options.dataDirectory = folder.path() / "second";
        // The folders differ, so the port is the one thing the two servers compete for.
        options.port = running.server().port();
        Server second(options);
        try {
            second.start();
            ADD_FAILURE() << "a second server shares the port";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find(std::to_string(options.port)), std::string::npos) << error.what();
        }
        // The failed start must not have disturbed the server that already holds the port.
        EXPECT_EQ(running.get("/packs").status, 200);
    }
}

TEST(ServerLifecycle, StopIsIdempotentAndTheServerCanStartAgain)
{
    TemporaryFolder folder;
    ServerOptions options;
    options.dataDirectory = folder.path();
    options.port = 0;
    options.fastPasswordHashing = true;
    Server server(options);
    const int port = server.start();
    EXPECT_GT(port, 0);
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port) + "/api");
    server.stop();
    server.stop();
    // With port 0 the system picks a port at each start, so this one may differ from the first and
    // the client has to use the new number.
    const int again = server.start();
    httplib::Client client("127.0.0.1", again);
    const auto packs = client.Get("/api/packs");
    // A request that got no answer yields an empty result, which must not be dereferenced below.
    ASSERT_TRUE(packs);
    EXPECT_EQ(packs->status, 200);
    EXPECT_EQ(client.Post("/api/test/respond", R"({"status": 200})", "application/json")->status, 404)
        << "test endpoints only when asked for";
}

TEST(ServerLifecycle, StopEndsLongWaitsInsideAnswers)
{
    // Held by pointer so that the test can destroy the server while requests are open. The threads
    // get a copy of the port and do not touch the harness.
    auto harness = std::make_unique<ServerHarness>();
    const int port = harness->server().port();
    std::promise<void> firstChunk;
    // The async policy matters: a deferred task would not run before get(), and the wait for the
    // first chunk would hang.
    auto stream = std::async(std::launch::async, [port, &firstChunk] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(600));
        std::string received;
        bool announced = false;
        httplib::Request request;
        request.method = "POST";
        request.path = "/api/test/ndjson";
        request.headers.emplace("Content-Type", "application/json");
        request.body = R"({"chunks": [{"text": "first\n"}, {"text": "never\n", "delay_ms": 600000}]})";
        request.content_receiver = [&](const char *data, std::size_t size, std::uint64_t, std::uint64_t) {
            received.append(data, size);
            // The receiver may be called more than once, and a second set_value() on the same
            // promise would throw.
            if (!announced) {
                announced = true;
                firstChunk.set_value();
            }
            return true;
        };
        client.send(request);
        return received;
    });
    auto delay = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(600));
        const auto answer = client.Get("/api/test/delay?ms=600000");
        return answer ? answer->status : -1;
    });
    // Without this wait the server could be gone before the stream began, and the text compared
    // below would be empty.
    firstChunk.get_future().wait();
    // The delay request may still be on its way; either way stop() must not wait for it.
    const auto started = std::chrono::steady_clock::now();
    harness.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
        << "stop() waited for a ten-minute delay";
    EXPECT_EQ(stream.get(), "first\n");
    const int delayStatus = delay.get();
    // 503 when the request was answered, -1 when the connection ended or was refused without an
    // answer.
    EXPECT_TRUE(delayStatus == 503 || delayStatus == -1) << delayStatus;
}

} // namespace
} // namespace kivoru::server::testing
