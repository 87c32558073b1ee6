// The web picture search of the client against the real server's picture library: the pages,
// hits and refusals as ImageSearchService reads them, and the save and picture the media
// download asks for.
#include "backend/backend_fixture.h"

#include "data/services/image_search_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <fstream>

namespace kivoru {
namespace {

using namespace test;

std::string catBytes(int number)
{
    // The number makes the bytes of each picture different, so the download at the end can be told
    // to be cat-7. The first literal must stay apart from "cat ": a hex escape takes in every hex
    // digit after it, and the "ca" would become part of the last byte.
    return std::string("\xFF\xD8\xFF\xE0", 4) + "cat " + std::to_string(number) + std::string(64, '\0');
}

// 25 photos of cats, words in Hebrew and English; at most three searches a minute; one term
// refused.
void writeCats(const std::filesystem::path &data)
{
    // An ofstream creates no directories, so this has to come before the first picture is written.
    std::filesystem::create_directories(data / "pictures");
    Json pictures = Json::array();
    for (int i = 1; i <= 25; ++i) {
        const std::string id = "cat-" + std::to_string(i);
        std::ofstream(data / "pictures" / (id + ".jpg"), std::ios::binary) << catBytes(i);
        pictures.push_back(Json{{"id", id},
                                {"file", id + ".jpg"},
                                {"type", "photo"},
                                {"words", {{"he", {"חתול"}}, {"en", {"cat"}}}},
                                {"attribution", "Our pictures"},
                                {"author", "Dana"},
                                {"width", 640},
                                {"height", 480}});
    }
    // The stream is a temporary that is closed at the end of the statement, so the index is
    // complete on disk when the function returns.
    std::ofstream(data / "pictures" / "index.json") << Json{{"pictures", pictures}}.dump();
    std::ofstream(data / "settings.json")
        << Json{{"image_search_per_minute", 3}, {"image_search_blocked_terms", {"כלב"}}}.dump();
}

std::optional<ImageSearchFailure> failureOfSearch(ImageSearchService &service, const QString &query,
                                                  std::optional<int> *retryAfter = nullptr)
{
    // Failures of other types pass through and fail the test. An empty result means that the
    // search succeeded, and retryAfter is then left as it was.
    try {
        resultOf(service.search(query, 1, QStringLiteral("photo")));
    } catch (const ImageSearchException &error) {
        if (retryAfter)
            *retryAfter = error.retryAfter();
        return error.failure();
    }
    return std::nullopt;
}

TEST(BackendImageSearch, TheClientReadsPagesRefusalsAndSavedPicturesOfTheServer)
{
    TestBackend backend(false, writeCats);
    auto client =
        std::make_shared<HttpKivoruApiClient>(backend.baseUrl(), std::make_shared<TokenStore>(), roomyLimits());
    const QString email = QStringLiteral("dana@example.org");
    resultOf(client->registerAccount(email, QStringLiteral("correct horse")));
    resultOf(client->login(email, QStringLiteral("correct horse")));
    ImageSearchService service(client, [] { return QStringLiteral("he"); });

    const ImageSearchPage first = resultOf(service.search(QStringLiteral("חתול"), 1, QStringLiteral("photo")));
    // 25 pictures in pages of 20 put 20 hits on page 1 and five on page 2.
    ASSERT_EQ(first.hits.size(), 20u);
    EXPECT_EQ(first.hits[0],
              (WebImageResult{QStringLiteral("cat-1"), QStringLiteral("library"), 640, 480, QStringLiteral("Dana")}));
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.resolvedQuery, QStringLiteral("חתול"));
    EXPECT_EQ(first.attribution, QStringLiteral("Our pictures"));
    const ImageSearchPage second = resultOf(service.search(QStringLiteral("חתול"), 2, QStringLiteral("photo")));
    EXPECT_EQ(second.hits.size(), 5u);
    EXPECT_EQ(second.page, 2);

    // The order of the searches counts. Two have been made, and this refused one uses up the third
    // of the minute, so the next is over the limit although its term is allowed.
    EXPECT_EQ(failureOfSearch(service, QStringLiteral("כלב")), ImageSearchFailure::blocked);
    std::optional<int> retryAfter;
    EXPECT_EQ(failureOfSearch(service, QStringLiteral("חתול"), &retryAfter), ImageSearchFailure::rateLimited);
    // Three searches a minute come to one every 20 seconds, which is the wait expected here.
    EXPECT_EQ(retryAfter, 20);

    const Json saved = resultOf(client->saveWebImage(QStringLiteral("cat-7")));
    EXPECT_EQ(saved, (Json{{"ref", "pixabay://cat-7"}}));

    // What the media download asks for: the picture, with the bearer token.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + QStringLiteral("/images/cat-7")));
    // This needs the sign-in above, because the access token is an optional that is dereferenced
    // without a test. The request bypasses the client, so the header is set by hand.
    request.setRawHeader("Authorization", "Bearer " + client->tokenStore()->accessToken->toUtf8());
    QNetworkReply *reply = network.get(request);
    waitUntil([&] { return reply->isFinished(); }, 5000);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->readAll().toStdString(), catBytes(7));
    reply->deleteLater();
}

TEST_F(BackendTest, WithoutPicturesTheSearchIsUnavailable)
{
    // Signing in first rules out a missing account as the reason for the refusal.
    signUpAndIn();
    ImageSearchService service(client, [] { return QStringLiteral("en"); });
    EXPECT_EQ(failureOfSearch(service, QStringLiteral("cat")), ImageSearchFailure::unavailable);
}

} // namespace
} // namespace kivoru
