/*
 * Tests the Pixabay picture cache of the media storage service against a local HTTP server: shared
 * downloads, cache hits, failures, timeouts, refused ids and keeping the token out of the log. The
 * fixture's route builds its answer from atomic switches that a test sets from its own thread
 * while the server handles requests on another. Each test then compares the number of requests,
 * the files in the cache folder and the log messages. Token provider, timeout and backend address
 * are process-wide, so the fixture restores them.
 */
#include "media_test_support.h"

#include "data/services/image_search_service.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <thread>

namespace kivoru {
namespace {

using test::filesBelow;
using test::logMessages;
using test::readFile;
using test::resultOf;
using test::runTask;
using test::writeFile;

// Points the backend address at a server for the test's life.
class BackendAddress {
public:
    // The old value is saved in the initialiser, before the body overwrites the variable.
    explicit BackendAddress(const QString &url) : m_previous(qgetenv("KIVORU_BACKEND_URL"))
    {
        qputenv("KIVORU_BACKEND_URL", url.toUtf8());
    }
    // Because each object puts back what it found, they can be nested as long as the inner one is
    // destroyed first.
    ~BackendAddress() { qputenv("KIVORU_BACKEND_URL", m_previous); }

private:
    QByteArray m_previous;
};

class PixabayCacheTest : public test::MediaDirectoryTest {
protected:
    void SetUp() override
    {
        MediaDirectoryTest::SetUp();
        // The last path segment is the id, and the body repeats it: /api/images/42 answers
        // "picture 42", so a test can tell which picture was stored.
        server.route("GET", "/api/images/([A-Za-z0-9_-]+)",
                     [this](const httplib::Request &request, httplib::Response &response) {
                         const int delay = delayMs.load();
                         if (delay > 0)
                             std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                         // A held answer waits until the test lets it go (at most 10 s).
                         const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                         // Checked every 5 ms, so clearing hold lets the answer go almost at once;
                         // the deadline keeps a forgotten hold from blocking the handler for good.
                         while (hold.load() && std::chrono::steady_clock::now() < until)
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         response.status = status.load();
                         // With emptyBody set, a 200 answer goes out without content, which the
                         // cache has to treat as a failure.
                         if (response.status == 200 && !emptyBody.load())
                             response.set_content("picture " + request.path.substr(request.path.rfind('/') + 1),
                                                  "image/jpeg");
                     });
        // Reads the member at each call, so a test can change the token without installing the
        // provider again. It captures the fixture and must be removed in TearDown.
        MediaStorageService::setAuthTokenProvider([this] { return token; });
    }
    void TearDown() override
    {
        // Released first, so that a handler still waiting can finish instead of running to its
        // limit.
        hold = false;
        MediaStorageService::setAuthTokenProvider({});
        MediaStorageService::setPixabayDownloadTimeout(MediaStorageService::defaultPixabayDownloadTimeout);
        MediaDirectoryTest::TearDown();
    }
    QString cached(const QString &id) const
    {
        return abs(QStringLiteral("media/pixabay/") + id + QStringLiteral(".jpg"));
    }
    QStringList pixabayFiles() const { return filesBelow(abs(QStringLiteral("media/pixabay"))); }

    test::FakeHttpServer server;
    // Must be declared after the server, since its initialiser asks the server for its address.
    BackendAddress address{server.baseUrl().toString() + QStringLiteral("/api")};
    std::atomic<int> delayMs{0};
    std::atomic<bool> hold{false};
    std::atomic<int> status{200};
    std::atomic<bool> emptyBody{false};
    // An empty token stands for being signed out; the request then carries no Authorization
    // header.
    QString token = QStringLiteral("tok-1");
};

// A QCoro task starts running when it is called, so both downloads are under way before the first
// co_await. Awaiting each call directly would run them one after the other and test only the
// cache. The two references must outlive the task, which holds here because runTask blocks until
// it ends.
QCoro::Task<> ensureTwiceAtOnce(QString id, bool &first, bool &second)
{
    QCoro::Task<bool> a = MediaStorageService::ensurePixabayImage(id);
    QCoro::Task<bool> b = MediaStorageService::ensurePixabayImage(id);
    first = co_await a;
    second = co_await b;
}

TEST_F(PixabayCacheTest, TwoCallsAtOnceShareOneDownloadThatLandsByRename)
{
    // Keeps the first download in flight long enough for the second call to find it.
    delayMs = 200;
    // A leftover partial file must neither pass for the finished picture nor remain beside it.
    writeFile(cached(QStringLiteral("42")) + QStringLiteral(".part"), "left by a crash");
    bool first = false;
    bool second = false;
    runTask(ensureTwiceAtOnce(QStringLiteral("42"), first, second));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(readFile(cached(QStringLiteral("42"))), "picture 42");
    EXPECT_EQ(pixabayFiles(), QStringList{cached(QStringLiteral("42"))}) << "no .part file stays";

    EXPECT_TRUE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("42"))));
    EXPECT_EQ(server.requestCount(), 1u) << "a cached picture is never fetched again";
    EXPECT_EQ(MediaStorageService::resolveMediaPath(QStringLiteral("pixabay://42")), cached(QStringLiteral("42")));
}

