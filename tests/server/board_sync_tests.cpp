// The synchronised boards of an account: the push and its answers, the manifest, one board read
// back, and the store upgraded under existing data.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace kivoru::server::testing {
namespace {

// Pushes boards as the client does and reads them back through the manifest and the single-board
// path, checking the status given to each item. Valid items come from pushItem, and tests then
// damage or enlarge them, so that a bad case differs from a good one in a single point. The
// fixture signs in two accounts to show that one cannot change or see the other's boards. Which
// version is kept depends on the client's times, so the tests rely on these three being in
// ascending order, an hour apart.
const std::string t1 = "2026-05-01T08:00:00.000Z";
const std::string t2 = "2026-05-01T09:00:00.000Z";
const std::string t3 = "2026-05-01T10:00:00.000Z";

// A push item as the client builds it, in its key order.
Json pushItem(const std::string &id, const std::string &updatedAt, const Json &deletedAt = nullptr,
              const std::string &name = "Board")
{
    Json item = Json::object();
    item["id"] = id;
    item["name"] = name;
    // The id inside the payload repeats the item's own id; an item where the two differ is refused
    // as invalid.
    item["payload"] = Json{{"board", Json{{"id", id}, {"name", name}}},
                           {"tiles", Json::array({Json{{"id", "t1"}, {"wordHebrew", "שלום"}}})}};
    item["schema_version"] = 4;
    item["client_updated_at"] = updatedAt;
    // Without an argument this is a JSON null, which marks a live board. The member has to be
    // there all the same: an item without it is invalid.
    item["deleted_at"] = deletedAt;
    item["sort_order"] = 3;
    return item;
}

void setSyncSettings(const ServerHarness &harness, const Json &settings)
{
    // Opening the stream empties the file, so each call replaces the earlier settings as a whole.
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next request.
    std::ofstream(harness.dataFolder() / "settings.json") << settings.dump();
}

class ServerBoardSync : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string ada;
    std::string bob;

    void SetUp() override
    {
        harness.registerUser("ada@example.com", "secret1");
        harness.registerUser("bob@example.com", "secret1");
        ada = harness.login("ada@example.com", "secret1");
        bob = harness.login("bob@example.com", "secret1");
    }

    Answer push(const Json &items, const std::string &token) { return harness.postJson("/sync/boards", items, token); }

