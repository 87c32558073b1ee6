// The media of synchronised boards: the multipart upload, who may read a file back, and ids that
// another account holds.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace kivoru::server::testing {
namespace {

// The form the client sends: "media_id", "content_type", "owner_user_id" only when given, and
// the file.
httplib::MultipartFormDataItems uploadForm(const std::string &id, const std::string &contentType,
                                           const std::string &bytes, const std::string &owner = {})
{
    // A part is name, content, file name and content type. The two text fields leave the last two
    // empty, so they go out as plain form fields.
    httplib::MultipartFormDataItems parts{{"media_id", id, "", ""}, {"content_type", contentType, "", ""}};
    // An empty owner leaves the field out altogether, so an upload with an empty "owner_user_id"
    // cannot be built with this helper.
    if (!owner.empty()) {
        parts.push_back({"owner_user_id", owner, "", ""});
    }
    // The file stays last because a test below drops it with pop_back(). Its own part type is
    // fixed, so the type served later has to come from the "content_type" field.
    parts.push_back({"file", bytes, id, "application/octet-stream"});
    return parts;
}

// GoogleTest builds a new fixture for each test, so no media carry over. The ids serve as
// "owner_user_id", while `ada` and `bob` hold the login tokens.
class ServerSyncMedia : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string adaId;
    std::string bobId;
    std::string ada;
    std::string bob;

    void SetUp() override
    {
        adaId = harness.registerUser("ada@example.com", "secret1");
        bobId = harness.registerUser("bob@example.com", "secret1");
        ada = harness.login("ada@example.com", "secret1");
        bob = harness.login("bob@example.com", "secret1");
    }

    Answer upload(const httplib::MultipartFormDataItems &parts, const std::string &token)
    {
        return harness.postMultipart("/sync/media", parts, token);
    }

    // The id is encoded before it joins the path, since the tests also ask for ids such as ".."
    // and "../kivoru-server.sqlite".
    Answer download(const std::string &id, const std::string &token)
    {
        return harness.get("/sync/media/" + percentEncoded(id), token);
    }

