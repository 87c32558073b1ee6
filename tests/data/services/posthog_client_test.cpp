#include "data/services/posthog_client.h"

#include "core/uuid.h"
#include "data/services/analytics_config.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace kivoru {
namespace {

using test::FakeHttpServer;
using test::runTask;
using test::waitUntil;

constexpr const char *projectKey = "phc_loopbackTestKey";

// Every event of every request the server received, by event name.
std::map<std::string, Json> eventsByName(const FakeHttpServer &server)
{
    std::map<std::string, Json> events;
    for (const auto &request : server.requests()) {
        const Json body = Json::parse(request.body);
        for (const Json &event : body.at("batch"))
            events[event.at("event").get<std::string>()] = event;
    }
    return events;
}

class PosthogClientTest : public ::testing::Test {
protected:
    void SetUp() override { server.respond("POST", "/batch/", 200, R"({"status":1})"); }

    // The program's own configuration, pointed at the loopback server.
    AnalyticsConfig programConfig() const
    {
        AnalyticsConfig config = analyticsConfigFromBuild();
        config.host = server.baseUrl().toString();
        config.apiKey = QString::fromLatin1(projectKey);
        return config;
    }

    void setUp(const AnalyticsConfig &config) { runTask(client->setup(config)); }

    // Waits until `count` requests have arrived and every answer has been handled.
    bool waitForAnswers(std::size_t count)
    {
        return waitUntil([&] { return server.requestCount() >= count && client->sendsInFlight() == 0; });
    }

    // Declared first so that it outlives the client and its connections.
    FakeHttpServer server;
    std::unique_ptr<PosthogClient> client = std::make_unique<PosthogClient>();
};

TEST_F(PosthogClientTest, EachEventIsPostedAtOnceAsABatchWithSuperProperties)
{
    setUp(programConfig());
    runTask(client->registerProperty(QStringLiteral("app_version"), QStringLiteral("1.2.0+7")));
    runTask(client->registerProperty(QStringLiteral("is_tablet"), true));
    runTask(client->capture(QStringLiteral("board_opened"), {{QStringLiteral("boardId"), QStringLiteral("b-1")},
                                                             {QStringLiteral("tileCount"), std::int64_t{24}},
                                                             {QStringLiteral("isTemplate"), false},
                                                             {QStringLiteral("boardName"), QStringLiteral("מזון")}}));
    const QDateTime sentAround = QDateTime::currentDateTimeUtc();
    // Nothing waits for the 5 s timer.
    EXPECT_EQ(client->queuedEventCount(), 0);
    ASSERT_TRUE(waitForAnswers(1));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/batch/");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body.at("api_key"), projectKey);
    ASSERT_EQ(body.at("batch").size(), 1u);
    const Json &event = body.at("batch")[0];
    EXPECT_EQ(event.at("event"), "board_opened");

    const Json &properties = event.at("properties");
    EXPECT_EQ(properties.at("app_version"), "1.2.0+7");
    EXPECT_EQ(properties.at("is_tablet"), true);
    EXPECT_EQ(properties.at("boardId"), "b-1");
    EXPECT_TRUE(properties.at("tileCount").is_number_integer());
    EXPECT_EQ(properties.at("tileCount"), 24);
    EXPECT_EQ(properties.at("isTemplate"), false);
    EXPECT_EQ(properties.at("boardName"), "מזון");
    const QString distinctId = QString::fromStdString(properties.at("distinct_id"));
    EXPECT_TRUE(isUuidV4(distinctId));
    EXPECT_EQ(distinctId, client->distinctId());
    EXPECT_EQ(QString::fromStdString(properties.at("$session_id")), client->sessionId());
    // Anonymous events build no person profile.
    EXPECT_EQ(properties.at("$process_person_profile"), false);

    const QDateTime timestamp = QDateTime::fromString(QString::fromStdString(event.at("timestamp")), Qt::ISODateWithMs);
    ASSERT_TRUE(timestamp.isValid());
    EXPECT_EQ(timestamp.timeSpec(), Qt::UTC);
    EXPECT_LE(std::abs(timestamp.secsTo(sentAround)), 60);
}

TEST_F(PosthogClientTest, IdentifyLinksTheAnonymousIdAndResetStartsAFreshOne)
{
    setUp(programConfig());
    const QString anonymousId = client->distinctId();
    const QString firstSession = client->sessionId();
    runTask(client->registerProperty(QStringLiteral("locale"), QStringLiteral("he")));
    runTask(client->identify(QStringLiteral("user-7"), {{QStringLiteral("email"), QStringLiteral("d@example.com")},
                                                        {QStringLiteral("gender"), QStringLiteral("female")}}));
    runTask(client->capture(QStringLiteral("while_signed_in"), {}));
    runTask(client->reset());
    runTask(client->capture(QStringLiteral("after_sign_out"), {}));
    // The three requests may overtake one another on parallel connections.
    ASSERT_TRUE(waitForAnswers(3));
    auto events = eventsByName(server);

    const Json &identify = events.at("$identify").at("properties");
    EXPECT_EQ(identify.at("distinct_id"), "user-7");
    EXPECT_EQ(QString::fromStdString(identify.at("$anon_distinct_id")), anonymousId);
    EXPECT_EQ(identify.at("$set"), Json::parse(R"({"email":"d@example.com","gender":"female"})"));
    EXPECT_FALSE(identify.contains("$process_person_profile"));

    const Json &signedIn = events.at("while_signed_in").at("properties");
    EXPECT_EQ(signedIn.at("distinct_id"), "user-7");
    EXPECT_EQ(signedIn.at("locale"), "he");

    const Json &signedOut = events.at("after_sign_out").at("properties");
    const QString freshId = QString::fromStdString(signedOut.at("distinct_id"));
    EXPECT_TRUE(isUuidV4(freshId));
    EXPECT_NE(freshId, anonymousId);
    EXPECT_FALSE(signedOut.contains("locale"));
    EXPECT_EQ(signedOut.at("$process_person_profile"), false);
    EXPECT_NE(client->sessionId(), firstSession);
}

TEST_F(PosthogClientTest, WaitingEventsGoTogetherWhenTheIntervalPasses)
{
    AnalyticsConfig config = programConfig();
    config.flushAt = 100;
    config.flushInterval = std::chrono::milliseconds(50);
    setUp(config);
    for (const char *name : {"first", "second", "third"})
        runTask(client->capture(QString::fromLatin1(name), {}));
    EXPECT_EQ(client->queuedEventCount(), 3);
    EXPECT_EQ(client->sendsInFlight(), 0);

    ASSERT_TRUE(waitForAnswers(1));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json batch = Json::parse(requests[0].body).at("batch");
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].at("event"), "first");
    EXPECT_EQ(batch[2].at("event"), "third");
    EXPECT_EQ(client->queuedEventCount(), 0);
}

