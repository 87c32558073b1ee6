// The web picture search: the picture library of the data folder, the relay to a web picture
// service, the limits and blocked terms of settings.json, saved pictures and thumbnails, ids
// that try to leave their folder, and what the log must not hold.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kivoru::server::testing {
namespace {

// One picture as a test describes it. writeLibrary() turns it into an index entry and its files,
// and adds the size, author and attribution that all of them share.
struct TestPicture {
    std::string id;
    std::string type; // "photo" or "illustration"
    Json words;       // {"he": [...], "ar": [...], "en": [...]}
    // When false the index entry names no thumbnail, and the server then gives out the picture
    // itself as its thumbnail, as the case of the dog shows.
    bool ownThumbnail = false;
};

// Picture bytes that the server takes for JPEG and that tell the pictures apart.
std::string pictureBytes(const std::string &name)
{
    // FF D8 opens a JPEG and FF D9 closes it. The word "picture" is part of the result for any
    // name, and IdsThatAreNotPlainReachNoFile looks for that word to tell whether a body holds a
    // file.
    return std::string("\xFF\xD8\xFF\xE0", 4) + "picture " + name + std::string(300, '\0') + "\xFF\xD9";
}

void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    // Needed because a file stream does not create folders; folders that exist already are no
    // error. An existing file is replaced, which the rate limit test uses to change the settings.
    // The temporary stream closes within its statement, so the file is complete on return.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Writes pictures/index.json and the picture files into a data folder that no server runs on yet.
void writeLibrary(const std::filesystem::path &dataFolder, const std::vector<TestPicture> &pictures)
{
    const auto folder = dataFolder / "pictures";
    Json list = Json::array();
    for (const auto &picture : pictures) {
        // The file names in the index are relative to the pictures folder, not to the data folder.
        Json entry{{"id", picture.id},
                   {"file", "files/" + picture.id + ".jpg"},
                   {"type", picture.type},
                   {"words", picture.words},
                   {"attribution", "Our own pictures"},
                   {"author", "Dana"},
                   {"width", 640},
                   {"height", 480}};
        writeFile(folder / "files" / (picture.id + ".jpg"), pictureBytes(picture.id));
        if (picture.ownThumbnail) {
            entry["thumbnail"] = "thumbs/" + picture.id + ".jpg";
            writeFile(folder / "thumbs" / (picture.id + ".jpg"), pictureBytes("thumbnail " + picture.id));
        }
        list.push_back(entry);
    }
    // The index keeps the order of the vector, and the tests on paging and on ranking rest on that
    // order.
    writeFile(folder / "index.json", Json{{"pictures", list}}.dump());
}

void writeSettingsFile(const std::filesystem::path &dataFolder, const Json &settings)
{
    writeFile(dataFolder / "settings.json", settings.dump());
}

// 25 cats (5 illustrations, 20 photos, each with its own thumbnail) and a dog.
std::vector<TestPicture> catsAndADog()
{
    std::vector<TestPicture> pictures;
    for (int i = 1; i <= 25; ++i) {
        // Two digits for each number, so 7 gives "cat-07" and 21 gives "cat-21".
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        // The closing "true" asks for a thumbnail of its own, with bytes that differ from those of
        // the picture.
        pictures.push_back({"cat-" + number, i <= 5 ? "illustration" : "photo",
                            Json{{"he", {"חתול"}}, {"ar", {"قطة"}}, {"en", {"Cat", "pet animal"}}}, true});
    }
    // The dog shares "pet animal" with the cats, which makes 26 matches for those words. It has no
    // Arabic words and no thumbnail of its own; tests below use both gaps.
    pictures.push_back({"dog", "photo", Json{{"he", {"כלב"}}, {"en", {"dog", "pet animal"}}}});
    return pictures;
}

// The defaults make a valid request for the first page, so a test spells out just what it varies.
Json searchBody(const std::string &query, const std::string &language = "en", int page = 1,
                const std::string &type = "all")
{
    return Json{{"q", query}, {"image_type", type}, {"page", page}, {"source_language", language}};
}

// Gives the ids in the order of the answer. An error body without "hits" gives an empty list too,
// so an empty result alone does not tell a failed search from one that found nothing; check the
// status where that matters.
std::vector<std::string> idsOf(const Answer &answer)
{
    std::vector<std::string> ids;
    if (answer.json.is_object() && answer.json.contains("hits")) {
        for (const auto &hit : answer.json["hits"]) {
            ids.push_back(hit.value("id", ""));
        }
    }
    return ids;
}

// A server whose data folder is prepared before it starts, and a signed-in account.
class PictureSearchTest : public ::testing::Test {
protected:
    // The order of these members counts: the data path is computed from the folder, and as members
    // are destroyed in reverse, the server ends before its folder is removed.
    TemporaryFolder folder;
    std::filesystem::path data = folder.path() / "data";
    std::unique_ptr<ServerHarness> harness;
    std::string token;

