#pragma once

// The backend client over HTTP: JSON requests with one shared token refresh, the multipart
// upload and raw download of media files, and streamed answers of newline-delimited JSON.

#include "domain/services/kivoru_api_client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace kivoru {

// Every time limit of the client. A limit runs per attempt: a call retried after a token
// refresh gets a new one.
struct BackendTimeouts {
    // A JSON request up to the end of its answer, a media download up to its last byte, an
    // upload and a streamed request up to the answer's headers.
    std::chrono::milliseconds request{15000};
    // The sign-in request.
    std::chrono::milliseconds signIn{20000};
    // Copies of boards, picture imports and loads of a whole collection.
    std::chrono::milliseconds longCall{90000};
    // A streamed answer: from listening, and after each line, until the next line.
    std::chrono::milliseconds streamIdle{45000};
};

// The backend's base address (ending in "/api"): the environment variable KIVORU_BACKEND_URL
// when set and not empty, else the build setting of the same name.
QString backendBaseUrl();

// Answers, runs on the thread that made it (the interface thread), any number of requests at
// once over one QNetworkAccessManager. Requests in flight keep what they need alive, so the
// client may go before them. It keeps no cookies and writes no log lines.
class HttpKivoruApiClient final : public KivoruApiClient {
public:
    // What _send takes besides the method and the path.
    //
    // Its implicit default constructor is noexcept, as Json's null constructor is. clang-tidy
    // follows that constructor into nlohmann/json's throw for a value type that cannot occur
    // there, and would flag it.
    struct SendOptions { // NOLINT(bugprone-exception-escape): a throw that cannot happen, see above
        // Sends the bearer when a token is held, and refreshes once on 401.
        bool authed = true;
        // Sent as JSON text; null sends no body (and a GET never sends one).
        Json body = nullptr;
        // No refresh and no retry on 401 (the refresh call itself).
        bool skipRefresh = false;
        // None: BackendTimeouts::request.
        std::optional<std::chrono::milliseconds> timeout;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    HttpKivoruApiClient(QString baseUrl, std::shared_ptr<TokenStore> tokens, BackendTimeouts timeouts = {});
    ~HttpKivoruApiClient() override;
    HttpKivoruApiClient(const HttpKivoruApiClient &) = delete;
    HttpKivoruApiClient &operator=(const HttpKivoruApiClient &) = delete;

    QString baseUrl() const;
    BackendTimeouts timeouts() const;

    // The transport under the endpoint methods.
    //
    // The address of `path` (starting with "/", maybe with its own query): the base address
    // followed by the path as text. Nothing is encoded here.
    QUrl _u(const QString &path) const;
    // The headers of a JSON request: "Content-Type: application/json", and the bearer when
    // `authed` and a token is held.
    Headers _headers(bool authed) const;
    // One JSON request ("GET", "POST", "PUT" or "DELETE"; any other method fails with
    // std::invalid_argument "Unsupported method <method>"): the decoded answer, null for an
    // empty one, the text itself for one that is not JSON.
    QCoro::Task<Json> _send(QString method, QString path, SendOptions options);

    std::shared_ptr<TokenStore> tokenStore() const override;
    void setRefreshCallback(std::function<QCoro::Task<bool>()> callback) override;
    QCoro::Task<bool> tryRefresh() override;

    QCoro::Task<QString> login(QString email, QString password) override;
    QCoro::Task<QString> refreshToken() override;
    QCoro::Task<Registration> registerAccount(QString email, QString password) override;
    QCoro::Task<> forgotPassword(QString email) override;
    QCoro::Task<QString> issueExchangeToken() override;
    QCoro::Task<Json> me() override;
    QCoro::Task<> deleteMyAccount(QString email, QString password) override;

    QCoro::Task<Json> fetchAppConfig() override;
    QCoro::Task<Json> fetchPacks() override;
    QCoro::Task<Json> getBroadcast() override;
    QCoro::Task<Json> checkAppVersion(QString platform, QString version) override;

    QCoro::Task<std::vector<Json>> fetchSyncManifest() override;
    QCoro::Task<Json> fetchSyncBoard(QString boardId) override;
    QCoro::Task<std::vector<Json>> pushSyncBoards(std::vector<Json> items) override;
    QCoro::Task<std::vector<Json>> fetchBuiltinManifest(QString language) override;
    QCoro::Task<Json> fetchBuiltinBoard(QString boardId) override;
    QCoro::Task<Json> uploadMedia(QByteArray bytes, QString contentType, QString mediaId,
                                  std::optional<QString> ownerUserId) override;
    QCoro::Task<DownloadedMedia> downloadMedia(QString mediaId) override;

    QCoro::Task<std::vector<Json>> listControllers() override;
    QCoro::Task<Json> addController(QString email) override;
    QCoro::Task<> removeController(QString controllerId) override;
    QCoro::Task<std::vector<Json>> listPatients() override;
    QCoro::Task<std::vector<Json>> fetchPatientManifest(QString recipientId) override;
    QCoro::Task<Json> fetchPatientBoard(QString recipientId, QString boardId) override;
    QCoro::Task<std::vector<Json>> pushPatientBoards(QString recipientId, std::vector<Json> items) override;
    QCoro::Task<std::vector<Json>> copyBoardsToPatient(QString recipientId, std::vector<QString> boardIds) override;

    QCoro::Task<Json> adminListUsers(AdminUsersQuery query) override;
    QCoro::Task<std::vector<Json>> adminFetchUserBoards(QString userId) override;
    QCoro::Task<Json> adminFetchUserBoard(QString userId, QString boardId) override;
    QCoro::Task<std::vector<Json>> adminFetchUserCollectionFull(QString userId) override;
    QCoro::Task<std::vector<Json>> adminCopyBoardsToSelf(std::vector<QString> boardIds) override;
    QCoro::Task<> adminSetWordNikud(std::optional<QString> nikud, QString wordCategory, QString word) override;

    QCoro::Task<Json> searchImages(QString imageType, int page, QString query, QString sourceLanguage) override;
    QCoro::Task<Json> saveWebImage(QString pictureId) override;
    QCoro::Task<std::vector<std::optional<QString>>> translate(std::vector<QString> items, QString sourceLanguage,
                                                               QString targetLanguage) override;
    QCoro::Task<Json> importBoard(QString imageBase64, QString imageMediaType) override;
    QCoro::Task<> reportBug(QString bugType, std::optional<QString> description, Json info) override;

    Stream<QString> postNdjsonStream(QString path, Json body) override;

    // What the client and its requests in flight share; defined in the source file.
    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace kivoru
