/*
 * Drives ImageSearchService against a scripted backend that records each call and then answers
 * with JSON or throws. The tests check how answers become result pages, how backend errors become
 * an ImageSearchException with a kind and an optional wait, and what a save does besides returning
 * its reference. A save also starts a download into the media folder, tested against a local HTTP
 * server, and registers a pending entry under its id that others can wait on. The last test holds
 * two saves of one id open to check the order in which those entries end.
 */
#include "media_test_support.h"

#include "data/services/image_search_service.h"
#include "domain/services/api_exceptions.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fake_kivoru_api_client.h"

#include <deque>

namespace kivoru {
namespace {

using test::logMessages;
using test::resultOf;
using test::runTask;

// Scripted picture search and save; everything else is out of reach.
class PictureBackend : public test::UnreachableApiClient {
public:
    struct Search {
        QString imageType;
        int page;
        QString query;
        QString language;
    };
    std::vector<Search> searches;
    std::vector<QString> saves;
    // Called anew for each request, and it may throw instead of returning, which is how the tests
    // script a failing backend.
    std::function<Json()> answer = [] { return Json::object(); };
    std::deque<Completion> holds; // each save waits for the next one, when given

    QCoro::Task<Json> searchImages(QString imageType, int page, QString query, QString language) override
    {
        searches.push_back({imageType, page, query, language});
        co_return answer();
    }
    QCoro::Task<Json> saveWebImage(QString id) override
    {
        // Recorded before any waiting, so a save that is still held already shows up in the list.
        saves.push_back(id);
        if (!holds.empty()) {
            // Taken off the queue before the wait, so a second save started meanwhile gets the
            // next hold. Copies of a Completion share their state: completing the test's own copy
            // releases this one.
            Completion hold = holds.front();
            holds.pop_front();
            co_await hold;
        }
        // Evaluated after the hold, so a test can still change the outcome of a save that is
        // waiting.
        co_return answer();
    }
};

class ImageSearchServiceTest : public test::MediaDirectoryTest {
protected:
    std::shared_ptr<PictureBackend> backend = std::make_shared<PictureBackend>();
    QString language = QStringLiteral("ar");
    // Members are built in the order they are declared, so backend has to stand above service. The
    // language is fetched through the function, not stored, and a change takes effect with the
    // next search.
    ImageSearchService service{backend, [this] { return language; }};
};

TEST_F(ImageSearchServiceTest, PagesAreBuiltFromTheAnswer)
{
    backend->answer = [] {
        // The first hit has a numeric id, a fractional width and no provider; the second has
        // little more than an id. They become "123" with width 640 and the provider "pixabay", and
        // a hit whose missing fields stay empty.
        return Json::parse(R"({"hits": [{"id": 123, "width": 640.9, "height": 480, "author": "Ann"},
                                         {"id": "abc", "provider": "other"}],
                               "page": 2, "resolved_query": "dog", "attribution": "Pixabay GmbH"})");
    };
    const ImageSearchPage page = resultOf(service.search(QStringLiteral("כלב"), 1, QStringLiteral("photo")));
    ASSERT_EQ(backend->searches.size(), 1u);
    EXPECT_EQ(backend->searches[0].query, QStringLiteral("כלב"));
    EXPECT_EQ(backend->searches[0].page, 1);
    EXPECT_EQ(backend->searches[0].imageType, QStringLiteral("photo"));
    EXPECT_EQ(backend->searches[0].language, QStringLiteral("ar"));
    ImageSearchPage expected;
    expected.hits = {
        WebImageResult{QStringLiteral("123"), QStringLiteral("pixabay"), 640, 480, QStringLiteral("Ann")},
        WebImageResult{QStringLiteral("abc"), QStringLiteral("other"), std::nullopt, std::nullopt, std::nullopt}};
    // The page number in the answer wins over the requested page 1.
    expected.page = 2;
    expected.resolvedQuery = QStringLiteral("dog");
    expected.attribution = QStringLiteral("Pixabay GmbH");
    EXPECT_EQ(page, expected);

    backend->answer = [] { return Json::object(); };
    language = QStringLiteral("en");
    const ImageSearchPage empty = resultOf(service.search(QStringLiteral("x"), 3, QStringLiteral("illustration")));
    // An empty object is a valid answer: the page falls back to the requested 3 and the
    // attribution to "Pixabay".
    EXPECT_EQ(empty, (ImageSearchPage{{}, 3, QString(), QStringLiteral("Pixabay")}));
    EXPECT_EQ(backend->searches[1].language, QStringLiteral("en"));

