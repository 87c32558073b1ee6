#pragma once

#include "core/json.h"
#include "core/stream.h"
#include "domain/services/auth_session.h"
#include "domain/services/token_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

// A media file fetched from the backend.
struct DownloadedMedia {
    QByteArray bytes;
    // The answer's Content-Type, "application/octet-stream" when it names none.
    QString contentType;
};

// The arguments of the administrators' user list.
struct AdminUsersQuery {
    // The search text; sent trimmed, and not at all when only blanks remain.
    QString q;
    // "boards_count" or "last_login".
    QString sort;
    // "asc" or "desc".
    QString order;
    int page = 1;
    bool includeInternal = false;
};

// The one client of the backend.
//
// Every call fails with ApiException on an answer outside 200-299 and with OfflineException
// without an answer (no connection, a failed look-up or TLS handshake, a reset connection, a
// time-out); see api_exceptions.h. A call that needs an object or a list of objects and gets
// something else fails with JsonTypeError (core/json.h). Ids are sent as one path segment each,
// percent-encoded; an empty id, "." and ".." are refused with std::invalid_argument.
//
// Authenticated calls send the bearer of tokenStore(); an HTTP 401 makes them send the request
// once more with the current token: at once when the token changed since the request went out,
// else when tryRefresh() answers true. Open calls (sign-in, registration, password reset, remote
// configuration, version check, broadcast) send no bearer and are never retried, nor is the
// refresh call.
class KivoruApiClient {
public:
    virtual ~KivoruApiClient() = default;

    // --- Session -------------------------------------------------------------------------

    // The bearer token that authenticated calls send; shared with the session service.
    virtual std::shared_ptr<TokenStore> tokenStore() const = 0;
    // The operation that renews the token (true when a new token is in place). The session
    // service installs it; replacing it does not affect a refresh already running.
    virtual void setRefreshCallback(std::function<QCoro::Task<bool>()> callback) = 0;
    // One token refresh, shared: starts the installed callback when no refresh runs, else
    // waits for the running one; every caller gets its result. False without a callback and
    // when the callback fails. The callback must not wait for tryRefresh() itself.
    virtual QCoro::Task<bool> tryRefresh() = 0;

    // --- Authentication and account ------------------------------------------------------

    // POST "/auth/login?remember_me=true" as a form ("username", "password"), within the
    // sign-in limit; puts the answer's "access_token" into tokenStore() and returns it.
    // An answer without one fails with ApiException(status, "Login failed").
    virtual QCoro::Task<QString> login(QString email, QString password) = 0;
    // POST "/auth/refresh?remember_me=true" with the current bearer, never refreshed itself:
    // the answer's "access_token" (not stored here).
    virtual QCoro::Task<QString> refreshToken() = 0;
    // POST "/auth/register" {"email", "password"}, open. Ready to sign in only when the answer
    // says "verification_required": false; any other answer means a verification e-mail went out.
    virtual QCoro::Task<Registration> registerAccount(QString email, QString password) = 0;
    // POST "/auth/forgot-password" {"email"}, open.
    virtual QCoro::Task<> forgotPassword(QString email) = 0;
    // POST "/auth/exchange": the answer's "exchange_token".
    virtual QCoro::Task<QString> issueExchangeToken() = 0;
    // GET "/users/me": the account object ("id", "role", ...).
    virtual QCoro::Task<Json> me() = 0;
    // DELETE "/users/me" {"email", "password"}.
    virtual QCoro::Task<> deleteMyAccount(QString email, QString password) = 0;

    // --- Remote configuration (open) -----------------------------------------------------

    // GET "/app-config": the configuration object.
    virtual QCoro::Task<Json> fetchAppConfig() = 0;
    // GET "/packs": an object whose "packs" lists the picture packs.
    virtual QCoro::Task<Json> fetchPacks() = 0;
    // GET "/broadcast/current": the answer object ("enabled", "text").
    virtual QCoro::Task<Json> getBroadcast() = 0;
    // GET "/version/check?platform=<platform>&version=<version, encoded>": the answer object
    // ("status", "update_url", "min_supported", "latest").
    virtual QCoro::Task<Json> checkAppVersion(QString platform, QString version) = 0;

    // --- Synchronisation of own and built-in boards ----------------------------------------

    // GET "/sync/boards": the manifest entries.
    virtual QCoro::Task<std::vector<Json>> fetchSyncManifest() = 0;
    // GET "/sync/boards/<id>": the stored board.
    virtual QCoro::Task<Json> fetchSyncBoard(QString boardId) = 0;
    // POST "/sync/boards" with the push items as a list: one result per item.
    virtual QCoro::Task<std::vector<Json>> pushSyncBoards(std::vector<Json> items) = 0;
    // GET "/sync/builtin-boards?language=<he|ar|en>": the manifest entries.
    virtual QCoro::Task<std::vector<Json>> fetchBuiltinManifest(QString language) = 0;
    // GET "/sync/builtin-boards/<id>": the stored board.
    virtual QCoro::Task<Json> fetchBuiltinBoard(QString boardId) = 0;
    // Multipart POST "/sync/media": the fields "media_id", "content_type", "owner_user_id"
    // (only when given) and the file part "file" named after the media id. The limit runs
    // until the answer's headers arrive. The answer object's "id" names the stored media.
    virtual QCoro::Task<Json> uploadMedia(QByteArray bytes, QString contentType, QString mediaId,
                                          std::optional<QString> ownerUserId) = 0;
    // GET "/sync/media/<id>": the raw bytes and their content type. An error answer gives
    // ApiException with the reason phrase; its body is not read.
    virtual QCoro::Task<DownloadedMedia> downloadMedia(QString mediaId) = 0;