    // The status of a push of one item.
    std::string pushOne(const Json &item, const std::string &token)
    {
        const auto answer = push(Json::array({item}), token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        // An ASSERT cannot be used in a function that returns a value. The failure is recorded by
        // hand, and the empty text returned then matches none of the expected statuses.
        if (!answer.json.is_array() || answer.json.size() != 1) {
            ADD_FAILURE() << answer.body;
            return {};
        }
        return answer.json[0].value("status", "");
    }

    Answer board(const std::string &id, const std::string &token)
    {
        // Encoding keeps an id with a slash or question mark in one path segment.
        return harness.get("/sync/boards/" + percentEncoded(id), token);
    }
};

TEST_F(ServerBoardSync, PushAnswersEachStatusAndKeepsTheLaterVersion)
{
    // The damaged objects carry t3 or another time after t2. If one of them were accepted by
    // mistake, it would replace the stored version, and the checks after the loop would notice.
    Json notAnItem = Json::array({1, 2});
    Json oldSchema = pushItem("b1", t3);
    oldSchema["schema_version"] = 3;
    Json localTime = pushItem("b1", "2026-05-01T11:00:00");
    Json localDeletion = pushItem("b1", t3, "2026-05-01T11:00:00");
    Json otherBoard = pushItem("b1", t3);
    otherBoard["payload"]["board"]["id"] = "b2";
    Json noTiles = pushItem("b1", t3);
    noTiles["payload"].erase("tiles");
    Json textOrder = pushItem("b1", t3);
    textOrder["sort_order"] = "3";
    Json noDeletion = pushItem("b1", t3);
    noDeletion.erase("deleted_at");
    struct Step {
        const char *what;
        Json item;
        bool byBob;
        std::string status;
    };
    // The order matters, since each step meets the board as the earlier ones left it. An equal
    // time counts as an update, so repeating a push does no harm: 11:00 at +02:00 is 09:00 UTC,
    // the same instant as t2. Another account's push is a conflict even with a later time, because
    // ownership goes before time.
    const Step steps[] = {
        {"a new id", pushItem("b1", t1, nullptr, "first"), false, "created"},
        {"a later time", pushItem("b1", t2, nullptr, "second"), false, "updated"},
        {"an earlier time", pushItem("b1", t1, nullptr, "stale"), false, "server_newer"},
        {"the same time again", pushItem("b1", t2, nullptr, "second"), false, "updated"},
        {"the same instant with an offset", pushItem("b1", "2026-05-01T11:00:00+02:00", nullptr, "second"), false,
         "updated"},
        {"another account's id", pushItem("b1", t3, nullptr, "taken"), true, "conflict"},
        {"not an object", notAnItem, false, "invalid"},
        {"schema 3", oldSchema, false, "invalid"},
        {"a time without offset", localTime, false, "invalid"},
        {"a deletion time without offset", localDeletion, false, "invalid"},
        {"a board of another id", otherBoard, false, "invalid"},
        {"no tiles", noTiles, false, "invalid"},
        {"a sort order as text", textOrder, false, "invalid"},
        {"no deletion member", noDeletion, false, "invalid"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(pushOne(step.item, step.byBob ? bob : ada), step.status);
    }
    const auto stored = board("b1", ada);
    ASSERT_EQ(stored.status, 200) << stored.body;
    // Neither the stale push, nor the one by the other account, nor the invalid ones may have
    // changed the board.
    EXPECT_EQ(stored.json["name"], "second");
    EXPECT_EQ(stored.json["payload"], pushItem("b1", t2, nullptr, "second")["payload"]);
    EXPECT_EQ(stored.json["client_updated_at"], "2026-05-01T09:00:00.000000Z");
    EXPECT_EQ(stored.json["deleted_at"], nullptr);
    EXPECT_EQ(stored.json["author_user_id"], nullptr) << "an own board has no author";
    EXPECT_EQ(board("b1", bob).status, 404) << "the other account does not see it";

    // The deletion time has one fraction digit and a numeric offset; the manifest must show it as
    // .500000Z.
    EXPECT_EQ(pushOne(pushItem("b1", t3, "2026-05-01T10:00:00.5+00:00"), ada), "deleted");
    const auto manifest = harness.get("/sync/boards", ada);
    ASSERT_EQ(manifest.status, 200) << manifest.body;
    // A deleted board stays in the manifest with its deletion time, so that other devices can
    // learn of it. The whole entry is compared, which also shows that the list carries no payload.
    EXPECT_EQ(manifest.json, Json::parse(R"([{"id": "b1", "author_user_id": null, "name": "Board", "sort_order": 3,
        "client_updated_at": "2026-05-01T10:00:00.000000Z", "deleted_at": "2026-05-01T10:00:00.500000Z"}])"));
    EXPECT_EQ(harness.get("/sync/boards", bob).json, Json::array());
    // This push has the same time as the tombstone, so it is again the rule for equal times that
    // lets it through.
    EXPECT_EQ(pushOne(pushItem("b1", t3, nullptr, "back"), ada), "updated") << "a tombstone comes back to life";
}

// The item the client sends to take a board that turned local-only off the server.
Json purgeItem(const std::string &id, const std::string &at)
{
    Json item = Json::object();
    item["id"] = id;
    item["name"] = "";
    // Only the id is left of the board, because the payload still has to name the same board as
    // the item.
    item["payload"] = Json{{"board", Json{{"id", id}}}, {"tiles", Json::array()}};
    item["schema_version"] = 4;
    item["client_updated_at"] = at;
    item["deleted_at"] = at;
    item["sort_order"] = 0;
    item["purge"] = true;
    return item;
}

TEST_F(ServerBoardSync, PurgeLeavesATombstoneWithoutTheBoardsContent)
{
    ASSERT_EQ(pushOne(pushItem("mine", t1, nullptr, "Private"), ada), "created");
    ASSERT_EQ(pushOne(pushItem("bobs", t1), bob), "created");
    // One request holds an own board, an id the server has never seen and a board of the other
    // account. The unknown id is also answered as deleted, so the client need not know whether the
    // board was ever pushed. The conflict does not stop the other items.
    const auto purged =
        push(Json::array({purgeItem("mine", t2), purgeItem("never-pushed", t2), purgeItem("bobs", t2)}), ada);
    ASSERT_EQ(purged.status, 200) << purged.body;
    EXPECT_EQ(purged.json, Json::parse(R"([{"id": "mine", "status": "deleted"},
        {"id": "never-pushed", "status": "deleted"}, {"id": "bobs", "status": "conflict"}])"));
    const auto mine = board("mine", ada);
    // The stored payload is now the bare one from the purge, so the tiles and the name pushed
    // before are gone.
    EXPECT_EQ(mine.json["payload"], purgeItem("mine", t2)["payload"]);
    EXPECT_EQ(mine.json["name"], "");
    EXPECT_EQ(mine.json["deleted_at"], "2026-05-01T09:00:00.000000Z");
    EXPECT_EQ(board("bobs", bob).json["deleted_at"], nullptr) << "another account's board stays";
}

TEST_F(ServerBoardSync, ResultsFollowTheItemsOfOneRequest)
{
    // The id "x" comes twice, and the items must be handled in order: the first creates the board
    // at t1, the second updates it at t2. Both invalid items keep their place in the answer. The
    // plain text has no id to repeat and gets null, while the incomplete object is answered with
    // its "z".
    const Json items =
        Json::array({pushItem("x", t1), "text", Json{{"id", "z"}}, pushItem("y", t1), pushItem("x", t2)});
    const auto answer = push(items, ada);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json, Json::parse(R"([{"id": "x", "status": "created"}, {"id": null, "status": "invalid"},
        {"id": "z", "status": "invalid"}, {"id": "y", "status": "created"}, {"id": "x", "status": "updated"}])"));
}