    for (const char *wrong :
         {R"({"hits": [1]})", R"({"hits": [{"id": 1, "width": "wide"}]})", R"({"hits": {}})", R"([])"}) {
        backend->answer = [wrong] { return Json::parse(wrong); };
        // EXPECT_THROW also accepts types derived from std::runtime_error, so the inner catch is
        // what tells an ImageSearchException apart from a plain error.
        EXPECT_THROW(
            {
                try {
                    resultOf(service.search(QStringLiteral("x"), 1, QStringLiteral("photo")));
                } catch (const ImageSearchException &) {
                    FAIL() << "a wrong shape is a plain error: " << wrong;
                }
            },
            std::runtime_error)
            << wrong;
    }
}

TEST_F(ImageSearchServiceTest, BackendFailuresMapToTheirKinds)
{
    struct Case {
        const char *name;
        // The lambdas below spell out their return type, because a body that just throws would be
        // deduced as void and would not fit this function type.
        std::function<Json()> failure;
        ImageSearchFailure kind;
        std::optional<int> retryAfter;
    };
    // Status 429 means rate limited by itself, whereas 403 and 400 need a known code in the detail
    // object. The same code given as bare text, or a code that is a number, is not recognised and
    // ends as unavailable.
    const std::vector<Case> cases = {
        {"no connection", []() -> Json { throw OfflineException(QStringLiteral("refused")); },
         ImageSearchFailure::offline, std::nullopt},
        {"429 without a body", []() -> Json { throw ApiException(429, std::nullopt); }, ImageSearchFailure::rateLimited,
         std::nullopt},
        {"403 rate-limit code",
         []() -> Json {
             throw ApiException(403, QStringLiteral("slow down"),
                                Json{{"code", "image_search_rate_limited"}, {"retry_after", 30}});
         },
         ImageSearchFailure::rateLimited, 30},
        {"429 with a fractional wait",
         []() -> Json {
             // A fractional wait is cut, not rounded: 12.7 gives 12.
             throw ApiException(429, std::nullopt, Json{{"retry_after", 12.7}});
         },
         ImageSearchFailure::rateLimited, 12},
        {"429 with a negative wait",
         []() -> Json {
             // An unusable wait is dropped, but the failure keeps its kind.
             throw ApiException(429, std::nullopt, Json{{"retry_after", -5}});
         },
         ImageSearchFailure::rateLimited, std::nullopt},
        {"429 with a wait that is text",
         []() -> Json {
             throw ApiException(429, std::nullopt, Json{{"retry_after", "soon"}});
         },
         ImageSearchFailure::rateLimited, std::nullopt},
        {"429 with a wait beyond any clock",
         []() -> Json {
             // Converting a double this large to int is undefined in C++, so its range has to be
             // checked first.
             throw ApiException(429, std::nullopt, Json{{"retry_after", 1e300}});
         },
         ImageSearchFailure::rateLimited, std::nullopt},
        {"400 blocked term",
         []() -> Json {
             // The wait belongs to rate limiting, so the 5 given here is not passed on.
             throw ApiException(400, std::nullopt, Json{{"code", "image_search_blocked_term"}, {"retry_after", 5}});
         },
         ImageSearchFailure::blocked, std::nullopt},
        {"500", []() -> Json { throw ApiException(500, QStringLiteral("boom")); }, ImageSearchFailure::unavailable,
         std::nullopt},
        {"detail that is text",
         []() -> Json { throw ApiException(400, std::nullopt, Json("image_search_blocked_term")); },
         ImageSearchFailure::unavailable, std::nullopt},
        {"code that is not text",
         []() -> Json {
             throw ApiException(403, std::nullopt, Json{{"code", 5}});
         },
         ImageSearchFailure::unavailable, std::nullopt},
    };
    for (const Case &c : cases) {
        backend->answer = c.failure;
        // Searching and saving must translate backend errors in the same way.
        for (bool saving : {false, true}) {
            try {
                if (saving)
                    resultOf(service.save(WebImageResult{QStringLiteral("9")}));
                else
                    resultOf(service.search(QStringLiteral("x"), 1, QStringLiteral("photo")));
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const ImageSearchException &error) {
                EXPECT_EQ(error.failure(), c.kind) << c.name;
                EXPECT_EQ(error.retryAfter(), c.retryAfter) << c.name;
                EXPECT_EQ(std::string(error.what()), "ImageSearchException(ImageSearchFailure." +
                                                         imageSearchFailureName(c.kind).toStdString() + ")");
            }
        }
    }
    // An exception that does not come from the backend's own error types passes through unchanged.
    backend->answer = []() -> Json { throw std::logic_error("other"); };
    EXPECT_THROW(resultOf(service.search(QStringLiteral("x"), 1, QStringLiteral("photo"))), std::logic_error);
}