TEST_F(PosthogClientTest, FlushSplitsTheQueueIntoBatchesOfTheMaximumSize)
{
    AnalyticsConfig config = programConfig();
    config.flushAt = 100;
    config.flushInterval = std::chrono::milliseconds(0);
    config.maxBatchSize = 2;
    setUp(config);
    for (int i = 0; i < 5; ++i)
        runTask(client->capture(QStringLiteral("event_%1").arg(i), {}));
    EXPECT_EQ(client->queuedEventCount(), 5);
    runTask(client->flush());
    EXPECT_EQ(client->queuedEventCount(), 0);

    ASSERT_TRUE(waitForAnswers(3));
    std::vector<std::size_t> sizes;
    for (const auto &request : server.requests())
        sizes.push_back(Json::parse(request.body).at("batch").size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 2}));
    EXPECT_EQ(eventsByName(server).size(), 5u);
}

TEST_F(PosthogClientTest, TheOldestWaitingEventsAreDroppedBeyondTheQueueLimit)
{
    AnalyticsConfig config = programConfig();
    config.flushAt = 100;
    config.flushInterval = std::chrono::milliseconds(0);
    config.maxQueueSize = 2;
    setUp(config);
    for (const char *name : {"oldest", "middle", "newest"})
        runTask(client->capture(QString::fromLatin1(name), {}));
    EXPECT_EQ(client->queuedEventCount(), 2);
    runTask(client->flush());
    ASSERT_TRUE(waitForAnswers(1));
    const auto events = eventsByName(server);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(events.contains("oldest"));
}

