#include "server_harness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace kivoru::server::testing {

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kivoru-server-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

TestClock::TestClock()
    : m_ms(std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count())
{
}

std::chrono::system_clock::time_point TestClock::now() const
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_ms.load()));
}

void TestClock::advance(std::chrono::seconds by)
{
    m_ms += std::chrono::duration_cast<std::chrono::milliseconds>(by).count();
}

std::string Answer::header(const std::string &name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

Json Answer::detail() const
{
    return json.is_object() && json.contains("detail") ? json["detail"] : Json();
}

ServerHarness::ServerHarness(Adjust adjust, std::optional<std::filesystem::path> dataFolder)
    : m_clock(std::make_shared<TestClock>())
{
    if (!dataFolder) {
        m_ownFolder = std::make_unique<TemporaryFolder>();
        dataFolder = m_ownFolder->path() / "data";
    }
    m_options.dataDirectory = *dataFolder;
    m_options.port = 0;
    m_options.fastPasswordHashing = true;
    m_options.testEndpoints = true;
    m_options.now = [clock = m_clock] { return clock->now(); };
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
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.headers = result->headers;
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
    const auto answer =
        postForm("/auth/login?remember_me=true", {{"username", email}, {"password", password}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json.is_object() ? answer.json.value("access_token", "") : "";
}

std::int64_t ServerHarness::userCount() const
{
    sqlite3 *db = nullptr;
    const auto file = m_options.dataDirectory / "kivoru-server.sqlite";
    std::int64_t count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM users", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::string ServerHarness::logText() const
{
    std::ifstream in(m_options.dataDirectory / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ServerHarness::logLinks(const std::string &pathEnd) const
{
    std::vector<std::string> links;
    const std::string text = logText();
    const std::regex link("https?://[^ \n]*" + pathEnd + "\\?token=[A-Za-z0-9_-]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        links.push_back(it->str());
    }
    return links;
}

std::string apiPathOf(const std::string &link)
{
    const auto at = link.find("/api/");
    return at == std::string::npos ? std::string() : link.substr(at + 4);
}

} // namespace kivoru::server::testing