TEST_F(ImageSearchServiceTest, ASaveGivesTheReferenceAndCachesThePicture)
{
    test::FakeHttpServer server;
    server.respond("GET", "/api/images/77", 200, "picture 77", "image/jpeg");
    // The variable belongs to the whole process, so its old value is read here and written back at
    // the end.
    const QByteArray previous = qgetenv("KIVORU_BACKEND_URL");
    qputenv("KIVORU_BACKEND_URL", (server.baseUrl().toString() + QStringLiteral("/api")).toUtf8());

    backend->answer = [] { return Json{{"ref", "pixabay://77"}}; };
    EXPECT_EQ(resultOf(service.save(WebImageResult{QStringLiteral("77")})), QStringLiteral("pixabay://77"));
    EXPECT_EQ(backend->saves, std::vector<QString>{QStringLiteral("77")});
    // The save may return before the picture has been fetched, so the test waits for the file.
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(abs(QStringLiteral("media/pixabay/77.jpg"))); }));

    backend->answer = [] { return Json::object(); };
    try {
        resultOf(service.save(WebImageResult{QStringLiteral("78")}));
        ADD_FAILURE() << "a save without a reference fails";
    } catch (const ImageSearchException &error) {
        EXPECT_EQ(error.failure(), ImageSearchFailure::unavailable);
    }
    // The reference is handed back as received, but its id is not fit for a file name, so nothing
    // may be fetched for it.
    backend->answer = [] { return Json{{"ref", "pixabay://../../etc"}}; };
    EXPECT_EQ(resultOf(service.save(WebImageResult{QStringLiteral("79")})), QStringLiteral("pixabay://../../etc"));
    // Lets a wrongly queued download start, so that the server would have counted it. The one
    // expected request is the one for picture 77.
    test::processPendingEvents();
    EXPECT_EQ(server.requestCount(), 1u) << "no download for a missing or unsafe reference";
    qputenv("KIVORU_BACKEND_URL", previous);
}

// Stores the outcome in out, with "failed" for any exception, so a test can poll it without
// awaiting the task. The service and out are held by reference and must outlive the returned task.
QCoro::Task<> saveInto(ImageSearchService &service, QString id, std::optional<QString> &out)
{
    try {
        QCoro::Task<QString> saving = service.save(WebImageResult{id});
        out = co_await saving;
    } catch (...) {
        out = QStringLiteral("failed");
    }
}

TEST_F(ImageSearchServiceTest, PendingSavesFollowTheLatestSaveOfAnId)
{
    // With no save under way the caller gets a finished Completion, so it can wait without asking
    // first. The call is static, so the entries are not tied to one service object.
    Completion already = ImageSearchService::pendingSaveFor(QStringLiteral("5"));
    EXPECT_TRUE(already.isDone());

    backend->answer = [] { return Json{{"ref", "remote-media://5"}}; };
    Completion firstHold, secondHold;
    backend->holds = {firstHold, secondHold};
    std::optional<QString> first, second;
    // A QCoro task starts running when it is called, so this save has registered its entry and
    // stopped at its hold before the next line asks for it.
    QCoro::Task<> a = saveInto(service, QStringLiteral("5"), first);
    const Completion pendingFirst = ImageSearchService::pendingSaveFor(QStringLiteral("5"));
    // A second save of the same id takes over the entry, while waiters on the first keep their own
    // Completion.
    QCoro::Task<> b = saveInto(service, QStringLiteral("5"), second);
    const Completion pendingSecond = ImageSearchService::pendingSaveFor(QStringLiteral("5"));
    EXPECT_FALSE(pendingFirst.isDone());

    firstHold.complete();
    EXPECT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(pendingFirst.isDone());
    EXPECT_FALSE(pendingSecond.isDone()) << "the newer save keeps its own entry";
    // The first save must not clear an entry that is no longer its own, or a caller asking now
    // would believe that nothing is pending.
    EXPECT_FALSE(ImageSearchService::pendingSaveFor(QStringLiteral("5")).isDone());

    // The first save has already been answered, so just the held second one meets this error.
    backend->answer = []() -> Json { throw ApiException(500, std::nullopt); };
    secondHold.complete();
    EXPECT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*first, QStringLiteral("remote-media://5"));
    EXPECT_EQ(*second, QStringLiteral("failed"));
    EXPECT_TRUE(pendingSecond.isDone()) << "a failed save ends its wait too";
    EXPECT_TRUE(ImageSearchService::pendingSaveFor(QStringLiteral("5")).isDone());
    runTask(std::move(a));
    runTask(std::move(b));
}

} // namespace
} // namespace kivoru