TEST(PosthogClientFailures, AFailedBatchIsDroppedAndNeverRetried)
{
    // An answer of 500, and a port where nothing listens any more.
    for (const bool serverGone : {false, true}) {
        SCOPED_TRACE(serverGone ? "refused connection" : "server error");
        auto server = std::make_unique<FakeHttpServer>();
        server->respond("POST", "/batch/", 500, R"({"error":"boom"})");
        const QString host = server->baseUrl().toString();
        if (serverGone)
            server.reset();

        PosthogClient client;
        AnalyticsConfig config = analyticsConfigFromBuild();
        config.host = host;
        config.apiKey = QString::fromLatin1(projectKey);
        runTask(client.setup(config));
        std::vector<std::pair<int, bool>> finished;
        QObject::connect(&client, &PosthogClient::batchFinished,
                         [&](int count, bool ok) { finished.emplace_back(count, ok); });

        runTask(client.capture(QStringLiteral("lost"), {}));
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished[0], std::make_pair(1, false));
        EXPECT_EQ(client.queuedEventCount(), 0);

        runTask(client.capture(QStringLiteral("next"), {}));
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
        EXPECT_EQ(finished[1], std::make_pair(1, false));
        if (server) {
            const auto requests = server->requests();
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(Json::parse(requests[1].body).at("batch").size(), 1u);
        }
    }
}

TEST(PosthogClientSetup, FailsWithoutAUsableHostOrKeyAndThenSendsNothing)
{
    FakeHttpServer server;
    const QString goodHost = server.baseUrl().toString();
    const QString goodKey = QString::fromLatin1(projectKey);
    const struct {
        const char *label;
        QString host;
        QString key;
    } cases[] = {
        {"no key", goodHost, QString()},
        {"blank key", goodHost, QStringLiteral("   ")},
        {"no host", QString(), goodKey},
        {"host without scheme", QStringLiteral("127.0.0.1:8000"), goodKey},
        {"not http", QStringLiteral("ftp://127.0.0.1/"), goodKey},
        {"no host name", QStringLiteral("https://"), goodKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        PosthogClient client;
        AnalyticsConfig config = analyticsConfigFromBuild();
        config.host = c.host;
        config.apiKey = c.key;
        EXPECT_THROW(runTask(client.setup(config)), AnalyticsSetupError);
        EXPECT_FALSE(client.isSetUp());
        EXPECT_TRUE(client.sessionId().isEmpty());

        runTask(client.registerProperty(QStringLiteral("locale"), QStringLiteral("he")));
        runTask(client.identify(QStringLiteral("user-1"), {}));
        runTask(client.capture(QStringLiteral("board_opened"), {}));
        runTask(client.flush());
        EXPECT_EQ(client.queuedEventCount(), 0);
        EXPECT_EQ(client.sendsInFlight(), 0);
        EXPECT_TRUE(isUuidV4(client.distinctId()));
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(PosthogClientSetup, TheDefaultBuildHasNoAnalyticsSettingsSoSetUpFails)
{
    const AnalyticsConfig config = analyticsConfigFromBuild();
    if (!config.host.isEmpty() && !config.apiKey.isEmpty())
        GTEST_SKIP() << "this build names an analytics host and key";
    PosthogClient client;
    EXPECT_THROW(runTask(client.setup(config)), AnalyticsSetupError);
}

TEST(PosthogClientSetup, OptedOutClientQueuesNothing)
{
    PosthogClient client;
    AnalyticsConfig config = analyticsConfigFromBuild();
    config.host = QStringLiteral("http://127.0.0.1:9/");
    config.apiKey = QString::fromLatin1(projectKey);
    config.optOut = true;
    config.flushAt = 100;
    runTask(client.setup(config));
    runTask(client.capture(QStringLiteral("board_opened"), {}));
    runTask(client.identify(QStringLiteral("user-1"), {}));
    EXPECT_EQ(client.queuedEventCount(), 0);
    EXPECT_EQ(client.sendsInFlight(), 0);
}

TEST(PosthogClientSetup, BatchAddressIsTheHostWithBatchPath)
{
    const struct {
        const char *host;
        const char *expected;
    } cases[] = {
        {"https://eu.example.com", "https://eu.example.com/batch/"},
        {"https://eu.example.com/", "https://eu.example.com/batch/"},
        {" http://127.0.0.1:8080/ingest?x=1#top ", "http://127.0.0.1:8080/ingest/batch/"},
        {"mailto:someone@example.com", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PosthogClient::batchUrlFor(QString::fromLatin1(c.host)).toString(), QString::fromLatin1(c.expected))
            << c.host;
}

} // namespace
} // namespace kivoru