TEST_F(ServerBoardSync, CraftedIdsAreStoredAndReadBackAsThemselves)
{
    // These ids would change meaning if they were used as a file path or put into a URL unencoded.
    // The literal "%2F", for instance, must come back as three characters and not as a slash.
    const std::string ids[] = {"../a", "a/b", "?#", "%2F", "a b+c", "..", "שלום/..", "a\\b"};
    for (const auto &id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pushOne(pushItem(id, t1, nullptr, "n-" + id), ada), "created");
        const auto stored = board(id, ada);
        ASSERT_EQ(stored.status, 200) << stored.body;
        EXPECT_EQ(stored.json["id"], id);
        EXPECT_EQ(stored.json["name"], "n-" + id);
        EXPECT_EQ(stored.json["payload"]["board"]["id"], id);
    }
    std::vector<std::string> listed;
    for (const auto &entry : harness.get("/sync/boards", ada).json) {
        listed.push_back(entry["id"]);
    }
    // Both lists are sorted because the test makes no demand on the order of the manifest.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected(std::begin(ids), std::end(ids));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(harness.get("/sync/boards/a/b", ada).status, 404) << "an unencoded slash is two segments";
    // Although "../a" and "a/b" are stored, "a" finds nothing: ids are compared as whole texts and
    // not resolved like paths.
    EXPECT_EQ(board("a", ada).status, 404);
}

TEST_F(ServerBoardSync, TimesAreAnsweredInUtcWithSixFractionDigits)
{
    struct Case {
        std::string pushed;
        std::string answered; // empty: refused as invalid
    };
    // The offset is subtracted: 10:30 at +02:00 becomes 08:30, and midnight at +0530 falls on the
    // day before. Digits after the sixth are cut off, not rounded, so .1234567 gives .123456.
    // Refused are a missing offset, 29 February in a common year, hour 24, missing seconds, a
    // point without digits and an offset of 25 hours.
    const Case cases[] = {
        {"2026-05-01T10:30:00+02:00", "2026-05-01T08:30:00.000000Z"},
        {"2026-05-01T08:30:00.25Z", "2026-05-01T08:30:00.250000Z"},
        {"2026-05-01T08:30:00.1234567Z", "2026-05-01T08:30:00.123456Z"},
        {"1999-12-31T23:59:59.999999-01:00", "2000-01-01T00:59:59.999999Z"},
        {"2024-02-29T00:00:00+0530", "2024-02-28T18:30:00.000000Z"},
        {"2026-05-01T08:30:00", ""},
        {"2026-02-29T00:00:00Z", ""},
        {"2026-05-01T24:00:00Z", ""},
        {"2026-05-01T08:30Z", ""},
        {"2026-05-01T08:30:00.Z", ""},
        {"2026-05-01T08:30:00+25:00", ""},
        {"yesterday", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pushed);
        // A fresh id for each row keeps the times from being compared with one another, so an
        // accepted time is always answered with "created".
        const std::string id = "t" + std::to_string(n++);
        const std::string status = pushOne(pushItem(id, c.pushed), ada);
        if (c.answered.empty()) {
            EXPECT_EQ(status, "invalid");
            EXPECT_EQ(board(id, ada).status, 404);
        } else {
            EXPECT_EQ(status, "created");
            EXPECT_EQ(board(id, ada).json["client_updated_at"], c.answered);
        }
    }
}

