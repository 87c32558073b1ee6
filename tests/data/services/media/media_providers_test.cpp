/*
 * Checks that reading the media storage provider from a container gives the service the session's
 * token and the process-wide recording backend, and that destroying the container ends both. The
 * one test announces a session, then records and downloads a picture inside the container's scope,
 * and downloads another after it. A disposal counter shows when the recorder is released, and the
 * fake server's request list shows which token each download carried.
 */
#include "media_test_support.h"

#include "data/providers/announcing_auth_service.h"
#include "data/providers/media_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "support/fake_http_server.h"

namespace kivoru {
namespace {

using test::resultOf;

class CountingRecorder : public AudioRecorder {
public:
    explicit CountingRecorder(int &disposed) : m_disposed(disposed) {}
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<> start(RecordConfig, QString) override { co_return; }
    QCoro::Task<std::optional<QString>> stop() override { co_return std::nullopt; }
    double currentLevelDb() const override { return -160.0; }
    void dispose() override { ++m_disposed; }

private:
    // Refers to the counter in the CountingRecording that made this recorder, so that object must
    // outlive it; the count can still be read once the recorder is destroyed.
    int &m_disposed;
};

class CountingRecording : public AudioRecording {
public:
    int disposed = 0;
    std::unique_ptr<AudioRecorder> createRecorder() override { return std::make_unique<CountingRecorder>(disposed); }
};

class MediaProvidersTest : public test::MediaDirectoryTest {
protected:
    void TearDown() override
    {
        // The recording instance, token provider and backend address are process-wide, so they are
        // put back even when an assertion ends the test early.
        AudioRecording::setInstance(nullptr);
        MediaStorageService::setAuthTokenProvider({});
        qputenv("KIVORU_BACKEND_URL", m_previousUrl);
        MediaDirectoryTest::TearDown();
    }
    // Read while the fixture is constructed, before the test body changes the variable.
    QByteArray m_previousUrl = qgetenv("KIVORU_BACKEND_URL");
};

TEST_F(MediaProvidersTest, TheServiceDownloadsWithTheSessionsTokenAndReleasesItsRecorderOnDisposal)
{
    test::FakeHttpServer server;
    server.respond("GET", "/api/images/.*", 200, "picture", "image/jpeg");
    qputenv("KIVORU_BACKEND_URL", (server.baseUrl().toString() + QStringLiteral("/api")).toUtf8());
    auto recording = std::make_shared<CountingRecording>();
    AudioRecording::setInstance(recording);
    auto auth = std::make_shared<test::AnnouncingAuthService>();
    auth->announceSession(AuthSession{QStringLiteral("jwt-1"), QStringLiteral("dana@example.org"),
                                      QStringLiteral("u-1"), QStringLiteral("USER")});
    {
        ProviderContainer container{{authServiceProvider.overrideWithValue(auth)}};
        const std::shared_ptr<MediaStorageService> service = container.read(mediaStorageServiceProvider);
        ASSERT_TRUE(resultOf(service->startRecording()));
        ASSERT_TRUE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("p1"))));
        EXPECT_EQ(recording->disposed, 0);
    }
    EXPECT_EQ(recording->disposed, 1) << "the provider's disposal releases the recorder";
    // A different id from p1, so the cached picture cannot answer and a second request has to go
    // out.
    ASSERT_TRUE(resultOf(MediaStorageService::ensurePixabayImage(QStringLiteral("p2"))));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer jwt-1");
    EXPECT_EQ(requests[1].header("Authorization"), "") << "no session once the container is gone";
}

} // namespace
} // namespace kivoru
