#pragma once

#include "board_sync.h"
#include "crypto.h"
#include "email_address.h"
#include "guessing.h"
#include "http_util.h"
#include "kivoru_server/server.h"
#include "picture_search.h"
#include "server_log.h"
#include "settings.h"
#include "stop_signal.h"
#include "store.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivoru::server {

// The endpoints under "/api": routing by the request target's path, the handlers, and the
// answers for unknown paths (404), other methods (405) and endpoints this server does not
// serve yet (501).
class Api {
public:
    // linkBase: where the links written to the log point, without "/api".
    Api(const ServerOptions &options, Store &store, const SigningKey &key, ServerLog &log, StopSignal &stopSignal,
        std::string linkBase);

    void handle(const httplib::Request &req, httplib::Response &res);

private:
    using Handler = void (Api::*)(const httplib::Request &, httplib::Response &);
    struct Route {
        std::string method;
        std::vector<std::string> pattern; // "*": one segment; a last "**": any rest
        Handler handler;
    };

    void route(const std::string &method, const std::string &pattern, Handler handler);
    static bool matches(const std::vector<std::string> &pattern, const std::vector<std::string> &segments);

    std::chrono::system_clock::time_point now() const;
    std::int64_t nowSeconds() const;
    std::int64_t nowMs() const;
    std::string issueAccessToken(const UserRecord &user, const std::string &sessionId, std::int64_t generation) const;
    std::int64_t staleSessionsBeforeMs() const;
    // A new session of the account and its first token.
    std::string startSession(const UserRecord &user);
    // The account of the request's bearer token; answers 401 (or 403) and gives nothing else.
    std::optional<UserRecord> authenticate(const httplib::Request &req, httplib::Response &res);
    // The account and the request's JSON object body; answers 401, 400 or 422 and gives nothing
    // else.
    std::optional<std::pair<UserRecord, Json>> authenticatedBody(const httplib::Request &req, httplib::Response &res);
    // Takes one attempt from the bucket of `what` for `who`; when it is empty, answers 429 with
    // Retry-After and gives true.
    bool tooMany(httplib::Response &res, const char *what, const std::string &who, const RateLimit &limit);
    // Answers 429 and gives true while failed sign-ins make the account wait.
    bool mustWait(httplib::Response &res, const UserRecord &user);
    // Checks the password in turn with other hashes and counts consecutive failures.
    bool passwordMatches(const UserRecord &user, const std::string &password);
    std::string newPasswordHash(const std::string &password);
    bool mayNotSignIn(const UserRecord &user) const;
    std::string roleFor(const std::string &email) const;
    std::string link(const std::string &path, const std::string &token) const;
    // Runs the reader over settings.json; a broken file or member answers 500 and is logged.
    template <class Reader> void withSettings(httplib::Response &res, Reader reader);

    void login(const httplib::Request &req, httplib::Response &res);
    void registerAccount(const httplib::Request &req, httplib::Response &res);
    void verifyEmail(const httplib::Request &req, httplib::Response &res);
    void refresh(const httplib::Request &req, httplib::Response &res);
    void forgotPassword(const httplib::Request &req, httplib::Response &res);
    void resetPasswordPage(const httplib::Request &req, httplib::Response &res);
    void resetPassword(const httplib::Request &req, httplib::Response &res);
    void issueExchangeToken(const httplib::Request &req, httplib::Response &res);
    void redeemExchangeToken(const httplib::Request &req, httplib::Response &res);
    void logout(const httplib::Request &req, httplib::Response &res);
    void me(const httplib::Request &req, httplib::Response &res);
    void deleteMe(const httplib::Request &req, httplib::Response &res);
    void appConfig(const httplib::Request &req, httplib::Response &res);
    void packs(const httplib::Request &req, httplib::Response &res);
    void broadcast(const httplib::Request &req, httplib::Response &res);
    void versionCheck(const httplib::Request &req, httplib::Response &res);
    void searchImages(const httplib::Request &req, httplib::Response &res);
    void saveImage(const httplib::Request &req, httplib::Response &res);
    void image(const httplib::Request &req, httplib::Response &res);
    void imageThumbnail(const httplib::Request &req, httplib::Response &res);
    void syncManifest(const httplib::Request &req, httplib::Response &res);
    void syncBoard(const httplib::Request &req, httplib::Response &res);
    void pushBoards(const httplib::Request &req, httplib::Response &res);
    void uploadMedia(const httplib::Request &req, httplib::Response &res);
    void downloadMedia(const httplib::Request &req, httplib::Response &res);
    void builtinManifest(const httplib::Request &req, httplib::Response &res);
    void builtinBoard(const httplib::Request &req, httplib::Response &res);
    void notServedYet(const httplib::Request &req, httplib::Response &res);

    void testRespond(const httplib::Request &req, httplib::Response &res);
    void testNdjson(const httplib::Request &req, httplib::Response &res);
    void testEcho(const httplib::Request &req, httplib::Response &res);
    void testDelay(const httplib::Request &req, httplib::Response &res);

    ServerOptions m_options;
    std::vector<std::string> m_adminEmails;
    Store &m_store;
    const SigningKey &m_key;
    ServerLog &m_log;
    StopSignal &m_stopSignal;
    std::string m_linkBase;
    std::vector<Route> m_routes;
    RateLimiter m_limiter;
    HashingQueue m_hashing;
    std::unique_ptr<PictureSearch> m_pictures;
    MediaFolder m_media;
};

} // namespace kivoru::server
