#pragma once

// The web picture search that the backend relays to Pixabay, and the save of a picked hit,
// which gives the tile's picture reference "pixabay://<id>". The picture itself is cached by
// MediaStorageService::ensurePixabayImage.

#include "core/json.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/completion.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivoru {

class ApiException;

struct WebImageResult {
    QString id;
    QString provider = QStringLiteral("pixabay");
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> author;

    // One hit of the search answer; throws std::runtime_error for a hit of the wrong shape.
    static WebImageResult fromJson(const Json &hit);
    // backendBaseUrl() + "/images/thumb/" + id, with "?token=" and the encoded token when a
    // token is given. The address carries the token: never write it to a log as it stands
    // (see redactedImageUrl).
    QString thumbnailUrl(const QString &token = {}) const;

    bool operator==(const WebImageResult &) const = default;
};

// An address with the value of its "token" query item replaced by "***", for log lines.
QString redactedImageUrl(const QString &url);

struct ImageSearchPage {
    std::vector<WebImageResult> hits;
    int page = 1;
    QString resolvedQuery;
    QString attribution = QStringLiteral("Pixabay");

    bool operator==(const ImageSearchPage &) const = default;
};

enum class ImageSearchFailure { offline, rateLimited, blocked, unavailable };

// "offline", "rateLimited", "blocked", "unavailable".
QString imageSearchFailureName(ImageSearchFailure failure);

class ImageSearchException : public std::exception {
public:
    explicit ImageSearchException(ImageSearchFailure failure, std::optional<int> retryAfter = std::nullopt);

    ImageSearchFailure failure() const { return m_failure; }
    // Whole seconds; only for rateLimited, when the backend said.
    std::optional<int> retryAfter() const { return m_retryAfter; }
    // "ImageSearchException(ImageSearchFailure.<kind>)".
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    ImageSearchFailure m_failure;
    std::optional<int> m_retryAfter;
    std::string m_text;
};

class ImageSearchService {
public:
    // languageCode gives "he", "ar" or "en" at the time of each search.
    ImageSearchService(std::shared_ptr<KivoruApiClient> client, std::function<QString()> languageCode);

    // One page of hits. Throws ImageSearchException for backend and connection failures;
    // other errors (an answer of the wrong shape) pass on.
    QCoro::Task<ImageSearchPage> search(QString query, int page, QString imageType);
    // Asks the backend to keep the hit for the user; gives the reference ("pixabay://<id>")
    // and starts caching the picture without waiting. Registered as the pending save of the
    // hit's id until it ends. Throws like search.
    QCoro::Task<QString> save(WebImageResult hit);

    // Completes when the latest save of the id has ended (well or not); already complete when
    // none runs. Await a named copy: `Completion done = pendingSaveFor(id); co_await done;`.
    static Completion pendingSaveFor(const QString &id);

    // The failure kind of a backend refusal.
    static ImageSearchException _mapApiException(const ApiException &error);

private:
    QCoro::Task<QString> _save(QString id);

    std::shared_ptr<KivoruApiClient> m_client;
    std::function<QString()> m_languageCode;
};

} // namespace kivoru