    // Call this after the library and settings are written and before search(), which needs the
    // harness and the token. It registers the same account each time, so a test that starts again
    // first switches to another data folder or empties this one.
    void start(const ServerHarness::Adjust &adjust = {})
    {
        // The assignment below would build the new server before it destroyed the old one, and
        // both would then be open on the same folder.
        harness.reset();
        harness = std::make_unique<ServerHarness>(adjust, data);
        harness->registerUser("pia@example.com", "secret1");
        token = harness->login("pia@example.com", "secret1");
    }

    Answer search(const Json &body) { return harness->postJson("/images/search", body, token); }
};

TEST_F(PictureSearchTest, LibraryPagesOfTwentyInTheOrderOfTheIndex)
{
    writeLibrary(data, catsAndADog());
    start();
    const auto first = search(searchBody("cat"));
    ASSERT_EQ(first.status, 200) << first.body;
    // Must hold before the next lines, since front() of an empty vector is undefined.
    ASSERT_EQ(idsOf(first).size(), 20u);
    EXPECT_EQ(idsOf(first).front(), "cat-01");
    EXPECT_EQ(first.json["hits"][0],
              (Json{{"id", "cat-01"}, {"provider", "library"}, {"width", 640}, {"height", 480}, {"author", "Dana"}}));
    EXPECT_EQ(first.json["page"], 1);
    EXPECT_EQ(first.json["total"], 25);
    EXPECT_EQ(first.json["resolved_query"], "cat");
    EXPECT_EQ(first.json["attribution"], "Our own pictures");

    const auto second = search(searchBody("cat", "en", 2));
    ASSERT_EQ(second.status, 200) << second.body;
    // 25 cats at 20 a page leave numbers 21 to 25 for the second page.
    EXPECT_EQ(idsOf(second), (std::vector<std::string>{"cat-21", "cat-22", "cat-23", "cat-24", "cat-25"}));
    EXPECT_EQ(second.json["page"], 2);
    // A page past the end is an ordinary answer without hits, not an error.
    EXPECT_TRUE(idsOf(search(searchBody("cat", "en", 3))).empty());
}

TEST_F(PictureSearchTest, WordsMatchOnlyInTheRequestLanguageCaseAndMarksFolded)
{
    writeLibrary(data, catsAndADog());
    start();
    struct Case {
        const char *query;
        const char *language;
        const char *type;
        std::size_t total;
    };
    // The totals follow from catsAndADog(). "Animal, PET!" loses its punctuation and capitals, and
    // its two words are found in "pet animal" of 25 cats and one dog, which makes 26. "pet dog"
    // takes one word from each of two entries of the same picture. "pet horse" finds nothing
    // because one word is missing everywhere.
    const Case cases[] = {
        {"חתול", "he", "all", 25},        {"חתול", "en", "all", 0},
        {"חתול", "ar", "all", 0},         {"חָתוּל", "he", "all", 25}, // with vowel points
        {"قطة", "ar", "all", 25},         {"قِطَّة", "ar", "all", 25},  // with vowel signs
        {"قطة", "he", "all", 0},          {"CAT", "en", "all", 25},
        {"  cat  ", "en", "all", 25},     {"cat", "en", "photo", 20},
        {"cat", "en", "illustration", 5}, {"Animal, PET!", "en", "all", 26}, // every word, in any order
        {"pet dog", "en", "all", 1},      {"pet horse", "en", "all", 0},
        {"ca", "en", "all", 0}, // whole words only
        {"כלב", "he", "photo", 1},        {"כלב", "ar", "all", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + c.language + " " + c.type);
        const auto answer = search(searchBody(c.query, c.language, 1, c.type));
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json["total"], c.total);
        // The answer holds the first page while "total" counts all matches: a total of 26 comes
        // with 20 ids, a total of 5 with 5.
        EXPECT_EQ(idsOf(answer).size(), std::min<std::size_t>(c.total, 20));
    }
    // A picture that lists the whole query as one of its words comes first.
    harness.reset();
    data = folder.path() / "second";
    // The phrase is second in the index, so it can come first only by its rank. The query has
    // capitals and two spaces, which must not keep it from matching "big dog".
    writeLibrary(data, {{"big-dog", "photo", Json{{"en", {"big", "dog"}}}},
                        {"big-dog-phrase", "photo", Json{{"en", {"big dog"}}}}});
    start();
    EXPECT_EQ(idsOf(search(searchBody("Big  Dog"))), (std::vector<std::string>{"big-dog-phrase", "big-dog"}));
}

