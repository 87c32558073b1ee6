#pragma once

#include "kivoru_server/server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server::testing {

using Json = nlohmann::json;

// A new folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The server's clock in the tests: stands still until a test moves it.
class TestClock {
public:
    TestClock();
    std::chrono::system_clock::time_point now() const;
    void advance(std::chrono::seconds by);

private:
    std::atomic<std::int64_t> m_ms;
};

struct Answer {
    int status = 0;
    std::string body;
    Json json; // discarded when the body is not JSON
    httplib::Headers headers;
    std::string header(const std::string &name) const;
    // The "detail" member, or null.
    Json detail() const;
};

// A Server on 127.0.0.1 (any free port) with fast password hashing and the test endpoints, on
// a data folder of its own unless one is given; and an HTTP client for it.
class ServerHarness {
public:
    using Adjust = std::function<void(ServerOptions &)>;
    explicit ServerHarness(Adjust adjust = {}, std::optional<std::filesystem::path> dataFolder = {});
    ~ServerHarness();

    ServerOptions options() const { return m_options; }
    Server &server() { return *m_server; }
    TestClock &clock() { return *m_clock; }
    const std::filesystem::path &dataFolder() const { return m_options.dataDirectory; }

    // Paths start after "/api".
    Answer get(const std::string &path, const std::string &token = {});
    Answer postJson(const std::string &path, const std::string &body, const std::string &token = {});
    Answer postJson(const std::string &path, const Json &body, const std::string &token = {});
    Answer post(const std::string &path, const std::string &body, const std::string &contentType,
                const std::string &token = {});
    Answer postForm(const std::string &path, const httplib::Params &fields);
    Answer postMultipart(const std::string &path, const httplib::MultipartFormDataItems &parts,
                         const std::string &token = {});
    Answer put(const std::string &path, const Json &body, const std::string &token = {});
    Answer deleteJson(const std::string &path, const Json &body, const std::string &token = {});

    // POST /auth/register; expects 201.
    std::string registerUser(const std::string &email, const std::string &password);
    // POST /auth/login; expects 200 and gives the access token.
    std::string login(const std::string &email, const std::string &password);

    // Reads the store file directly.
    std::int64_t userCount() const;
    // Runs one statement on the store, for what no endpoint writes yet.
    void execute(const std::string &sql) const;
    std::string logText() const;
    // The links of the log whose path ends as given (for example "/auth/reset-password").
    std::vector<std::string> logLinks(const std::string &pathEnd) const;

private:
    httplib::Headers headersFor(const std::string &token) const;
    static Answer answerOf(const httplib::Result &result);

    std::unique_ptr<TemporaryFolder> m_ownFolder;
    std::shared_ptr<TestClock> m_clock;
    ServerOptions m_options;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

// A plain TCP connection to a server on loopback, made from the given loopback address (any of
// 127.0.0.0/8 works on Linux, so tests can play several clients).
class RawConnection {
public:
    explicit RawConnection(int port, const std::string &fromAddress = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return m_fd >= 0; }
    // Sends everything; false when the server closed the connection first.
    bool send(std::string_view bytes);
    // Sends the pieces that `next` gives (until it gives an empty one) until the server answers
    // or closes, or the time is up; gives the number of bytes sent.
    std::uint64_t sendUntilAnswered(const std::function<std::string_view()> &next, std::chrono::milliseconds limit);
    // The answer's first line, or empty when none came in time.
    std::string statusLine(std::chrono::milliseconds limit);
    // True when the server closed the connection within the time.
    bool closedWithin(std::chrono::milliseconds limit);

private:
    int m_fd = -1;
    std::string m_received;
};

// The growth of this process's peak resident memory (VmHWM) since construction, which resets
// the peak; the server runs inside the test process.
class PeakMemory {
public:
    PeakMemory();
    std::int64_t growthMiB() const;

private:
    std::int64_t m_startKiB = 0;
};

// Runs SQL on the store file of a data folder whose server is stopped (to make it look like one
// of an earlier schema); gives SQLite's error message, empty on success.
std::string runOnStore(const std::filesystem::path &dataFolder, const std::string &sql);

// Every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as %XX, as the client sends an id in a path.
std::string percentEncoded(std::string_view text);

// The path and query of a link written to the log, after "/api".
std::string apiPathOf(const std::string &link);

} // namespace kivoru::server::testing
