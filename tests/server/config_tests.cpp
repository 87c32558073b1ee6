// The open configuration endpoints read settings.json; the version check compares versions.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kivoru::server::testing {
namespace {

// Each call leaves exactly the given text in the file, because a plain ofstream truncates what was
// there before. The tests rely on this to swap settings under a running server.
void writeSettings(const ServerHarness &harness, const std::string &text)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends, before the
    // caller can send its next request.
    std::ofstream(harness.dataFolder() / "settings.json") << text;
}

TEST(ServerConfig, DefaultsWithoutSettings)
{
    ServerHarness harness;
    // No settings file is written in this test, so the answers here are the built-in defaults.
    EXPECT_EQ(harness.get("/app-config").json,
              (Json{{"word_overrides", Json::array()}, {"word_replacements", Json::array()}}));
    EXPECT_EQ(harness.get("/packs").json, (Json{{"packs", {{{"id", "kivoru"}, {"enabled", true}}}}}));
    EXPECT_EQ(harness.get("/broadcast/current").json, (Json{{"enabled", false}, {"text", ""}}));
    // The plus sign is sent as %2B because a bare plus in a query decodes to a space. With no
    // minimum and no latest version set, even 0.0.1 is "ok".
    EXPECT_EQ(harness.get("/version/check?platform=macOS&version=0.0.1%2B1").json,
              (Json{{"status", "ok"}, {"update_url", ""}, {"min_supported", ""}, {"latest", ""}}));
}

TEST(ServerConfig, SettingsAreServedAndReadAfresh)
{
    ServerHarness harness;
    writeSettings(harness, R"({"app_config": {"word_overrides": [{"word": "x"}], "extra": 1},
                               "packs": [{"id": "kivoru", "enabled": false}, {"id": "more", "enabled": true}],
                               "broadcast": {"enabled": true, "text": "Maintenance at noon"}})");
    // The section is served as written: the extra key stays, and the default word_replacements is
    // not merged in.
    EXPECT_EQ(harness.get("/app-config").json, (Json{{"word_overrides", {{{"word", "x"}}}}, {"extra", 1}}));
    EXPECT_EQ(harness.get("/packs").json["packs"].size(), 2u);
    EXPECT_EQ(harness.get("/broadcast/current").json["text"], "Maintenance at noon");

    // The server is not restarted between the two writes, so the new answer can only come from
    // reading the file again.
    writeSettings(harness, R"({"broadcast": {"enabled": false, "text": ""}})");
    EXPECT_EQ(harness.get("/broadcast/current").json["enabled"], false);
}

TEST(ServerConfig, BrokenSettingsAnswer500ForWhatTheyBreak)
{
    ServerHarness harness;
    struct Case {
        const char *settings;
        const char *path;
        int status;
    };
    // Text that does not parse, or a top level that is not an object, breaks the endpoint asked
    // for. A section of the wrong type breaks its own endpoint only, so the same bad "packs" gives
    // 500 on /packs and 200 on /broadcast/current.
    const Case cases[] = {
        {"{not json", "/packs", 500},
        {"{not json", "/app-config", 500},
        {"[]", "/broadcast/current", 500},
        {R"({"packs": {"id": "kivoru"}})", "/packs", 500},
        {R"({"packs": {"id": "kivoru"}})", "/broadcast/current", 200},
        {R"({"app_config": [1]})", "/app-config", 500},
        {R"({"version": {"latest": "new"}})", "/version/check?platform=macOS&version=1.0.0", 500},
        {R"({"version": {"latest": 2}})", "/version/check?platform=macOS&version=1.0.0", 500},
        {R"({"version": {"latest": "new"}})", "/packs", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.path);
        // One server runs through every case, so a 500 from one file must not linger once the next
        // file is in place.
        writeSettings(harness, c.settings);
        const auto answer = harness.get(c.path);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 500) {
            EXPECT_TRUE(answer.detail().is_string()) << answer.body;
        }
    }
}

TEST(ServerConfig, VersionCheckStatuses)
{
    ServerHarness harness;
    writeSettings(harness, R"({"version": {"min_supported": "1.2.0", "latest": "1.10.0",
                                           "update_url": "https://example.com/kivoru"}})");
    // Below 1.2.0 an update is required, from there to below 1.10.0 one is available, and from
    // 1.10.0 on all is well. Absent parts count as zero, so 1.2 equals 1.2.0, and the build number
    // after the plus does not lift 1.1.9+300 over the minimum.
    const std::pair<const char *, const char *> cases[] = {
        {"1.1.9%2B300", "update_required"},
        {"1.1", "update_required"},
        {"1.2.0%2B1", "update_available"},
        {"1.2", "update_available"},
        {"1.9.12", "update_available"}, // numeric, not text order
        {"1.10.0%2B7", "ok"},
        {"1.10", "ok"},
        {"2.0.0", "ok"},
    };
    for (const auto &[version, status] : cases) {
        SCOPED_TRACE(version);
        const auto answer = harness.get(std::string("/version/check?platform=macOS&version=") + version);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json, (Json{{"status", status},
                                     {"update_url", "https://example.com/kivoru"},
                                     {"min_supported", "1.2.0"},
                                     {"latest", "1.10.0"}}));
    }
    // A missing or unreadable version in the request is the client's error and gives 422, whereas
    // an unreadable version in the settings gives 500.
    for (const char *bad : {"/version/check?platform=macOS", "/version/check?platform=macOS&version=abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(harness.get(bad).status, 422);
    }
}

} // namespace
} // namespace kivoru::server::testing