TEST_F(PictureSearchTest, PictureWhoseFileIsMissingIsLeftOut)
{
    writeLibrary(data, catsAndADog());
    // The full picture of cat-02 stays in place; a missing thumbnail that the index names is
    // enough to leave the picture out.
    std::filesystem::remove(data / "pictures" / "thumbs" / "cat-02.jpg");
    std::filesystem::remove(data / "pictures" / "files" / "dog.jpg");
    start();
    const auto cats = search(searchBody("cat"));
    EXPECT_EQ(cats.json["total"], 24);
    // The second hit is now cat-03, because cat-02 takes no place in the list.
    EXPECT_EQ(idsOf(cats)[1], "cat-03");
    EXPECT_EQ(search(searchBody("dog")).json["total"], 0);
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", "dog"}}, token).status, 404);
    const std::string log = harness->logText();
    EXPECT_NE(log.find("picture \"cat-02\" is missing"), std::string::npos) << log;
    // 26 pictures in the index, less cat-02 and the dog.
    EXPECT_NE(log.find("Picture library: 24 pictures"), std::string::npos) << log;
}

TEST_F(PictureSearchTest, RequestsThatAreNotSearchesAre401Or422)
{
    writeLibrary(data, catsAndADog());
    start();
    // No token is passed here, and the body is a valid search, so the refusal can only come from
    // the missing sign-in.
    EXPECT_EQ(harness->postJson("/images/search", searchBody("cat")).status, 401);
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", "cat-01"}}).status, 401);
    // Each body breaks one rule. "?!" is not blank as text, but no word is left once punctuation
    // is dropped, so it counts as no query.
    const std::pair<const char *, Json> cases[] = {
        {"no query", Json{{"image_type", "all"}, {"page", 1}, {"source_language", "en"}}},
        {"blank query", searchBody("  ")},
        {"only punctuation", searchBody("?!")},
        {"page 0", searchBody("cat", "en", 0)},
        {"page as text", Json{{"q", "cat"}, {"page", "2"}}},
        {"unknown type", searchBody("cat", "en", 1, "vector")},
        {"language with a slash", searchBody("cat", "../en")},
        {"query too long", searchBody(std::string(201, 'a'))},
    };
    for (const auto &[name, body] : cases) {
        SCOPED_TRACE(name);
        const auto answer = search(body);
        EXPECT_EQ(answer.status, 422) << answer.body;
        // These errors carry a list in "detail"; the refusals with a code, such as the rate limit,
        // carry an object there.
        EXPECT_TRUE(answer.detail().is_array()) << answer.body;
    }
}

