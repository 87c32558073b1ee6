// The built-in boards: one internal account per interface language owns them, nobody signs in
// as it, and every device reads them (and their media) without an account.

#include "server_harness.h"

#include <gtest/gtest.h>

namespace kivoru::server::testing {
namespace {

// Checks that boards and media owned by the internal accounts can be read without a token, while
// those of ordinary users stay closed. The tests cannot sign in as an internal account, so they
// push or upload as Ada and then change the owner directly in the store. The last test stands
// apart and checks how answers are compressed, with a client of its own. The item built here is a
// small valid one: no tiles, a fixed time, and the same id inside the payload as outside.
Json pushItem(const std::string &id)
{
    Json item = Json::object();
    item["id"] = id;
    item["name"] = "Board";
    item["payload"] = Json{{"board", Json{{"id", id}, {"name", "Board"}}}, {"tiles", Json::array()}};
    item["schema_version"] = 4;
    item["client_updated_at"] = "2026-05-01T08:00:00.000Z";
    item["deleted_at"] = nullptr;
    item["sort_order"] = 1;
    return item;
}

class ServerBuiltinBoards : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string ada;

    void SetUp() override
    {
        harness.registerUser("ada@example.com", "secret1");
        ada = harness.login("ada@example.com", "secret1");
    }

    // A board of Ada's handed to a built-in account, as the administrators' workspace will.
    void builtinBoard(const std::string &id, const std::string &owner)
    {
        // The push has to come first, because the UPDATE only changes a row that exists. An ASSERT
        // that fails here leaves this helper but not the calling test.
        ASSERT_EQ(harness.postJson("/sync/boards", Json::array({pushItem(id)}), ada).status, 200);
        harness.execute("UPDATE boards SET owner_id = '" + owner + "' WHERE id = '" + id + "'");
    }

