/*
 * Runs a real server inside the test process and talks to it over loopback, so tests see what a
 * client would see. The harness fills the options, lets the test adjust them, starts the server
 * and only then makes its HTTP client, because the port is known only after the start. Requests
 * get the "/api" prefix, and their results all pass through answerOf. Beside HTTP, the harness
 * opens the SQLite file and the log in the data folder directly. Raw sockets and a peak memory
 * gauge cover what the HTTP client does not show.
 */
#include "server_harness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace kivoru::server::testing {

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six X's in place, so it needs a writable string, and the path can be
    // stored only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivoru-server-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // folder is then simply left behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Starts at the real time, cut to milliseconds, and moves only through advance().
TestClock::TestClock()
    : m_ms(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count())
{
}

std::chrono::system_clock::time_point TestClock::now() const
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_ms.load()));
}

void TestClock::advance(std::chrono::seconds by)
{
    // Atomic, since the server's threads may read the time while the test moves it.
    m_ms += std::chrono::duration_cast<std::chrono::milliseconds>(by).count();
}

std::string Answer::header(const std::string &name) const
{
    // httplib compares header names without regard to case. Of a repeated header, one value is
    // given.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Json Answer::detail() const
{
    // The check for the member must come first: on a const object, operator[] with a missing key
    // is undefined.
    return json.is_object() && json.contains("detail") ? json["detail"] : Json();
}

ServerHarness::ServerHarness(Adjust adjust, std::optional<std::filesystem::path> dataFolder)
    : m_clock(std::make_shared<TestClock>())
{
    // The harness keeps its own folder as its first member, so it is removed last, after the
    // server is gone. A folder given by the caller is not removed, which lets a test start several
    // servers on it in turn.
    if (!dataFolder) {
        m_ownFolder = std::make_unique<TemporaryFolder>();
        dataFolder = m_ownFolder->path() / "data";
    }
    m_options.dataDirectory = *dataFolder;
    // Port 0 lets the system choose a free port, which start() returns.
    m_options.port = 0;
    m_options.fastPasswordHashing = true;
    m_options.testEndpoints = true;
    // The lambda holds its own share of the clock, so each copy of the options keeps it alive.
    m_options.now = [clock = m_clock] { return clock->now(); };
    // Runs after the defaults, so a test can replace any of them, the clock included. The store
    // and log readers use m_options and therefore follow a changed data directory.
    if (adjust) {
        adjust(m_options);
    }
    m_server = std::make_unique<Server>(m_options);
    const int port = m_server->start();
    m_client = std::make_unique<httplib::Client>("127.0.0.1", port);
    m_client->set_read_timeout(std::chrono::seconds(60));
}

ServerHarness::~ServerHarness()
{
    // The client goes first, with any connection it still holds. The server is stopped here in the
    // body, while its clock and data folder still exist.
    m_client.reset();
    m_server->stop();
}

httplib::Headers ServerHarness::headersFor(const std::string &token) const
{
    httplib::Headers headers;
    if (!token.empty()) {
        headers.emplace("Authorization", "Bearer " + token);
    }
    return headers;
}

Answer ServerHarness::answerOf(const httplib::Result &result)
{
    Answer answer;
    // No HTTP answer came at all; an error status does not lead here. The failure is recorded and
    // the caller gets status 0 with null JSON, so the test goes on without reading a missing
    // response.
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.headers = result->headers;
    // Parses without exceptions: a body that is not JSON gives a discarded value, for which
    // detail() returns null.
    answer.json = Json::parse(result->body, nullptr, false);
    return answer;
}

Answer ServerHarness::get(const std::string &path, const std::string &token)
{
    return answerOf(m_client->Get("/api" + path, headersFor(token)));
}

Answer ServerHarness::postJson(const std::string &path, const std::string &body, const std::string &token)
{
    return post(path, body, "application/json", token);
}

Answer ServerHarness::postJson(const std::string &path, const Json &body, const std::string &token)
{
    // dump() throws on text that is not valid UTF-8, so such bodies must go through the string
    // overload.
    return post(path, body.dump(), "application/json", token);
}

Answer ServerHarness::post(const std::string &path, const std::string &body, const std::string &contentType,
                           const std::string &token)
{
    return answerOf(m_client->Post("/api" + path, headersFor(token), body, contentType));
}

Answer ServerHarness::postForm(const std::string &path, const httplib::Params &fields)
{
    return answerOf(m_client->Post("/api" + path, fields));
}

Answer ServerHarness::postMultipart(const std::string &path, const httplib::MultipartFormDataItems &parts,
                                    const std::string &token)
{
    return answerOf(m_client->Post("/api" + path, headersFor(token), parts));
}

Answer ServerHarness::put(const std::string &path, const Json &body, const std::string &token)
{
    return answerOf(m_client->Put("/api" + path, headersFor(token), body.dump(), "application/json"));
}

Answer ServerHarness::deleteJson(const std::string &path, const Json &body, const std::string &token)
{
    return answerOf(m_client->Delete("/api" + path, headersFor(token), body.dump(), "application/json"));
}

std::string ServerHarness::registerUser(const std::string &email, const std::string &password)
{
    const auto answer = postJson("/auth/register", Json{{"email", email}, {"password", password}});
    EXPECT_EQ(answer.status, 201) << answer.body;
    return answer.json.value("id", "");
}

std::string ServerHarness::login(const std::string &email, const std::string &password)
{
    // The form calls the email "username", while remember_me travels in the query.
    const auto answer = postForm("/auth/login?remember_me=true", {{"username", email}, {"password", password}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    // Gives an empty token when the login failed, and headersFor then sends no Authorization
    // header.
    return answer.json.is_object() ? answer.json.value("access_token", "") : "";
}

void ServerHarness::execute(const std::string &sql) const
{
    sqlite3 *db = nullptr;
    const auto file = m_options.dataDirectory / "kivoru-server.sqlite";
    // Leaves the function on failure, which gtest allows only in a function that returns void.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The server may hold a lock on the same file, so wait up to five seconds for it instead of
    // failing at once.
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

std::int64_t ServerHarness::userCount() const
{
    sqlite3 *db = nullptr;
    const auto file = m_options.dataDirectory / "kivoru-server.sqlite";
    // Stays -1 when opening, preparing or stepping fails, so a failure cannot pass for an empty
    // table.
    std::int64_t count = -1;
    // Opened read-only, so a missing file is an error and is not created as an empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // The people's accounts: the built-in boards' internal accounts are not counted.
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM users WHERE id NOT LIKE 'builtin-%'", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        // Finalizing a null statement does nothing, so a failed prepare may come here too.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::string ServerHarness::logText() const
{
    // A log that cannot be opened reads as empty text.
    std::ifstream in(m_options.dataDirectory / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ServerHarness::logLinks(const std::string &pathEnd) const
{
    std::vector<std::string> links;
    const std::string text = logText();
    // `pathEnd` becomes part of the pattern as it is, so regex characters in it keep their
    // meaning. The match ends at the first character that cannot belong to the token.
    const std::regex link("https?://[^ \n]*" + pathEnd + "\\?token=[A-Za-z0-9_-]+");
    // The iterator refers to `text` and `link`, so both must be named variables that outlive the
    // loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        links.push_back(it->str());
    }
    return links;
}

RawConnection::RawConnection(int port, const std::string &fromAddress)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, fromAddress.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connecting sets the address the server sees. The source port stays 0, so the
    // system picks one.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        // Nothing is thrown: connected() reports the failure, and the destructor does not close
        // the descriptor twice.
        m_fd = -1;
    }
}

RawConnection::~RawConnection()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool RawConnection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        // send may take only part of the bytes, so go on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::uint64_t RawConnection::sendUntilAnswered(const std::function<std::string_view()> &next,
                                               std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint64_t sent = 0;
    std::string_view piece = next();
    while (!piece.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Watches for input too, because a server may answer before it has read the whole body.
        // Errors and hang-ups are reported even though they are not asked for.
        pollfd watch{m_fd, POLLOUT | POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0 || (watch.revents & ~POLLOUT) != 0) {
            break; // an answer, a close or an error
        }
        // Writable means only that there is some room; without MSG_DONTWAIT a large piece could
        // block beyond the deadline.
        const ssize_t n = ::send(m_fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::uint64_t>(n);
        piece.remove_prefix(static_cast<std::size_t>(n));
        // The next piece is asked for only once this one is sent, so `next` may reuse its buffer
        // but must keep it unchanged until then.
        if (piece.empty()) {
            piece = next();
        }
    }
    return sent;
}

std::string RawConnection::statusLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Nothing is taken out of m_received, so a second call gives the same line, and bytes that
    // closedWithin() read count as well.
    while (m_received.find("\r\n") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch{m_fd, POLLIN, 0};
        // The remaining time is checked first, since a negative timeout would make poll wait for
        // ever. A timeout gives an empty line, whereas a close gives what has arrived.
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        m_received.append(chunk, static_cast<std::size_t>(n));
    }
    return m_received.substr(0, m_received.find("\r\n"));
}

bool RawConnection::closedWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watch{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // An orderly close gives 0 and a reset gives an error; both count as closed. Pending bytes
        // are read first, as the end shows only after them.
        if (n <= 0) {
            return true;
        }
        m_received.append(chunk, static_cast<std::size_t>(n));
    }
}

namespace {

std::int64_t statusKiB(const std::string &field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            // stoll skips the blanks and stops at the unit, so "VmRSS:   2048 kB" gives 2048.
            return std::stoll(line.substr(field.size() + 1));
        }
    }
    return -1;
}

} // namespace

PeakMemory::PeakMemory()
{
    // The temporary stream is closed at the end of this statement, so the peak is reset before the
    // start value is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_startKiB = statusKiB("VmRSS");
}

std::int64_t PeakMemory::growthMiB() const
{
    // Whole MiB, cut toward zero: a growth of 2047 KiB gives 1.
    return (statusKiB("VmHWM") - m_startKiB) / 1024;
}

std::string apiPathOf(const std::string &link)
{
    const auto at = link.find("/api/");
    return at == std::string::npos ? std::string() : link.substr(at + 4);
}

std::string runOnStore(const std::filesystem::path &dataFolder, const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::string problem;
    if (sqlite3_open((dataFolder / "kivoru-server.sqlite").c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close.
        problem = db ? sqlite3_errmsg(db) : "cannot open the store";
    }
    sqlite3_close(db);
    return problem;
}

std::string percentEncoded(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // isalnum is undefined for a negative char, and bytes of non-ASCII text can be negative.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            // High four bits first, then the low four: "/" is 0x2F and becomes "%2F".
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace kivoru::server::testing