TEST_F(PictureSearchTest, WithoutLibraryOrServiceSearchIsUnavailable)
{
    struct Case {
        const char *name;
        std::string index; // empty: no index at all
        const char *logged;
    };
    // A faulty entry costs the whole library: in "id twice" the first entry is sound by itself,
    // yet the search answers 503. A missing picture file, by contrast, leaves out just that
    // picture. The last column is a part of the log text that tells the operator what is wrong.
    const Case cases[] = {
        {"no library", "", "no picture service and no picture library"},
        {"not JSON", "{\"pictures\": [", "is not valid JSON"},
        {"no list", R"({"pictures": {}})", "must be an object with the list"},
        {"id that climbs", R"({"pictures": [{"id": "../x", "file": "a.jpg", "type": "photo", "words": {},
                                             "attribution": "A"}]})",
         "\"id\" must be"},
        {"file outside", R"({"pictures": [{"id": "x", "file": "../signing.key", "type": "photo", "words": {},
                                           "attribution": "A"}]})",
         "inside the pictures folder"},
        {"unknown type", R"({"pictures": [{"id": "x", "file": "a.jpg", "type": "vector", "words": {},
                                           "attribution": "A"}]})",
         "\"type\" must be"},
        {"words not lists", R"({"pictures": [{"id": "x", "file": "a.jpg", "type": "photo", "words": {"en": "cat"},
                                              "attribution": "A"}]})",
         "must be a list of texts"},
        {"id twice", R"({"pictures": [{"id": "x", "file": "a.jpg", "type": "photo", "words": {}, "attribution": "A"},
                                      {"id": "x", "file": "a.jpg", "type": "photo", "words": {}, "attribution": "A"}]})",
         "is used twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the account of the previous case as well, since start() registers it again. The
        // previous server is already gone, ended at the bottom of the loop.
        std::filesystem::remove_all(data);
        // The file the entries name does exist, so a case fails for the fault in its index and not
        // for a missing picture.
        writeFile(data / "pictures" / "a.jpg", pictureBytes("a"));
        if (!c.index.empty()) {
            writeFile(data / "pictures" / "index.json", c.index);
        } else {
            // Writing a.jpg has created the pictures folder, and this case needs it absent.
            std::filesystem::remove_all(data / "pictures");
        }
        start();
        const auto answer = search(searchBody("cat"));
        EXPECT_EQ(answer.status, 503) << answer.body;
        // The client gets just the code; the reason is looked for in the log.
        EXPECT_EQ(answer.json, (Json{{"detail", {{"code", "image_search_unavailable"}}}}));
        EXPECT_NE(harness->logText().find(c.logged), std::string::npos) << harness->logText();
        EXPECT_EQ(harness->get("/packs").status, 200) << "the rest of the server serves";
        harness.reset();
    }
}

TEST_F(PictureSearchTest, SearchesPerAccountAreLimitedBySettings)
{
    writeLibrary(data, catsAndADog());
    // Three a minute is one every 20 seconds, which is where the 20 in the refusal below comes
    // from.
    writeSettingsFile(data, Json{{"image_search_per_minute", 3}});
    start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(search(searchBody("cat")).status, 200);
    }
    const auto refused = search(searchBody("cat"));
    ASSERT_EQ(refused.status, 429) << refused.body;
    // The wait is given twice, in the body and in the header, and the two must agree.
    EXPECT_EQ(refused.json, (Json{{"detail", {{"code", "image_search_rate_limited"}, {"retry_after", 20}}}}));
    EXPECT_EQ(refused.header("Retry-After"), "20");

    harness->registerUser("other@example.com", "secret1");
    const std::string other = harness->login("other@example.com", "secret1");
    EXPECT_EQ(harness->postJson("/images/search", searchBody("cat"), other).status, 200) << "per account";

    // The harness clock is moved instead of waiting. 20 seconds earn one search, not a fresh set
    // of three, so the second search below is refused again.
    harness->clock().advance(std::chrono::seconds(20));
    EXPECT_EQ(search(searchBody("cat")).status, 200) << "one more after a third of a minute";
    EXPECT_EQ(search(searchBody("cat")).status, 429);

    // Written while the server runs: the next search already goes by the new value, without a
    // restart. It answers 500 although the account has just been refused with 429.
    writeSettingsFile(data, Json{{"image_search_per_minute", 0}});
    EXPECT_EQ(search(searchBody("cat")).status, 500) << "a limit that is not one is the operator's error";
}

TEST_F(PictureSearchTest, BlockedTermsAreRefusedWhateverTheirSpelling)
{
    writeLibrary(data, catsAndADog());
    // The high limit keeps the eight searches below from being refused for their number.
    writeSettingsFile(data,
                      Json{{"image_search_per_minute", 1000}, {"image_search_blocked_terms", {"Bad Cat", "כלב"}}});
    start();
    // A term matches as whole words next to each other and in its order, with case, vowel points,
    // extra spaces and punctuation ignored. So "a BAD  cat, here" is refused, while "cat bad" has
    // the wrong order and "badcat" is a single other word.
    const std::pair<const char *, int> cases[] = {
        {"bad cat", 400}, {"a BAD  cat, here", 400}, {"כֶּלֶב", 400}, {"כלב קטן", 400},
        {"cat bad", 200}, {"badcat", 200},           {"cat", 200}, {"כלבים", 200},
    };
    for (const auto &[query, status] : cases) {
        SCOPED_TRACE(query);
        // All queries are sent as Hebrew, the English ones too, so a term is blocked whatever
        // language the request names. The plain "cat" is allowed and simply finds nothing in that
        // language.
        const auto answer = search(searchBody(query, "he"));
        EXPECT_EQ(answer.status, status) << answer.body;
        if (status == 400) {
            EXPECT_EQ(answer.json, (Json{{"detail", {{"code", "image_search_blocked_term"}}}}));
        }
    }
}