    void media(const std::string &id, const std::string &owner)
    {
        // The fields of a part are name, content, file name and content type. The image type
        // travels in a part of its own, while the file part is sent as plain bytes.
        const httplib::MultipartFormDataItems parts{{"media_id", id, "", ""},
                                                    {"content_type", "image/png", "", ""},
                                                    {"file", "png-bytes", id, "application/octet-stream"}};
        ASSERT_EQ(harness.postMultipart("/sync/media", parts, ada).status, 201);
        // "ada" is only a marker for leaving the upload with the account that made it; other
        // values are written as the owner's id.
        if (owner != "ada") {
            harness.execute("UPDATE media SET owner_id = '" + owner + "' WHERE id = '" + id + "'");
        }
    }
};

TEST_F(ServerBuiltinBoards, TheInternalAccountsCannotSignIn)
{
    for (const std::string language : {"he", "ar", "en"}) {
        // The empty password is tried as well, so that an account without a usable password is not
        // opened by sending none.
        for (const std::string password : {"", "secret1"}) {
            const auto answer = harness.postForm(
                "/auth/login", {{"username", "builtin-" + language + "@builtin.invalid"}, {"password", password}});
            EXPECT_NE(answer.status, 200) << language;
        }
    }
    // Only Ada is counted, so the internal accounts do not show up in the number of users.
    EXPECT_EQ(harness.userCount(), 1);
}

TEST_F(ServerBuiltinBoards, EachLanguageListsItsOwnBoardsWithoutAnAccount)
{
    builtinBoard("he-1", "builtin-he");
    builtinBoard("en-1", "builtin-en");
    // Ada's own board must not appear in the list. The size of 1 checked below rules it out,
    // together with the English board.
    ASSERT_EQ(harness.postJson("/sync/boards", Json::array({pushItem("ada-1")}), ada).status, 200);

    const auto hebrew = harness.get("/sync/builtin-boards?language=he");
    ASSERT_EQ(hebrew.status, 200) << hebrew.body;
    ASSERT_EQ(hebrew.json.size(), 1u);
    EXPECT_EQ(hebrew.json[0]["id"], "he-1");
    EXPECT_EQ(hebrew.json[0]["owner_user_id"], "builtin-he");
    EXPECT_EQ(hebrew.json[0]["client_updated_at"], "2026-05-01T08:00:00.000000Z");
    // A known language without boards gives an empty list, unlike an unknown one, which is refused
    // below.
    EXPECT_EQ(harness.get("/sync/builtin-boards?language=ar").json, Json::array());

    // The language must be given exactly: capitals are not accepted, and leaving it out does not
    // select a default.
    for (const std::string query : {"?language=fr", "?language=HE", ""}) {
        EXPECT_EQ(harness.get("/sync/builtin-boards" + query).status, 422) << query;
    }
}

TEST_F(ServerBuiltinBoards, OneBoardIsReadOnlyFromTheBuiltInSet)
{
    builtinBoard("he-1", "builtin-he");
    ASSERT_EQ(harness.postJson("/sync/boards", Json::array({pushItem("ada-1")}), ada).status, 200);

    const auto board = harness.get("/sync/builtin-boards/he-1");
    ASSERT_EQ(board.status, 200) << board.body;
    EXPECT_EQ(board.json["owner_user_id"], "builtin-he");
    // The board names no author, although Ada pushed it before it changed hands.
    EXPECT_TRUE(board.json["author_user_id"].is_null());
    EXPECT_EQ(board.json["payload"]["board"]["id"], "he-1");
    // Ada's board exists but gets the same answer as an id that does not, so this path does not
    // reveal ordinary boards.
    EXPECT_EQ(harness.get("/sync/builtin-boards/ada-1").status, 404);
    EXPECT_EQ(harness.get("/sync/builtin-boards/nothing").status, 404);
}

TEST_F(ServerBuiltinBoards, BuiltInMediaAreOpenAndOtherMediaStayClosed)
{
    media("pic-builtin", "builtin-he");
    media("pic-ada", "ada");
    harness.registerUser("bob@example.com", "secret1");
    const std::string bob = harness.login("bob@example.com", "secret1");

    const auto open = harness.get("/sync/media/pic-builtin");
    ASSERT_EQ(open.status, 200) << open.body;
    EXPECT_EQ(open.body, "png-bytes");
    // The same picture gives three answers: 401 without a token, 404 to another account, which
    // does not learn that it exists, and 200 to its owner.
    EXPECT_EQ(harness.get("/sync/media/pic-ada").status, 401);
    EXPECT_EQ(harness.get("/sync/media/pic-ada", bob).status, 404);
    EXPECT_EQ(harness.get("/sync/media/pic-ada", ada).status, 200);
}

} // namespace
} // namespace kivoru::server::testing

namespace kivoru::server::testing {
namespace {

// Answers are compressed with gzip when the client takes it, never with Brotli, whose default
// setting costs tens of milliseconds an answer.
TEST(ServerAnswerEncoding, AnswersComeGzippedOrPlainNeverBrotli)
{
    ServerHarness harness;
    httplib::Client client("127.0.0.1", harness.server().port());
    // Only the header matters here, so the client is told to leave the body packed as it arrives.
    client.set_decompress(false);
    // The second value is the expected encoding, and an empty one stands for an answer sent plain.
    // A client that takes only Brotli still gets its answer, uncompressed. In the last row gzip is
    // used even though the client ranks Brotli higher.
    const std::pair<const char *, const char *> cases[] = {
        {"gzip, deflate, br", "gzip"},
        {"br", ""},
        {"br;q=1.0, gzip;q=0.5", "gzip"},
    };
    for (const auto &[accepted, expected] : cases) {
        const auto answer = client.Get("/api/sync/builtin-boards?language=he", {{"Accept-Encoding", accepted}});
        // Without an answer the result is empty, and reading its status would not be allowed, so
        // the test stops here.
        ASSERT_TRUE(answer) << accepted;
        EXPECT_EQ(answer->status, 200) << accepted;
        // get_header_value returns an empty text for a header that is not there, which is what the
        // plain case compares with.
        EXPECT_EQ(answer->get_header_value("Content-Encoding"), expected) << accepted;
    }
}

} // namespace
} // namespace kivoru::server::testing