    // The names in the media folder.
    std::set<std::string> storedFiles() const
    {
        std::set<std::string> names;
        // With an error code the iterator does not throw on a folder that cannot be opened, so a
        // media folder not yet made counts as empty.
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator(harness.dataFolder() / "sync-media", ignored)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(ServerSyncMedia, TheOwnerReadsBackWhatWasUploaded)
{
    // The length 17 takes in the literal's closing zero byte: eight bytes up to the second line
    // feed, eight of "-picture", and the zero. The round trip thus covers a byte at which a C
    // string would end.
    const std::string png("\x89PNG\r\n\x1A\n-picture", 17);
    const auto stored = upload(uploadForm("3f0c-aa_1", "image/png", png), ada);
    ASSERT_EQ(stored.status, 201) << stored.body;
    EXPECT_EQ(stored.json, Json({{"id", "3f0c-aa_1"}, {"content_type", "image/png"}, {"size", 17}}));

    const auto mine = download("3f0c-aa_1", ada);
    ASSERT_EQ(mine.status, 200) << mine.body;
    EXPECT_EQ(mine.body, png);
    EXPECT_EQ(mine.header("Content-Type"), "image/png");

    // A second upload by the owner under the same id replaces the file and answers 200 instead of
    // 201. The type is stored in lower case without its parameter: "Audio/WAV; codecs=1" comes
    // back as "audio/wav".
    const auto replaced = upload(uploadForm("3f0c-aa_1", "Audio/WAV; codecs=1", "RIFF-sound"), ada);
    EXPECT_EQ(replaced.status, 200) << replaced.body;
    EXPECT_EQ(replaced.json["id"], "3f0c-aa_1");
    const auto again = download("3f0c-aa_1", ada);
    EXPECT_EQ(again.body, "RIFF-sound");
    EXPECT_EQ(again.header("Content-Type"), "audio/wav");

    EXPECT_EQ(download("3f0c-aa_1", bob).status, 404) << "another account's media is as unknown";
    EXPECT_EQ(download("3f0c-aa_1", "").status, 401);
    EXPECT_EQ(download("unknown", ada).status, 404);
    // Ids that point out of the media folder get the same 404 as an unknown one, even with a valid
    // token.
    EXPECT_EQ(download("../kivoru-server.sqlite", ada).status, 404);
    EXPECT_EQ(download("..", ada).status, 404);
    // One name after two uploads shows that the replacement left no second file behind.
    EXPECT_EQ(storedFiles(), std::set<std::string>{"3f0c-aa_1"});
}

TEST_F(ServerSyncMedia, UploadsAreCheckedBeforeAnythingIsStored)
{
    // The server has already answered requests in SetUp, so the 413 row needs this limit to take
    // effect without a restart. The temporary stream closes at the end of the statement, which
    // puts the text on disk before the first upload.
    std::ofstream(harness.dataFolder() / "settings.json") << R"({"sync_media_max_bytes": 8})";
    httplib::MultipartFormDataItems noFile = uploadForm("m1", "image/png", "x");
    noFile.pop_back();
    struct Case {
        const char *what;
        httplib::MultipartFormDataItems form;
        std::string token;
        int status;
    };
    // The rows spoil a one-byte upload that would otherwise pass. "above the limit" sends nine
    // bytes against the limit of eight.
    const Case cases[] = {
        {"for another account", uploadForm("m1", "image/png", "x", "someone-else"), ada, 403},
        {"for Ada by Bob", uploadForm("m1", "image/png", "x", adaId), bob, 403},
        {"an id with a slash", uploadForm("a/b", "image/png", "x"), ada, 422},
        {"an id going up", uploadForm("..", "image/png", "x"), ada, 422},
        {"an id with a dot", uploadForm("m1.png", "image/png", "x"), ada, 422},
        {"an id of 65 characters", uploadForm(std::string(65, 'a'), "image/png", "x"), ada, 422},
        {"a page", uploadForm("m1", "text/html", "x"), ada, 422},
        {"bytes of no named type", uploadForm("m1", "application/octet-stream", "x"), ada, 422},
        {"no file", noFile, ada, 422},
        {"an empty file", uploadForm("m1", "image/png", ""), ada, 422},
        {"above the limit", uploadForm("m1", "image/png", "123456789"), ada, 413},
        {"no token", uploadForm("m1", "image/png", "x"), "", 401},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = upload(c.form, c.token);
        EXPECT_EQ(answer.status, c.status) << answer.body;
    }
    // Checked after all the rows, so a single refused upload that left a file behind fails here.
    EXPECT_TRUE(storedFiles().empty());
    EXPECT_EQ(download("m1", ada).status, 404);

    const struct {
        const char *type;
        const char *stored;
    } accepted[] = {{"image/jpeg", "image/jpeg"}, {"image/webp", "image/webp"},  {"image/gif", "image/gif"},
                    {"audio/mp4", "audio/mp4"},   {"audio/aac", "audio/aac"},    {"audio/mpeg", "audio/mpeg"},
                    {"audio/ogg", "audio/ogg"},   {"AUDIO/X-M4A", "audio/x-m4a"}};
    // All types reuse the id "typed", so the first upload creates and the later ones replace;
    // hence any status below 300 will do. The eight bytes meet the limit exactly, and the owner is
    // named but matches the token.
    for (const auto &type : accepted) {
        SCOPED_TRACE(type.type);
        const auto answer = upload(uploadForm("typed", type.type, "12345678", adaId), ada);
        EXPECT_LT(answer.status, 300) << answer.body;
        EXPECT_EQ(download("typed", ada).header("Content-Type"), type.stored);
    }
}

TEST_F(ServerSyncMedia, AnIdOfAnotherAccountGivesANewId)
{
    ASSERT_EQ(upload(uploadForm("shared", "image/png", "ada's"), ada).status, 201);
    const auto clash = upload(uploadForm("shared", "image/png", "bob's"), bob);
    ASSERT_EQ(clash.status, 201) << clash.body;
    // A missing "id" gives an empty string, which would pass the comparison with "shared"; the
    // second check catches that.
    const std::string bobsId = clash.json.value("id", "");
    EXPECT_NE(bobsId, "shared");
    EXPECT_FALSE(bobsId.empty());

    EXPECT_EQ(download("shared", ada).body, "ada's") << "the first owner's file is untouched";
    EXPECT_EQ(download("shared", bob).status, 404);
    EXPECT_EQ(download(bobsId, bob).body, "bob's");
    EXPECT_EQ(download(bobsId, ada).status, 404);

    // Bob's file is stored under the new id, so finding just "shared" afterwards shows that his
    // was removed and Ada's was kept.
    const auto deleted =
        harness.deleteJson("/users/me", Json{{"email", "bob@example.com"}, {"password", "secret1"}}, bob);
    ASSERT_EQ(deleted.status, 204) << deleted.body;
    EXPECT_EQ(storedFiles(), std::set<std::string>{"shared"}) << "a deleted account's media go with it";
}

} // namespace
} // namespace kivoru::server::testing