TEST_F(PictureSearchTest, SavedPictureIsServedWithItsBytesAndNoStoreHeaders)
{
    writeLibrary(data, catsAndADog());
    start();
    EXPECT_EQ(harness->get("/images/cat-07").status, 404) << "not saved yet";
    const auto saved = harness->postJson("/images/save", Json{{"id", "cat-07"}}, token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    // The reference has this prefix for a library picture too, although search calls its provider
    // "library".
    EXPECT_EQ(saved.json, (Json{{"ref", "pixabay://cat-07"}}));
    // Saving twice is no error and gives the same reference.
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", "cat-07"}}, token).json, saved.json) << "again";

    // Saved pictures are fetched without signing in; a token in the address, even a meaningless
    // one, changes nothing.
    for (const std::string query : {"", "?token=anything"}) {
        SCOPED_TRACE(query);
        const auto picture = harness->get("/images/cat-07" + query);
        ASSERT_EQ(picture.status, 200);
        EXPECT_EQ(picture.body, pictureBytes("cat-07"));
        EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
        EXPECT_EQ(picture.header("Cache-Control"), "private, no-store");
        EXPECT_EQ(picture.header("Referrer-Policy"), "no-referrer");
    }

    // Takes the library away under the running server, so the bytes below can only come from what
    // the save stored.
    std::filesystem::remove_all(data / "pictures");
    EXPECT_EQ(harness->get("/images/cat-07").body, pictureBytes("cat-07")) << "a copy of its own";
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", "nothing-here"}}, token).status, 404);
}

TEST_F(PictureSearchTest, ThumbnailsNeedNoTokenAndIgnoreOne)
{
    writeLibrary(data, catsAndADog());
    start();
    struct Case {
        std::string path;
        std::string bytes;
    };
    // Built after start(), because the token is empty until then. A valid, an empty and a
    // meaningless token must all give the same answer as none.
    const Case cases[] = {
        {"/images/thumb/cat-03", pictureBytes("thumbnail cat-03")},
        {"/images/thumb/cat-03?token=" + token, pictureBytes("thumbnail cat-03")},
        {"/images/thumb/cat-03?token=", pictureBytes("thumbnail cat-03")},
        {"/images/thumb/dog?token=not-a-token", pictureBytes("dog")}, // no thumbnail of its own
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = harness->get(c.path);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body, c.bytes);
        EXPECT_EQ(answer.header("Cache-Control"), "private, no-store");
        EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
    }
    EXPECT_EQ(harness->get("/images/thumb/unknown").status, 404);
}

