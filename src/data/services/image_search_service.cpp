/*
 * Searches pictures through the backend client and saves picked hits, turning JSON answers into
 * records and client exceptions into ImageSearchException. save() wraps _save() and registers it
 * in a process-wide map keyed by hit id, where pendingSaveFor() finds a completion to wait on. A
 * successful save also starts a detached prewarm of the picture. The map has no lock, so saves and
 * lookups belong on one thread.
 */
#include "data/services/image_search_service.h"

#include "core/unhandled_error.h"
#include "data/services/debug_log_service.h"
#include "data/services/http_kivoru_api_client.h"
#include "data/services/media_storage_service.h"
#include "domain/services/api_exceptions.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>

namespace kivoru {

namespace {

// A string is taken as it is because dump() would put quotes around it; other values become their
// JSON text, so an id sent as the number 195893 gives "195893".
QString messageTextOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

bool isAbsent(const Json &object, const char *key)
{
    return !object.contains(key) || object.at(key).is_null();
}

// A JSON number cut to a whole number; anything else is an answer of the wrong shape.
int wholeNumberOf(const Json &value, const char *field)
{
    // Fractions are cut toward zero, so 640.9 gives 640. The float, unsigned and signed cases are
    // read separately because the JSON library stores them as different types.
    if (!value.is_number())
        throw std::runtime_error(std::string("image search: \"") + field + "\" is not a number");
    if (value.is_number_float())
        return int(value.get<double>());
    if (value.is_number_unsigned())
        return int(value.get<std::uint64_t>());
    return int(value.get<std::int64_t>());
}

// The serial tells two saves of the same id apart, so that each removes only its own entry.
struct PendingSave {
    std::uint64_t serial = 0;
    Completion done;
};

// Shared by all service instances, which lets the static pendingSaveFor() find a save started
// through any of them.
std::map<QString, PendingSave> &pendingSaves()
{
    static std::map<QString, PendingSave> saves;
    return saves;
}

std::uint64_t nextSerial()
{
    static std::uint64_t serial = 0;
    return ++serial;
}

// Runs detached, so it takes the id by value and lets no exception out; a failure ends as a
// warning in the debug log.
QCoro::Task<> prewarm(QString id)
{
    try {
        QCoro::Task<bool> ensuring = MediaStorageService::ensurePixabayImage(id);
        co_await ensuring;
    } catch (...) {
        // Nobody awaits the prewarm; the picture views wait for the picture themselves.
        DebugLogService::shared().log(QStringLiteral("[ImageSearch] prewarm %1 failed").arg(id),
                                      std::current_exception(), QStringLiteral("warn"));
    }
}

} // namespace

// --- Records -------------------------------------------------------------------------------

WebImageResult WebImageResult::fromJson(const Json &hit)
{
    if (!hit.is_object())
        throw std::runtime_error("image search: a hit is not an object");
    WebImageResult result;
    result.id = isAbsent(hit, "id") ? QString() : messageTextOf(hit.at("id"));
    if (!isAbsent(hit, "provider"))
        result.provider = messageTextOf(hit.at("provider"));
    if (!isAbsent(hit, "width"))
        result.width = wholeNumberOf(hit.at("width"), "width");
    if (!isAbsent(hit, "height"))
        result.height = wholeNumberOf(hit.at("height"), "height");
    if (!isAbsent(hit, "author"))
        result.author = messageTextOf(hit.at("author"));
    return result;
}

QString WebImageResult::thumbnailUrl(const QString &token) const
{
    QString url = backendBaseUrl() + QStringLiteral("/images/thumb/") + id;
    // Encoding keeps characters with a meaning in a query from changing it: the token "a+b" is
    // sent as "a%2Bb".
    if (!token.isEmpty())
        url += QStringLiteral("?token=") + QString::fromUtf8(QUrl::toPercentEncoding(token));
    return url;
}

QString redactedImageUrl(const QString &url)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // An address without a token is returned unchanged rather than rebuilt from its parsed form.
    if (!query.hasQueryItem(QStringLiteral("token")))
        return url;
    // Every "token" item goes, even a repeated one, and a single masked item is appended:
    // "?token=abc&x=1" becomes "?x=1&token=***".
    query.removeAllQueryItems(QStringLiteral("token"));
    query.addQueryItem(QStringLiteral("token"), QStringLiteral("***"));
    parsed.setQuery(query);
    return parsed.toString();
}

