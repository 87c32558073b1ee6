// The starter boards: installed into the built-in accounts at the first start, replaced by a
// later version without touching what administrators changed or wrote, and the shipped set
// itself read whole.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace kivoru::server::testing {
namespace {

// Builds one board file of a set. Its timestamp is the same in each version, so a board of a later
// set is replaced without carrying a newer date.
Json starterItem(const std::string &id, const std::string &name)
{
    Json item = Json::object();
    item["id"] = id;
    item["name"] = name;
    item["payload"] = Json{{"board", Json{{"id", id}, {"name", name}}}, {"tiles", Json::array()}};
    item["schema_version"] = 4;
    item["client_updated_at"] = "2026-01-01T00:00:00.000Z";
    item["deleted_at"] = nullptr;
    item["sort_order"] = 1;
    return item;
}

class ServerStarterSet : public ::testing::Test {
protected:
    // `folder` must be declared before the two paths made from it. It outlives the harnesses in a
    // test body, so several of them can open the same data one after the other, like restarts of
    // one server.
    TemporaryFolder folder;
    std::filesystem::path data = folder.path() / "data";
    std::filesystem::path set = folder.path() / "set";

    // Writes a set of that version: language -> board id -> name.
    void writeSet(int version, const std::map<std::string, std::map<std::string, std::string>> &boards)
    {
        // Clears the earlier set, so a board that the new version leaves out is really gone from
        // the disk.
        std::filesystem::remove_all(set);
        std::filesystem::create_directories(set);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a server reads it.
        std::ofstream(set / "set.json") << Json{{"version", version}}.dump();
        for (const auto &[language, named] : boards) {
            std::filesystem::create_directories(set / language);
            for (const auto &[id, name] : named) {
                std::ofstream(set / language / (id + ".json")) << starterItem(id, name).dump();
            }
        }
    }

    ServerHarness::Adjust withSet()
    {
        return [this](ServerOptions &options) { options.starterBoardsDirectory = set; };
    }

    // id -> name of the live boards of a language, and the deleted ids.
    static std::pair<std::map<std::string, std::string>, std::vector<std::string>> listed(ServerHarness &harness,
                                                                                          const std::string &language)
    {
        const auto answer = harness.get("/sync/builtin-boards?language=" + language);
        EXPECT_EQ(answer.status, 200) << answer.body;
        std::map<std::string, std::string> live;
        std::vector<std::string> deleted;
        for (const auto &entry : answer.json) {
            // Deleted boards stay in the answer with a date in deleted_at, so they are told apart
            // here.
            if (entry["deleted_at"].is_null()) {
                live[entry["id"]] = entry["name"];
            } else {
                deleted.push_back(entry["id"]);
            }
        }
        return {live, deleted};
    }
};

TEST_F(ServerStarterSet, AFreshServerServesTheSetOfEachLanguage)
{
    writeSet(1, {{"he", {{"he-core", "ליבה"}}}, {"en", {{"en-core", "Core"}, {"en-food", "Food"}}}});
    ServerHarness harness(withSet(), data);

    EXPECT_EQ(listed(harness, "he").first, (std::map<std::string, std::string>{{"he-core", "ליבה"}}));
    EXPECT_EQ(listed(harness, "en").first.size(), 2u);
    // The set has no "ar" folder; the language is still answered with 200 and an empty list.
    EXPECT_TRUE(listed(harness, "ar").first.empty());
    const auto board = harness.get("/sync/builtin-boards/en-food");
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.json["owner_user_id"], "builtin-en");
    // Three boards: one Hebrew and two English.
    EXPECT_NE(harness.logText().find("Starter boards version 1 installed: 3 written"), std::string::npos);
}

TEST_F(ServerStarterSet, AnUpgradeReplacesItsOwnBoardsAndKeepsTheAdministratorsWork)
{
    writeSet(1, {{"en", {{"en-a", "A"}, {"en-b", "B"}, {"en-edited", "Edited"}}}});
    {
        // The block ends the harness, whose destructor stops the server before the next one opens
        // the same data folder.
        ServerHarness first(withSet(), data);
    }
    {
        // An administrator changed one shipped board and wrote one of their own.
        ServerHarness between({}, data);
        // Changes the name and moves the timestamp by one microsecond, so neither still has its
        // installed value.
        between.execute("UPDATE boards SET name = 'Changed', client_updated_at_us = client_updated_at_us + 1 "
                        "WHERE id = 'en-edited'");
        between.execute("INSERT INTO boards (id, owner_id, name, sort_order, payload, client_updated_at_us, "
                        "stored_at_ms) VALUES ('en-own', 'builtin-en', 'Own', 5, '{}', 1, 1)");
    }
    // Version 2 renames en-a and en-edited, adds en-c and leaves out en-b. The expected result is
    // that en-a is replaced, en-c is added, en-b is marked deleted, and the edited board and
    // en-own, which is in neither set, stay as they were.
    writeSet(2, {{"en", {{"en-a", "A two"}, {"en-edited", "Edited two"}, {"en-c", "C"}}}});
    ServerHarness upgraded(withSet(), data);

    const auto [live, deleted] = listed(upgraded, "en");
    EXPECT_EQ(live, (std::map<std::string, std::string>{
                        {"en-a", "A two"}, {"en-c", "C"}, {"en-edited", "Changed"}, {"en-own", "Own"}}));
    EXPECT_EQ(deleted, std::vector<std::string>{"en-b"});
}

TEST_F(ServerStarterSet, TheSameVersionIsNotInstalledAgain)
{
    writeSet(1, {{"he", {{"he-core", "ליבה"}}}});
    std::string revision;
    {
        ServerHarness first(withSet(), data);
        // Read inside the block, because this server is gone before the second one starts.
        revision = first.get("/sync/builtin-boards?language=he").json[0]["client_updated_at"];
    }
    ServerHarness second(
        [this](ServerOptions &options) {
            options.starterBoardsDirectory = set;
            // A later start: a reinstall would show as a new revision.
            const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
            // Replaces the harness's clock, so moving that clock has no effect on this server.
            options.now = [later] { return later; };
        },
        data);
    // With the same version number the stored boards must be left alone, so the timestamp is still
    // that of the first start.
    EXPECT_EQ(second.get("/sync/builtin-boards?language=he").json[0]["client_updated_at"], revision);
}

TEST(ServerShippedStarterSet, EveryBoardOfTheShippedSetIsInstalled)
{
    ServerHarness harness([](ServerOptions &options) { options.starterBoardsDirectory = KIVORU_STARTER_BOARDS_DIR; });
    // Checked apart from the counts, and the log is shown on failure so that the line naming the
    // problem can be read.
    EXPECT_EQ(harness.logText().find("left out"), std::string::npos) << harness.logText();
    // The loop variable is a std::string, so that it can be appended to the request path below.
    for (const std::string language : {"he", "ar", "en"}) {
        std::size_t files = 0;
        for (const auto &entry :
             std::filesystem::directory_iterator(std::filesystem::path(KIVORU_STARTER_BOARDS_DIR) / language)) {
            // Other files in the folder are not boards and are not counted.
            files += entry.path().extension() == ".json" ? 1 : 0;
        }
        const auto answer = harness.get("/sync/builtin-boards?language=" + language);
        // Without this check, an empty folder and an empty answer would agree at 0 and pass.
        EXPECT_GT(files, 0u) << language;
        EXPECT_EQ(answer.json.size(), files) << language;
    }
}

} // namespace
} // namespace kivoru::server::testing