TEST_F(PixabayCacheTest, ACachedPictureAnswersWithoutARequestEvenWhenSignedOut)
{
    MediaStorageService::setAuthTokenProvider({});
    // The file is put into the cache by hand, so a true answer with no request can only come from
    // the disk.
    writeFile(cached(QStringLiteral("7")), "old");
    EXPECT_TRUE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("7"))));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PixabayCacheTest, FailedAnswersGiveFalseAndWriteNothing)
{
    struct Case {
        int status;
        bool emptyBody;
        QString line;
    };
    // A 200 without a body fails as well, and its log line shows the status 200.
    const std::vector<Case> cases = {{404, false, QStringLiteral("[Pixabay] fetch a1 failed: 404")},
                                     {500, false, QStringLiteral("[Pixabay] fetch a1 failed: 500")},
                                     {200, true, QStringLiteral("[Pixabay] fetch a1 failed: 200")}};
    token.clear();
    for (const Case &c : cases) {
        // Cleared for each case so that the log can be compared with exactly one line.
        DebugLogService::shared().clear();
        status = c.status;
        emptyBody = c.emptyBody;
        EXPECT_FALSE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("a1"))));
        EXPECT_EQ(logMessages(), QStringList{c.line});
        EXPECT_TRUE(pixabayFiles().isEmpty());
    }
    // The three cases use the same id, so three requests show that a failure is not remembered.
    ASSERT_EQ(server.requestCount(), cases.size()) << "each failure lets the next call try again";
    EXPECT_EQ(server.requests().front().header("Authorization"), "") << "signed out: no header";
}

TEST_F(PixabayCacheTest, ATimedOutDownloadLeavesNothingAndTheNextCallTriesAgain)
{
    // The held answer can take up to 10 s, far beyond these 100 ms, so the client gives up first.
    MediaStorageService::setPixabayDownloadTimeout(std::chrono::milliseconds(100));
    hold = true;
    EXPECT_FALSE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("slow"))));
    EXPECT_TRUE(pixabayFiles().isEmpty());
    ASSERT_EQ(logMessages().size(), 1);
    EXPECT_EQ(logMessages().front(), QStringLiteral("[Pixabay] fetch slow error: timed out after 100 ms"));

    // Has to be cleared before the second call, or that answer would be held as well. The longer
    // timeout leaves the retry ample time.
    hold = false;
    MediaStorageService::setPixabayDownloadTimeout(std::chrono::milliseconds(5000));
    EXPECT_TRUE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("slow"))));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(pixabayFiles(), QStringList{cached(QStringLiteral("slow"))});
}

TEST_F(PixabayCacheTest, IdsThatAreNotPlainAreRefusedWithoutARequest)
{
    // Covers path traversal, a separator, a space, the empty id and a query string, none of which
    // may reach the file system or the address.
    for (const QString &id : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a b"), QString(),
                              QStringLiteral("a?token=1"), QStringLiteral("..")}) {
        DebugLogService::shared().clear();
        EXPECT_FALSE(resultOf(MediaStorageService::ensurePixabayImage(id))) << id.toStdString();
        EXPECT_EQ(MediaStorageService::cachedPixabayFile(id), std::nullopt);
        ASSERT_FALSE(logMessages().isEmpty());
        EXPECT_TRUE(logMessages().front().contains(QStringLiteral("refused")));
    }
    EXPECT_EQ(server.requestCount(), 0u);
    // A refused id does not even cause the cache folder to be created.
    EXPECT_FALSE(QFileInfo::exists(abs(QStringLiteral("media/pixabay"))));
}

TEST_F(PixabayCacheTest, TheTokenNeverReachesTheLog)
{
    // Contains a slash and a plus sign, which percent-encoding turns into %2F and %2B, so the
    // header form and the query form of the token differ.
    token = QStringLiteral("s3cret/tok+en");
    status = 500;
    EXPECT_FALSE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("b1"))));
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer s3cret/tok+en");

    // Listening and closing again yields a port on which nothing answers, so the next download
    // fails at the connection and not with a status.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    {
        // Replaces the fixture's address for this block only; its destructor brings the server's
        // address back.
        BackendAddress nowhere(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
        EXPECT_FALSE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("b2"))));
    }
    const WebImageResult hit{QStringLiteral("b3")};
    const QString thumbnail = hit.thumbnailUrl(token);
    EXPECT_TRUE(thumbnail.endsWith(QStringLiteral("/api/images/thumb/b3?token=s3cret%2Ftok%2Ben")));
    EXPECT_TRUE(hit.thumbnailUrl().endsWith(QStringLiteral("/api/images/thumb/b3")));
    EXPECT_FALSE(redactedImageUrl(thumbnail).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(redactedImageUrl(thumbnail).contains(QStringLiteral("/images/thumb/b3")));

    const QStringList log = logMessages();
    // One entry for the 500 answer to b1, then one for the failed connection for b2.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("[Pixabay] fetch b2 error: "))) << log[1].toStdString();
    for (const DebugLogEntry &entry : DebugLogService::shared().entries()) {
        EXPECT_FALSE(entry.formatted().contains(QStringLiteral("s3cret"))) << entry.formatted().toStdString();
        EXPECT_FALSE(entry.formatted().contains(QStringLiteral("s3cret%2F"))) << entry.formatted().toStdString();
    }
}

} // namespace
} // namespace kivoru