QString imageSearchFailureName(ImageSearchFailure failure)
{
    switch (failure) {
    case ImageSearchFailure::offline:
        return QStringLiteral("offline");
    case ImageSearchFailure::rateLimited:
        return QStringLiteral("rateLimited");
    case ImageSearchFailure::blocked:
        return QStringLiteral("blocked");
    case ImageSearchFailure::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("unavailable");
}

// A wait given with any other kind is dropped. The text is built here and kept as a member so that
// what() can return a pointer that lives as long as the exception.
ImageSearchException::ImageSearchException(ImageSearchFailure failure, std::optional<int> retryAfter)
    : m_failure(failure), m_retryAfter(failure == ImageSearchFailure::rateLimited ? retryAfter : std::nullopt),
      m_text("ImageSearchException(ImageSearchFailure." + imageSearchFailureName(failure).toStdString() + ")")
{
}

// --- Service -------------------------------------------------------------------------------

ImageSearchService::ImageSearchService(std::shared_ptr<KivoruApiClient> client, std::function<QString()> languageCode)
    : m_client(std::move(client)), m_languageCode(std::move(languageCode))
{
}

ImageSearchException ImageSearchService::_mapApiException(const ApiException &error)
{
    QString code;
    std::optional<int> retryAfter;
    const Json &detail = error.detail();
    if (detail.is_object()) {
        if (detail.contains("code") && detail.at("code").is_string())
            code = QString::fromStdString(detail.at("code").get<std::string>());
        // A wait that is not a number, or is negative, counts as none given.
        if (detail.contains("retry_after") && detail.at("retry_after").is_number()) {
            // The range is checked as a double before the cast, since converting a value that int
            // cannot hold is undefined. So 12.7 gives 12 and 0 is kept, while -1 leaves the wait
            // empty.
            const double seconds = detail.at("retry_after").get<double>();
            if (seconds >= 0 && seconds <= double(std::numeric_limits<int>::max()))
                retryAfter = int(seconds);
        }
    }
    // Status 429 wins over the code in the detail, so a 429 that also carries the blocked-term
    // code is still reported as rate limited.
    if (error.statusCode() == 429 || code == QLatin1String("image_search_rate_limited"))
        return ImageSearchException(ImageSearchFailure::rateLimited, retryAfter);
    if (code == QLatin1String("image_search_blocked_term"))
        return ImageSearchException(ImageSearchFailure::blocked);
    return ImageSearchException(ImageSearchFailure::unavailable);
}

QCoro::Task<ImageSearchPage> ImageSearchService::search(QString query, int page, QString imageType)
{
    // The client is copied and the language read before the first suspension; nothing after it
    // touches a member, so the service may go while the search runs.
    const std::shared_ptr<KivoruApiClient> client = m_client;
    const QString language = m_languageCode ? m_languageCode() : QStringLiteral("he");
    Json answer;
    try {
        QCoro::Task<Json> searching = client->searchImages(imageType, page, query, language);
        answer = co_await searching;
    } catch (const OfflineException &) {
        throw ImageSearchException(ImageSearchFailure::offline);
    } catch (const ApiException &error) {
        throw _mapApiException(error);
    }
    if (!answer.is_object())
        throw std::runtime_error("image search: the answer is not an object");
    ImageSearchPage result;
    // The requested page stands unless the answer names its own.
    result.page = page;
    if (!isAbsent(answer, "hits")) {
        const Json &hits = answer.at("hits");
        if (!hits.is_array())
            throw std::runtime_error("image search: \"hits\" is not a list");
        for (const Json &hit : hits)
            result.hits.push_back(WebImageResult::fromJson(hit));
    }
    if (!isAbsent(answer, "page"))
        result.page = wholeNumberOf(answer.at("page"), "page");
    if (!isAbsent(answer, "resolved_query"))
        result.resolvedQuery = messageTextOf(answer.at("resolved_query"));
    if (!isAbsent(answer, "attribution"))
        result.attribution = messageTextOf(answer.at("attribution"));
    co_return result;
}

QCoro::Task<QString> ImageSearchService::_save(QString id)
{
    const std::shared_ptr<KivoruApiClient> client = m_client;
    Json answer;
    try {
        QCoro::Task<Json> saving = client->saveWebImage(id);
        answer = co_await saving;
    } catch (const OfflineException &) {
        throw ImageSearchException(ImageSearchFailure::offline);
    } catch (const ApiException &error) {
        throw _mapApiException(error);
    }
    // An answer that is not an object, or whose "ref" is missing, null or empty, gives an empty
    // reference and so counts as unavailable, although the request itself succeeded.
    const QString reference =
        answer.is_object() && !isAbsent(answer, "ref") ? messageTextOf(answer.at("ref")) : QString();
    if (reference.isEmpty())
        throw ImageSearchException(ImageSearchFailure::unavailable);
    if (const std::optional<QString> pictureId = pixabayIdFromPath(reference))
        prewarm(*pictureId); // not awaited: the picture views wait for it themselves
    co_return reference;
}

QCoro::Task<QString> ImageSearchService::save(WebImageResult hit)
{
    const QString id = hit.id;
    // QCoro tasks start at once, so the request is already under way here. No co_await lies
    // between this and the registration, so the caller gets control back only once the save can be
    // found.
    QCoro::Task<QString> saving = _save(id);
    const std::uint64_t serial = nextSerial();
    Completion done;
    // A second save of the same id replaces the first one's entry, so later lookups wait for the
    // newer save.
    pendingSaves()[id] = PendingSave{serial, done};

    // The failure is held back so that the entry is removed and waiters are released on both
    // outcomes before it is rethrown.
    std::exception_ptr failure;
    QString reference;
    try {
        reference = co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    auto &saves = pendingSaves();
    // If save 1 ends while save 2 of the same id is running, the entry holds serial 2 and stays.
    // Without the comparison, lookups would report the id as finished too early.
    if (const auto entry = saves.find(id); entry != saves.end() && entry->second.serial == serial)
        saves.erase(entry);
    // Completed after the removal, so a waiter that resumes and looks the id up again does not
    // find this finished save.
    done.complete();
    if (failure)
        std::rethrow_exception(failure);
    co_return reference;
}

Completion ImageSearchService::pendingSaveFor(const QString &id)
{
    const auto &saves = pendingSaves();
    if (const auto entry = saves.find(id); entry != saves.end())
        return entry->second.done;
    Completion completed;
    completed.complete();
    return completed;
}

} // namespace kivoru