TEST_F(PictureSearchTest, IdsThatAreNotPlainReachNoFile)
{
    writeLibrary(data, catsAndADog());
    // Bait for ids that would climb or descend: "../x" from a folder directly inside the data
    // folder would reach the first file, "sub/x" from saved-pictures the second. Both hold the
    // word "picture", so the search of the body below would find them.
    writeFile(data / "x", pictureBytes("outside"));
    writeFile(data / "saved-pictures" / "sub" / "x", pictureBytes("nested"));
    start();
    // In these paths %2F stands for a slash, %5C for a backslash, %2E for a dot and %00 for a zero
    // byte. The escaped forms matter because a slash that is decoded late can end up inside an id.
    for (const char *path :
         {"/images/..%2Fx", "/images/a%2Fb", "/images/../x", "/images/thumb/..%2Fx", "/images/thumb/..%2F..%2Fx",
          "/images/thumb/..", "/images/thumb/a%2Fb", "/images/thumb/files%2Fcat-01.jpg", "/images/sub%2Fx",
          "/images/%2E%2E", "/images/cat%00", "/images/thumb/..%5Cx"}) {
        SCOPED_TRACE(path);
        const auto answer = harness->get(path);
        // Either status will do, since some paths match no route and others are refused for their
        // id; what counts is that no file comes back.
        EXPECT_TRUE(answer.status == 404 || answer.status == 422) << answer.status << " " << answer.body;
        EXPECT_EQ(answer.body.find("picture"), std::string::npos) << "no file's bytes";
    }
    // Here the ids arrive as JSON text, where "a%2Fb" is not decoded and is refused for its
    // percent sign. The list also has the empty id, a dot within a name, and a text of 65
    // characters.
    for (const std::string &id :
         std::vector<std::string>{"../x", "a/b", "a%2Fb", "..", "", "sub/x", "a.jpg", std::string(65, 'a')}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(harness->postJson("/images/save", Json{{"id", id}}, token).status, 422);
    }
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", 7}}, token).status, 422);
    // Counts the direct entries of the folder. The folder "sub" made above is the one expected, so
    // a refused save that still wrote something here would raise the count.
    const auto saved = std::distance(std::filesystem::directory_iterator(data / "saved-pictures"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(saved, 1) << "only the folder the test made";
}

TEST_F(PictureSearchTest, TheLogHoldsNoTokenOfAQueryNorTheWordsSearched)
{
    writeLibrary(data, catsAndADog());
    start();
    const std::string secret = "SECRET-7f3a";
    // Saved first so that the request for /images/cat-01 below finds a picture.
    harness->postJson("/images/save", Json{{"id", "cat-01"}}, token);
    EXPECT_EQ(harness->get("/images/thumb/cat-01?token=" + secret).status, 200);
    EXPECT_EQ(harness->get("/images/cat-01?token=" + secret).status, 200);
    EXPECT_EQ(harness->get("/images/unknown?token=" + secret + "&x=1").status, 404);
    EXPECT_EQ(harness->get("/images/thumb/..%2Fx?token=" + secret).status, 404);
    EXPECT_EQ(search(searchBody("Zanzibar cat")).status, 200);
    // A token in the address does not sign anyone in to search, so this is refused, and its log
    // line must still leave the token out.
    EXPECT_EQ(harness->postJson("/images/search?token=" + secret, searchBody("cat")).status, 401);

    // A request's line is written once its answer is out, so it may follow the answer a little.
    std::string log = harness->logText();
    // Counts the places where the text occurs. It holds the log by reference, so it sees the newer
    // text that the loop below assigns.
    const auto linesOf = [&log](const std::string &part) {
        std::size_t count = 0;
        for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++count;
        return count;
    };
    // Waits for the four GET requests and the two searches above; the save has another path and is
    // not counted. After 200 rounds of 10 ms, about two seconds, the checks run on whatever has
    // been written.
    for (int wait = 0; wait < 200 && (linesOf("GET /api/images/") < 4 || linesOf("POST /api/images/search") < 2);
         ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = harness->logText();
    }
    // Without this check an empty log would pass the three that follow.
    EXPECT_NE(log.find("/api/images/thumb/cat-01"), std::string::npos) << "the requests are logged";
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
    EXPECT_EQ(log.find("token="), std::string::npos) << log;
    EXPECT_EQ(log.find("Zanzibar"), std::string::npos) << log;
}

// A web picture service on loopback: answers searches as scripted and serves the pictures its
// hits name.
class ScriptedPictureService {
public:
    ScriptedPictureService()
    {
        m_server.Get("/api/", [this](const httplib::Request &req, httplib::Response &res) {
            // Handlers run on the threads of the HTTP server while the test changes the answer or
            // reads the searches, so both sides take this lock.
            std::lock_guard lock(m_mutex);
            m_searches.push_back(req.params);
            res.status = m_status;
            res.set_content(m_body, "application/json");
        });
        // Answers for the two kinds "preview" and "web", with bytes that name kind and id:
        // /web/1001.jpg gives pictureBytes("web 1001"). Another kind has no route and gets 404,
        // which a test below uses for a picture that cannot be fetched.
        m_server.Get(R"(/(preview|web)/([\w-]+)\.jpg)", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(pictureBytes(req.matches[1].str() + " " + req.matches[2].str()), "image/jpeg");
        });
        // Binding comes before the thread starts, so the port is known as soon as the constructor
        // returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the service accepts requests, so that neither a first search nor an early
        // stop() in the destructor meets a server that is still starting.
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ScriptedPictureService()
    {
        // stop() makes the listening call return, which lets the thread end. It must be joined
        // after that, because destroying a thread that is still joinable ends the process.
        m_server.stop();
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/api/"; }
    std::string pictureUrl(const std::string &kind, const std::string &id) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/" + kind + "/" + id + ".jpg";
    }
    // Sets the answer for all searches until the next call. Status and body change under one lock,
    // so a search cannot get the new status with the old body.
    void answer(int status, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }
    // Returns a copy made under the lock, so the caller can read it while further searches arrive.
    std::vector<std::multimap<std::string, std::string>> searches() const
    {
        std::lock_guard lock(m_mutex);
        return m_searches;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Mutable so that searches(), which is const, can lock it.
    mutable std::mutex m_mutex;
    int m_status = 200;
    std::string m_body = R"({"totalHits": 0, "hits": []})";
    std::vector<std::multimap<std::string, std::string>> m_searches;
};

class PictureRelayTest : public PictureSearchTest {
protected:
    ScriptedPictureService service;
    const std::string key = "KEY-91c2-secret";

    void startRelaying()
    {
        // The line break is there on purpose: the test below expects the key to be sent without
        // it.
        writeFile(folder.path() / "service.key", key + "\n");
        start([&](ServerOptions &options) {
            options.pictureServiceUrl = service.url();
            options.pictureServiceKeyFile = folder.path() / "service.key";
            options.pictureServiceTimeout = std::chrono::seconds(5);
        });
    }

    // The id may be a number or a text. dump() turns the number 1001 into 1001 but would put
    // quotes around a text and spoil the address, so texts are taken as they are.
    Json serviceHit(const Json &id, const std::string &user) const
    {
        const std::string name = id.is_string() ? id.get<std::string>() : id.dump();
        return Json{{"id", id},
                    {"previewURL", service.pictureUrl("preview", name)},
                    {"webformatURL", service.pictureUrl("web", name)},
                    {"imageWidth", 1280},
                    {"imageHeight", 853},
                    {"user", user}};
    }
};

TEST_F(PictureRelayTest, TheServiceAnswersFirstWithTheKeyOfItsFile)
{
    writeLibrary(data, catsAndADog());
    startRelaying();
    // The third hit has an id that is not plain and must be dropped, while the total stays at the
    // 412 the service reported. The second has an id that the library also holds, for the checks
    // on saves and thumbnails below.
    service.answer(200, Json{{"totalHits", 412},
                             {"hits",
                              {serviceHit(1001, "ann"), serviceHit("cat-01", "ben"),
                               Json{{"id", "../x"}, {"previewURL", "http://127.0.0.1/x"}}}}}
                            .dump());
    const auto answer = search(searchBody("חתול", "he", 3, "photo"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(
        answer.json,
        (Json{{"hits",
               {{{"id", "1001"}, {"provider", "pixabay"}, {"width", 1280}, {"height", 853}, {"author", "ann"}},
                {{"id", "cat-01"}, {"provider", "pixabay"}, {"width", 1280}, {"height", 853}, {"author", "ben"}}}},
              {"page", 3},
              {"total", 412},
              {"resolved_query", "חתול"},
              {"attribution", "Pixabay"}}));
    const auto searches = service.searches();
    ASSERT_EQ(searches.size(), 1u);
    // Compares all parameters, so one more or one less fails. The type, page and language of the
    // request are passed on, and the page size is 20 as in the library.
    EXPECT_EQ(
        searches[0],
        (std::multimap<std::string, std::string>{
            {"key", key}, {"q", "חתול"}, {"image_type", "photo"}, {"page", "3"}, {"per_page", "20"}, {"lang", "he"}}));

    // Saves and thumbnails of its hits come from the addresses it named, also for an id the
    // library holds too: the latest answer that gave the id counts.
    const auto saved = harness->postJson("/images/save", Json{{"id", "1001"}}, token);
    EXPECT_EQ(saved.json, (Json{{"ref", "pixabay://1001"}}));
    EXPECT_EQ(harness->get("/images/1001").body, pictureBytes("web 1001"));
    EXPECT_EQ(harness->get("/images/thumb/1001?token=" + token).body, pictureBytes("preview 1001"));
    EXPECT_EQ(harness->get("/images/thumb/cat-01").body, pictureBytes("preview cat-01"));
    // The dropped hit must not have left an address behind under its id.
    EXPECT_EQ(harness->get("/images/thumb/../x").status, 404);

    // Now the library answers the search and gives out cat-01 itself, which replaces the address
    // remembered from the service.
    service.answer(500, "{}");
    EXPECT_EQ(idsOf(search(searchBody("cat"))).front(), "cat-01");
    EXPECT_EQ(harness->get("/images/thumb/cat-01").body, pictureBytes("thumbnail cat-01")) << "the library's again";

    const std::string log = harness->logText();
    EXPECT_EQ(log.find(key), std::string::npos) << log;
    EXPECT_EQ(log.find("חתול"), std::string::npos) << log;
    EXPECT_NE(log.find("Picture service failed: status 500"), std::string::npos) << log;
}

TEST_F(PictureRelayTest, WhenTheServiceFailsTheLibraryAnswers)
{
    writeLibrary(data, catsAndADog());
    startRelaying();
    // The first case has a well-formed body, so the status alone must count as failure. The others
    // are plain text with an error status, JSON that is cut off, an answer without "hits", and
    // "hits" that is not a list.
    const std::pair<int, std::string> failures[] = {
        {500, R"({"totalHits": 1, "hits": []})"},
        {429, "Too many requests"},
        {200, "[CUT"},
        {200, R"({"totalHits": 3})"},
        {200, R"({"hits": {"id": 1}})"},
    };
    for (const auto &[status, body] : failures) {
        SCOPED_TRACE(std::to_string(status) + " " + body);
        service.answer(status, body);
        const auto answer = search(searchBody("dog"));
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(idsOf(answer), std::vector<std::string>{"dog"});
        EXPECT_EQ(answer.json["attribution"], "Our own pictures");
    }
    // One request for each of the five searches: a failure is not retried, and earlier failures do
    // not keep the service from being asked again.
    EXPECT_EQ(service.searches().size(), std::size(failures));
}

TEST_F(PictureRelayTest, ServiceThatFailsWithoutLibraryIsUnavailable)
{
    startRelaying();
    service.answer(200, Json{{"totalHits", 1}, {"hits", {serviceHit(5, "cy")}}}.dump());
    EXPECT_EQ(idsOf(search(searchBody("dog"))), std::vector<std::string>{"5"});
    EXPECT_EQ(harness->postJson("/images/save", Json{{"id", "6"}}, token).status, 404) << "never a hit";

    Json undelivered = serviceHit(7, "cy");
    // The scripted service has no route for this address, so the search succeeds and fetching the
    // picture fails.
    undelivered["webformatURL"] = service.pictureUrl("missing", "7");
    service.answer(200, Json{{"totalHits", 1}, {"hits", {undelivered}}}.dump());
    EXPECT_EQ(idsOf(search(searchBody("dog"))), std::vector<std::string>{"7"});
    const auto notSaved = harness->postJson("/images/save", Json{{"id", "7"}}, token);
    // 502 tells a known picture that could not be fetched from an unknown id, which gets 404
    // above.
    EXPECT_EQ(notSaved.status, 502);
    EXPECT_EQ(notSaved.json, (Json{{"detail", {{"code", "image_search_unavailable"}}}}));
    EXPECT_EQ(harness->get("/images/7").status, 404) << "nothing kept";

    service.answer(503, "");
    const auto answer = search(searchBody("dog"));
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.json, (Json{{"detail", {{"code", "image_search_unavailable"}}}}));
}

TEST(PictureServiceOptions, StartFailsClearlyAndNeverShowsTheKey)
{
    TemporaryFolder folder;
    const std::string key = "KEY-abc-123";
    writeFile(folder.path() / "service.key", key);
    struct Case {
        const char *name;
        std::string url;
        std::filesystem::path keyFile;
        const char *message;
    };
    // An empty path or address means that the option is not set; the first two cases show that one
    // without the other is refused. The last column is a part of the message that points to the
    // option at fault.
    const Case cases[] = {
        {"no key file", "https://pictures.example.com/api/", {}, "needs a key file"},
        {"no address", "", folder.path() / "service.key", "needs a picture service address"},
        {"key file missing", "https://pictures.example.com/api/", folder.path() / "none.key", "none.key"},
        {"not a web address", "ftp://pictures.example.com/", folder.path() / "service.key", "http:// or https://"},
        {"address with a query", "https://pictures.example.com/api/?key=x", folder.path() / "service.key",
         "without a query"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        options.dataDirectory = folder.path() / "data";
        options.port = 0;
        options.pictureServiceUrl = c.url;
        options.pictureServiceKeyFile = c.keyFile;
        // Built outside the try block, so the constructor has to accept these options; the error
        // is expected from start().
        Server server(options);
        try {
            server.start();
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // In several cases the key file is present and readable, so the message could have
            // quoted the key.
            EXPECT_EQ(std::string(error.what()).find(key), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace kivoru::server::testing