TEST_F(ServerBoardSync, OversizedBoardsAndRequestsAreRefused)
{
    const auto itemOfBytes = [](const std::string &id, std::size_t bytes) {
        Json item = pushItem(id, t1);
        const std::size_t base = item["payload"].dump().size();
        // Fills the payload up to the wanted size. The new member costs 17 bytes besides its text,
        // and each x adds one, as it needs no escaping. With a base of 100 and 2000 wanted, 1883
        // are written. The wanted size must be at least base + 17, or the unsigned subtraction
        // wraps around.
        item["payload"]["board"]["description"] =
            std::string(bytes - base - std::string(",\"description\":\"\"").size(), 'x');
        EXPECT_EQ(item["payload"].dump().size(), bytes);
        return item;
    };
    // The default limit of 512 KiB.
    EXPECT_EQ(pushOne(itemOfBytes("default-fits", 512 * 1024), ada), "created");
    // The limit itself is allowed: 524288 bytes fit, and one more is too large.
    EXPECT_EQ(pushOne(itemOfBytes("default-over", 512 * 1024 + 1), ada), "too_large");

    // The running server must take up the new limit, as it is not restarted in between.
    setSyncSettings(harness, Json{{"sync_board_max_bytes", 2000}});
    const auto mixed = push(Json::array({itemOfBytes("fits", 2000), itemOfBytes("over", 2001)}), ada);
    ASSERT_EQ(mixed.status, 200) << mixed.body;
    EXPECT_EQ(mixed.json[0]["status"], "created");
    EXPECT_EQ(mixed.json[1]["status"], "too_large");
    EXPECT_EQ(board("over", ada).status, 404);
    // This board is far above the new limit but can still be read, so the limit applies to pushes
    // and not to what is already stored.
    EXPECT_EQ(board("default-fits", ada).status, 200);

    Json most = Json::array();
    for (int i = 0; i < 500; ++i) {
        most.push_back(pushItem("p" + std::to_string(i), t1));
    }
    const auto whole = push(most, ada);
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.json.size(), 500u);
    EXPECT_EQ(whole.json[499], Json({{"id", "p499"}, {"status", "created"}}));
    // 500 items are the most that one request may hold. With 501 the whole request is refused, and
    // the only new board in it, "p500", is not stored.
    most.push_back(pushItem("p500", t1));
    const auto tooMany = push(most, ada);
    EXPECT_EQ(tooMany.status, 422) << tooMany.body;
    EXPECT_EQ(board("p500", ada).status, 404);

    // A limit that is not a number makes the push fail instead of falling back to the default.
    setSyncSettings(harness, Json{{"sync_board_max_bytes", "big"}});
    EXPECT_EQ(push(Json::array({pushItem("q", t1)}), ada).status, 500);
}

TEST_F(ServerBoardSync, RequestsNeedATokenAndAList)
{
    EXPECT_EQ(harness.get("/sync/boards").status, 401);
    EXPECT_EQ(harness.get("/sync/boards/b1").status, 401);
    EXPECT_EQ(push(Json::array({pushItem("b1", t1)}), "").status, 401);
    // A body that is not a list fails as a whole with 400, whereas a bad element inside a list
    // gets its own "invalid" and the request still answers 200.
    EXPECT_EQ(push(pushItem("b1", t1), ada).status, 400) << "an object, not a list";
    EXPECT_EQ(harness.postJson("/sync/boards", std::string("[{"), ada).status, 400);
    EXPECT_EQ(board("b1", ada).status, 404);
}

TEST(ServerBoardSyncStore, StoreOfTheSecondSchemaGainsBoardsAndKeepsItsAccounts)
{
    // The folder is declared first, so it outlives both servers that work on the data inside it.
    TemporaryFolder folder;
    const auto data = folder.path() / "data";
    {
        // The inner block ends the first server before the store is changed from outside.
        ServerHarness first({}, data);
        first.registerUser("old@example.com", "secret1");
    }
    // Takes the store back to version 2 by removing the two tables and resetting user_version, the
    // number SQLite keeps in the database file for the application's use. The account's rows stay.
    ASSERT_EQ(runOnStore(data, "DROP TABLE boards; DROP TABLE media; PRAGMA user_version = 2;"), "");

    // Starting on the same folder has to bring the tables back. The sign-in shows that the old
    // account survived, and the push that the new table works.
    ServerHarness second({}, data);
    const std::string token = second.login("old@example.com", "secret1");
    const auto pushed = second.postJson("/sync/boards", Json::array({pushItem("b1", t1)}), token);
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    EXPECT_EQ(pushed.json[0]["status"], "created");
    EXPECT_EQ(second.get("/sync/boards/b1", token).status, 200);
}

} // namespace
} // namespace kivoru::server::testing