    // --- Remote control of patients --------------------------------------------------------

    // GET "/remote-control/controllers".
    virtual QCoro::Task<std::vector<Json>> listControllers() = 0;
    // POST "/remote-control/controllers" {"email"}: the new controller.
    virtual QCoro::Task<Json> addController(QString email) = 0;
    // DELETE "/remote-control/controllers/<id>".
    virtual QCoro::Task<> removeController(QString controllerId) = 0;
    // GET "/remote-control/patients".
    virtual QCoro::Task<std::vector<Json>> listPatients() = 0;
    // GET "/remote-control/patients/<recipient>/boards": the manifest entries.
    virtual QCoro::Task<std::vector<Json>> fetchPatientManifest(QString recipientId) = 0;
    // GET "/remote-control/patients/<recipient>/boards/<board>": the stored board.
    virtual QCoro::Task<Json> fetchPatientBoard(QString recipientId, QString boardId) = 0;
    // POST "/remote-control/patients/<recipient>/boards" with the push items.
    virtual QCoro::Task<std::vector<Json>> pushPatientBoards(QString recipientId, std::vector<Json> items) = 0;
    // POST "/remote-control/patients/<recipient>/boards/copy" {"source_board_ids"}, long limit.
    virtual QCoro::Task<std::vector<Json>> copyBoardsToPatient(QString recipientId, std::vector<QString> boardIds) = 0;

    // --- Administration ------------------------------------------------------------------

    // GET "/admin/users?q=&sort=&order=&page=&page_size=20&include_internal=": the page object.
    virtual QCoro::Task<Json> adminListUsers(AdminUsersQuery query) = 0;
    // GET "/admin/users/<user>/boards".
    virtual QCoro::Task<std::vector<Json>> adminFetchUserBoards(QString userId) = 0;
    // GET "/admin/users/<user>/boards/<board>".
    virtual QCoro::Task<Json> adminFetchUserBoard(QString userId, QString boardId) = 0;
    // GET "/admin/users/<user>/collection/full", long limit.
    virtual QCoro::Task<std::vector<Json>> adminFetchUserCollectionFull(QString userId) = 0;
    // POST "/admin/boards/copy-to-self" {"source_board_ids"}, long limit.
    virtual QCoro::Task<std::vector<Json>> adminCopyBoardsToSelf(std::vector<QString> boardIds) = 0;
    // PUT "/admin/word-overrides/nikud" {"word_hebrew", "word_category", "nikud"}; no marks
    // (null) removes the override.
    virtual QCoro::Task<> adminSetWordNikud(std::optional<QString> nikud, QString wordCategory, QString word) = 0;

    // --- Pictures, translation, AI and reports ---------------------------------------------

    // POST "/images/search" {"q", "image_type", "page", "source_language"}.
    virtual QCoro::Task<Json> searchImages(QString imageType, int page, QString query, QString sourceLanguage) = 0;
    // POST "/images/save" {"id"}: an object whose "ref" is the saved picture.
    virtual QCoro::Task<Json> saveWebImage(QString pictureId) = 0;
    // POST "/translate" {"items", "source_language", "target_language"}: one entry per entry
    // of the answer's "translations" (none for an entry that is not text), or as many nones
    // as items when the answer has no such list.
    virtual QCoro::Task<std::vector<std::optional<QString>>>
    translate(std::vector<QString> items, QString sourceLanguage, QString targetLanguage) = 0;
    // POST "/ai/boards/import" {"imageBase64", "imageMediaType"}, long limit: the board object.
    virtual QCoro::Task<Json> importBoard(QString imageBase64, QString imageMediaType) = 0;
    // POST "/bug-reports/" {"bug_type", "description" (only when given), "info"}.
    virtual QCoro::Task<> reportBug(QString bugType, std::optional<QString> description, Json info) = 0;

    // POST of `body` to `path` (authenticated); the answer's non-empty lines, as they arrive.
    // Nothing is sent until the stream is listened to, and each listener sends its own
    // request; cancelling stops the reading. The limit runs until the answer's headers
    // arrive; after that the stream fails with OfflineException when no line arrives within
    // the idle limit. An answer outside 200-299 ends the stream with ApiException before any
    // line; a malformed UTF-8 sequence ends it with an error of its own. Every error ends the
    // stream (an error event, then done).
    virtual Stream<QString> postNdjsonStream(QString path, Json body) = 0;
};

} // namespace kivoru
