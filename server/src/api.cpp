#include "api.h"

#include "jwt.h"
#include "picture_library.h"
#include "picture_words.h"
#include "version.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kivoru::server {

namespace {

constexpr std::int64_t resetLinkLifetimeMs = 3600LL * 1000;
constexpr std::int64_t verificationLinkLifetimeMs = 7LL * 24 * 3600 * 1000;
constexpr std::size_t minimumPasswordLength = 6;
constexpr std::size_t maximumPasswordLength = 1024;
constexpr std::int64_t longestTestDelayMs = 10LL * 60 * 1000;

const char *const notAuthenticated = "Not authenticated";
const char *const tokenExpired = "Token expired";
const char *const incorrectCredentials = "Incorrect email or password";
const char *const emailNotVerified = "Email not verified";
const char *const tryLater = "Too many attempts; try again later";

std::int64_t msOf(std::chrono::seconds duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

void answerTooMany(httplib::Response &res, std::chrono::milliseconds wait, const char *detail)
{
    const auto seconds = std::max<std::int64_t>(1, (wait.count() + 999) / 1000);
    res.set_header("Retry-After", std::to_string(seconds));
    answerDetail(res, 429, detail);
}

std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> segments;
    if (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (path.empty() || path == "/") {
        return segments;
    }
    std::size_t start = 1;
    while (true) {
        const auto end = path.find('/', start);
        segments.emplace_back(path.substr(start, end == std::string_view::npos ? path.size() - start : end - start));
        if (end == std::string_view::npos) {
            return segments;
        }
        start = end + 1;
    }
}

// Characters, not bytes: a UTF-8 continuation byte does not start one.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void checkPassword(const std::string &password, const char *field, ValidationErrors &errors)
{
    const auto length = characterCount(password);
    if (length < minimumPasswordLength) {
        errors.add({"body", field}, "Password must be at least 6 characters long", "string_too_short");
    } else if (length > maximumPasswordLength) {
        errors.add({"body", field}, "Password must be at most 1024 characters long", "string_too_long");
    }
}

void refuse(httplib::Response &res, int status, const char *detail)
{
    answerDetail(res, status, detail);
    if (status == 401) {
        res.set_header("WWW-Authenticate", "Bearer");
    }
}

// The last segment of the request's path, percent-decoded.
std::string lastPathSegment(const httplib::Request &req)
{
    std::string path = rawPath(req);
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return formDecode(std::string_view(path).substr(path.rfind('/') + 1));
}

// The segment at `index` of the request's path after "/api", percent-decoded after the split,
// so an encoded "/" stays inside its segment.
std::string decodedSegment(const httplib::Request &req, std::size_t index)
{
    const std::string path = rawPath(req);
    const auto segments = splitPath(std::string_view(path).substr(std::string_view("/api").size()));
    return index < segments.size() ? pathDecode(segments[index]) : std::string();
}

// The content of a part of a multipart form, when the form has one of that name.
std::optional<std::string> formPart(const httplib::Request &req, const char *name)
{
    if (!req.has_file(name)) {
        return std::nullopt;
    }
    return req.get_file_value(name).content;
}

void noStore(httplib::Response &res)
{
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
}

} // namespace

Api::Api(const ServerOptions &options, Store &store, const SigningKey &key, ServerLog &log, StopSignal &stopSignal,
         std::string linkBase)
    : m_options(options), m_store(store), m_key(key), m_log(log), m_stopSignal(stopSignal),
      m_linkBase(std::move(linkBase)), m_hashing(options.passwordHashingSlots),
      m_pictures(std::make_unique<PictureSearch>(options, log)), m_media(options.dataDirectory / "sync-media")
{
    for (const auto &email : options.adminEmails) {
        m_adminEmails.push_back(normaliseEmail(email));
    }

    route("POST", "/auth/login", &Api::login);
    route("POST", "/auth/register", &Api::registerAccount);
    route("GET", "/auth/verify", &Api::verifyEmail);
    route("POST", "/auth/refresh", &Api::refresh);
    route("POST", "/auth/logout", &Api::logout);
    route("POST", "/auth/forgot-password", &Api::forgotPassword);
    route("GET", "/auth/reset-password", &Api::resetPasswordPage);
    route("POST", "/auth/reset-password", &Api::resetPassword);
    route("POST", "/auth/exchange", &Api::issueExchangeToken);
    route("POST", "/auth/exchange/redeem", &Api::redeemExchangeToken);
    route("GET", "/users/me", &Api::me);
    route("DELETE", "/users/me", &Api::deleteMe);
    route("GET", "/app-config", &Api::appConfig);
    route("GET", "/packs", &Api::packs);
    route("GET", "/broadcast/current", &Api::broadcast);
    route("GET", "/version/check", &Api::versionCheck);
    route("POST", "/images/search", &Api::searchImages);
    route("POST", "/images/save", &Api::saveImage);
    route("GET", "/images/thumb/*", &Api::imageThumbnail);
    route("GET", "/images/*", &Api::image);
    route("GET", "/sync/boards", &Api::syncManifest);
    route("POST", "/sync/boards", &Api::pushBoards);
    route("GET", "/sync/boards/*", &Api::syncBoard);
    route("POST", "/sync/media", &Api::uploadMedia);
    route("GET", "/sync/media/*", &Api::downloadMedia);
    route("GET", "/sync/builtin-boards", &Api::builtinManifest);
    route("GET", "/sync/builtin-boards/*", &Api::builtinBoard);

    // Endpoints of the client that this server does not serve yet.
    const std::pair<const char *, const char *> unserved[] = {
        {"GET", "/remote-control/controllers"},
        {"POST", "/remote-control/controllers"},
        {"DELETE", "/remote-control/controllers/*"},
        {"GET", "/remote-control/patients"},
        {"GET", "/remote-control/patients/*/boards"},
        {"POST", "/remote-control/patients/*/boards"},
        {"GET", "/remote-control/patients/*/boards/*"},
        {"POST", "/remote-control/patients/*/boards/copy"},
        {"GET", "/admin/users"},
        {"GET", "/admin/users/*/boards"},
        {"GET", "/admin/users/*/boards/*"},
        {"GET", "/admin/users/*/collection/full"},
        {"POST", "/admin/boards/copy-to-self"},
        {"PUT", "/admin/word-overrides/nikud"},
        {"POST", "/translate"},
        {"POST", "/ai/boards/import"},
        {"POST", "/ai/boards/generate-set"},
        {"POST", "/ai/boards/generate-row"},
        {"POST", "/ai/boards/edit"},
        {"POST", "/bug-reports"},
    };
    for (const auto &[method, pattern] : unserved) {
        route(method, pattern, &Api::notServedYet);
    }

    if (options.testEndpoints) {
        route("POST", "/test/respond", &Api::testRespond);
        route("POST", "/test/ndjson", &Api::testNdjson);
        for (const char *method : {"GET", "POST", "PUT", "DELETE"}) {
            route(method, "/test/echo/**", &Api::testEcho);
        }
        route("GET", "/test/delay", &Api::testDelay);
    }
}

void Api::route(const std::string &method, const std::string &pattern, Handler handler)
{
    m_routes.push_back(Route{method, splitPath(pattern), handler});
}

bool Api::matches(const std::vector<std::string> &pattern, const std::vector<std::string> &segments)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "**") {
            return true;
        }
        if (i >= segments.size()) {
            return false;
        }
        if (pattern[i] == "*" ? segments[i].empty() : pattern[i] != segments[i]) {
            return false;
        }
    }
    return pattern.size() == segments.size();
}

void Api::handle(const httplib::Request &req, httplib::Response &res)
{
    const std::string path = rawPath(req);
    constexpr std::string_view prefix = "/api";
    if (path.compare(0, prefix.size(), prefix) != 0 || (path.size() > prefix.size() && path[prefix.size()] != '/')) {
        answerDetail(res, 404, "Not Found");
        return;
    }
    const auto segments = splitPath(std::string_view(path).substr(prefix.size()));
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    std::vector<std::string> allowed;
    for (const auto &candidate : m_routes) {
        if (!matches(candidate.pattern, segments)) {
            continue;
        }
        if (candidate.method == method) {
            (this->*candidate.handler)(req, res);
            return;
        }
        if (std::find(allowed.begin(), allowed.end(), candidate.method) == allowed.end()) {
            allowed.push_back(candidate.method);
        }
    }
    if (allowed.empty()) {
        answerDetail(res, 404, "Not Found");
        return;
    }
    std::string allow;
    for (const auto &name : allowed) {
        allow += (allow.empty() ? "" : ", ") + name;
    }
    res.set_header("Allow", allow);
    answerDetail(res, 405, "Method Not Allowed");
}

std::chrono::system_clock::time_point Api::now() const
{
    return m_options.now ? m_options.now() : std::chrono::system_clock::now();
}

std::int64_t Api::nowSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
}

std::int64_t Api::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

std::string Api::issueAccessToken(const UserRecord &user, const std::string &sessionId, std::int64_t generation) const
{
    AccessClaims claims;
    claims.userId = user.id;
    claims.email = user.email;
    claims.role = user.role;
    claims.issuedAt = nowSeconds();
    // "exp" is what the client reads to keep or drop a stored session, so it is the end of
    // the token's use for a refresh; ordinary calls end accessTokenLifetime after "iat".
    claims.expiresAt = claims.issuedAt + m_options.refreshLifetime.count();
    claims.version = user.tokenVersion;
    claims.sessionId = sessionId;
    claims.generation = generation;
    return signAccessToken(claims, m_key);
}

std::int64_t Api::staleSessionsBeforeMs() const
{
    // A session not renewed for this long has no token left that could renew it.
    return nowMs() - msOf(m_options.refreshLifetime) - msOf(m_options.refreshGrace);
}

std::string Api::startSession(const UserRecord &user)
{
    const auto session = m_store.createSession(user.id, nowMs(), staleSessionsBeforeMs());
    return issueAccessToken(user, session.id, session.generation);
}

bool Api::mayNotSignIn(const UserRecord &user) const
{
    return m_options.requireEmailVerification && !user.verified;
}

std::optional<std::pair<UserRecord, Json>> Api::authenticatedBody(const httplib::Request &req, httplib::Response &res)
{
    auto user = authenticate(req, res);
    if (!user) {
        return std::nullopt;
    }
    auto body = jsonObjectBody(req, res);
    if (!body) {
        return std::nullopt;
    }
    return std::pair{std::move(*user), std::move(*body)};
}

std::optional<UserRecord> Api::authenticate(const httplib::Request &req, httplib::Response &res)
{
    const auto token = bearerToken(req);
    const auto claims = token ? readAccessToken(*token, m_key) : std::nullopt;
    if (!claims) {
        refuse(res, 401, notAuthenticated);
        return std::nullopt;
    }
    if (nowSeconds() > claims->expiresAt || nowSeconds() > claims->issuedAt + m_options.accessTokenLifetime.count()) {
        refuse(res, 401, tokenExpired);
        return std::nullopt;
    }
    auto user = m_store.userById(claims->userId);
    if (!user || user->tokenVersion != claims->version) {
        refuse(res, 401, notAuthenticated);
        return std::nullopt;
    }
    const auto session = claims->sessionId.empty() ? m_store.sessionOfLegacyToken(tokenDigest(*token))
                                                   : m_store.session(claims->sessionId);
    const bool ended = session ? session->revoked || session->userId != user->id : !claims->sessionId.empty();
    if (ended) {
        refuse(res, 401, notAuthenticated);
        return std::nullopt;
    }
    if (mayNotSignIn(*user)) {
        refuse(res, 403, emailNotVerified);
        return std::nullopt;
    }
    return user;
}

bool Api::tooMany(httplib::Response &res, const char *what, const std::string &who, const RateLimit &limit)
{
    const auto wait = m_limiter.take(std::string(what) + "|" + who, limit, now());
    if (!wait) {
        return false;
    }
    answerTooMany(res, *wait, tryLater);
    return true;
}

bool Api::mustWait(httplib::Response &res, const UserRecord &user)
{
    const auto wait = signInWait(m_options.guessing, user.failedSignIns, user.lastFailedSignInMs, nowMs());
    if (wait.untilReset) {
        answerDetail(res, 429, "Too many failed sign-ins; reset the password to sign in again");
        return true;
    }
    if (wait.wait.count() > 0) {
        answerTooMany(res, wait.wait, tryLater);
        return true;
    }
    return false;
}

bool Api::passwordMatches(const UserRecord &user, const std::string &password)
{
    const bool matches = m_hashing.run([&] { return verifyPassword(user.passwordHash, password); });
    if (matches) {
        if (user.failedSignIns != 0) {
            m_store.clearFailedSignIns(user.id);
        }
        return true;
    }
    const int failures = m_store.recordFailedSignIn(user.id, nowMs());
    if (startsLockout(m_options.guessing, failures)) {
        m_log.note("Sign-in of " + logSafe(user.email) + " locked for " +
                   std::to_string(m_options.guessing.lockoutDuration.count()) + " s after " + std::to_string(failures) +
                   " failed attempts in a row");
    } else if (failures == m_options.guessing.maximumFailures) {
        m_log.note("Sign-in of " + logSafe(user.email) + " refused until a password reset after " +
                   std::to_string(failures) + " failed attempts in a row");
    }
    return false;
}

std::string Api::newPasswordHash(const std::string &password)
{
    return m_hashing.run(
        [&] { return hashPassword(password, m_options.fastPasswordHashing, m_options.passwordHashMemoryBytes); });
}

std::string Api::roleFor(const std::string &email) const
{
    return std::find(m_adminEmails.begin(), m_adminEmails.end(), email) != m_adminEmails.end() ? "ADMIN" : "USER";
}

std::string Api::link(const std::string &path, const std::string &token) const
{
    return m_linkBase + "/api" + path + "?token=" + token;
}

void Api::login(const httplib::Request &req, httplib::Response &res)
{
    const auto fields = parseForm(isFormBody(req) ? std::string_view(req.body) : std::string_view());
    ValidationErrors errors;
    for (const char *name : {"username", "password"}) {
        if (fields.find(name) == fields.end()) {
            errors.add({"body", name}, "Field required", "missing");
        }
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    const auto &limits = m_options.guessing;
    const std::string email = normaliseEmail(fields.at("username"));
    if (tooMany(res, "sign-in", req.remote_addr, limits.signInPerAddress) ||
        tooMany(res, "sign-in-account", email, limits.signInPerAccount)) {
        return;
    }
    const auto user = m_store.userByEmail(email);
    if (!user || Store::isBuiltinPatient(user->id)) {
        refuse(res, 404, "No account found for this email");
        return;
    }
    if (mustWait(res, *user)) {
        return;
    }
    if (!passwordMatches(*user, fields.at("password"))) {
        refuse(res, 401, incorrectCredentials);
        return;
    }
    if (mayNotSignIn(*user)) {
        refuse(res, 403, emailNotVerified);
        return;
    }
    m_store.recordLogin(user->id, nowSeconds());
    answerJson(res, 200, Json{{"access_token", startSession(*user)}, {"token_type", "bearer"}});
}

void Api::registerAccount(const httplib::Request &req, httplib::Response &res)
{
    const auto body = jsonObjectBody(req, res);
    if (!body) {
        return;
    }
    ValidationErrors errors;
    const auto emailField = textField(*body, "email", errors);
    const auto password = textField(*body, "password", errors);
    const std::string email = emailField ? normaliseEmail(*emailField) : std::string();
    if (emailField && !isValidEmail(email)) {
        errors.add({"body", "email"}, "value is not a valid email address", "value_error");
    }
    if (password) {
        checkPassword(*password, "password", errors);
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    if (tooMany(res, "sign-up", req.remote_addr, m_options.guessing.signUpPerAddress) ||
        tooMany(res, "sign-up-account", email, m_options.guessing.signUpPerAccount)) {
        return;
    }
    if (m_store.userByEmail(email)) {
        refuse(res, 400, "Email already registered");
        return;
    }
    const std::string hash = newPasswordHash(*password);
    const auto user =
        m_store.createUser(email, hash, roleFor(email), !m_options.requireEmailVerification, nowSeconds());
    if (!user) {
        refuse(res, 400, "Email already registered");
        return;
    }
    if (m_options.requireEmailVerification) {
        const std::string token = newRandomToken();
        m_store.addOneTimeToken(tokenDigest(token), user->id, OneTimePurpose::verifyEmail,
                                nowMs() + verificationLinkLifetimeMs, nowMs());
        m_log.ownerOnly("E-mail verification link for " + logSafe(email) +
                        " (this server sends no e-mail, so the link is written here; open it to verify): " +
                        link("/auth/verify", token));
    }
    m_log.note("Account registered: " + logSafe(email));
    // The client tells the person whether to look for an e-mail or to sign in now.
    answerJson(
        res, 201,
        Json{{"id", user->id}, {"email", user->email}, {"verification_required", m_options.requireEmailVerification}});
}

void Api::verifyEmail(const httplib::Request &req, httplib::Response &res)
{
    noStore(res);
    const std::string token = req.get_param_value("token");
    const auto user = token.empty() ? std::nullopt : m_store.verifyEmail(tokenDigest(token), nowMs());
    if (!user) {
        answerHtml(res, 400, "Link not valid", "This verification link is invalid, already used or expired.");
        return;
    }
    m_log.note("E-mail verified: " + logSafe(user->email));
    answerHtml(res, 200, "E-mail verified",
               "Your e-mail address " + user->email + " is verified. You can sign in to Kivoru now.");
}

void Api::refresh(const httplib::Request &req, httplib::Response &res)
{
    if (tooMany(res, "refresh", req.remote_addr, m_options.guessing.refreshPerAddress)) {
        return;
    }
    const auto token = bearerToken(req);
    const auto claims = token ? readAccessToken(*token, m_key) : std::nullopt;
    if (!claims) {
        refuse(res, 401, notAuthenticated);
        return;
    }
    if (tooMany(res, "refresh-account", claims->userId, m_options.guessing.refreshPerAccount)) {
        return;
    }
    const bool legacy = claims->sessionId.empty();
    if (nowSeconds() > claims->expiresAt + m_options.refreshGrace.count()) {
        refuse(res, 401, tokenExpired);
        return;
    }
    const auto user = m_store.userById(claims->userId);
    if (!user || user->tokenVersion != claims->version) {
        refuse(res, 401, notAuthenticated);
        return;
    }
    if (mayNotSignIn(*user)) {
        refuse(res, 403, emailNotVerified);
        return;
    }
    // A token from before sessions existed becomes generation 0 of a session of its own.
    const std::vector<unsigned char> legacyDigest = legacy ? tokenDigest(*token) : std::vector<unsigned char>();
    const auto session =
        legacy ? std::optional(m_store.createSession(user->id, nowMs(), staleSessionsBeforeMs(), &legacyDigest))
               : m_store.session(claims->sessionId);
    if (!session || session->userId != user->id) {
        refuse(res, 401, notAuthenticated);
        return;
    }
    if (nowMs() - session->createdAtMs > msOf(m_options.sessionLifetime)) {
        refuse(res, 401, tokenExpired);
        return;
    }
    const auto [outcome, generation] =
        m_store.renewSession(session->id, legacy ? 0 : claims->generation, nowMs(), msOf(m_options.refreshReuseGrace));
    if (outcome == Renewal::reused) {
        m_log.note("A spent token of " + logSafe(user->email) + " was presented again: its session is revoked");
    }
    if (outcome != Renewal::renewed && outcome != Renewal::replayed) {
        refuse(res, 401, notAuthenticated);
        return;
    }
    answerJson(res, 200,
               Json{{"access_token", issueAccessToken(*user, session->id, generation)}, {"token_type", "bearer"}});
}

void Api::logout(const httplib::Request &req, httplib::Response &res)
{
    // The session ends even when its token is past its time for ordinary calls.
    const auto token = bearerToken(req);
    const auto claims = token ? readAccessToken(*token, m_key) : std::nullopt;
    if (!claims) {
        refuse(res, 401, notAuthenticated);
        return;
    }
    if (claims->sessionId.empty()) {
        const std::vector<unsigned char> digest = tokenDigest(*token);
        const auto session = m_store.createSession(claims->userId, nowMs(), staleSessionsBeforeMs(), &digest);
        m_store.revokeSession(session.id, nowMs());
    } else {
        m_store.revokeSession(claims->sessionId, nowMs());
    }
    res.status = 204;
}

void Api::forgotPassword(const httplib::Request &req, httplib::Response &res)
{
    const auto body = jsonObjectBody(req, res);
    if (!body) {
        return;
    }
    ValidationErrors errors;
    const auto emailField = textField(*body, "email", errors);
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    const std::string email = normaliseEmail(*emailField);
    // Limited alike whether the account exists or not, so a 429 tells nothing.
    if (tooMany(res, "reset", req.remote_addr, m_options.guessing.resetPerAddress) ||
        tooMany(res, "reset-account", email, m_options.guessing.resetPerAccount)) {
        return;
    }
    if (const auto user = m_store.userByEmail(email)) {
        const std::string token = newRandomToken();
        m_store.addOneTimeToken(tokenDigest(token), user->id, OneTimePurpose::resetPassword,
                                nowMs() + resetLinkLifetimeMs, nowMs());
        m_log.ownerOnly("Password-reset link for " + logSafe(email) +
                        " (this server sends no e-mail, so the link is written here; valid for one hour, "
                        "once, and only until a newer one): " +
                        link("/auth/reset-password", token));
    }
    answerDetail(res, 202, "If an account exists for this address, a password-reset link has been sent.");
}

void Api::resetPasswordPage(const httplib::Request &req, httplib::Response &res)
{
    noStore(res);
    const std::string token = req.get_param_value("token");
    if (token.empty() || !m_store.peekOneTimeToken(tokenDigest(token), OneTimePurpose::resetPassword, nowMs())) {
        answerHtml(res, 400, "Link not valid",
                   "This password-reset link is invalid, already used or expired. Ask for a new one "
                   "in Kivoru.");
        return;
    }
    answerHtml(res, 200, "Choose a new password", "Enter the new password for your Kivoru account.",
               "<form method=\"post\" action=\"reset-password\">"
               "<input type=\"hidden\" name=\"token\" value=\"" +
                   htmlEscape(token) +
                   "\">"
                   "<label for=\"password\">New password (at least 6 characters)</label>"
                   "<input id=\"password\" type=\"password\" name=\"password\" minlength=\"6\" "
                   "required autocomplete=\"new-password\">"
                   "<button type=\"submit\">Set the new password</button></form>");
}

void Api::resetPassword(const httplib::Request &req, httplib::Response &res)
{
    noStore(res);
    const bool form = isFormBody(req);
    std::optional<std::string> token;
    std::optional<std::string> password;
    ValidationErrors errors;
    if (form) {
        const auto fields = parseForm(req.body);
        for (auto [name, target] : {std::pair{"token", &token}, std::pair{"password", &password}}) {
            if (const auto found = fields.find(name); found != fields.end()) {
                *target = found->second;
            } else {
                errors.add({"body", name}, "Field required", "missing");
            }
        }
    } else {
        const auto body = jsonObjectBody(req, res);
        if (!body) {
            return;
        }
        token = textField(*body, "token", errors);
        password = textField(*body, "password", errors);
    }
    if (password) {
        checkPassword(*password, "password", errors);
    }
    const auto refuseWith = [&](int status, const std::string &message, const Json &detail) {
        if (form) {
            answerHtml(res, status, "Password not changed", message);
        } else {
            answerDetail(res, status, detail);
        }
    };
    if (!errors.empty()) {
        if (form) {
            refuseWith(422,
                       "The new password must have at least 6 characters (and at most 1024). "
                       "Go back and try again.",
                       nullptr);
        } else {
            errors.answer(res);
        }
        return;
    }
    const std::string invalidLink = "This password-reset link is invalid, already used or expired.";
    const auto digest = tokenDigest(*token);
    if (!m_store.peekOneTimeToken(digest, OneTimePurpose::resetPassword, nowMs())) {
        refuseWith(400, invalidLink, invalidLink);
        return;
    }
    const std::string hash = newPasswordHash(*password);
    const auto user = m_store.resetPassword(digest, hash, nowMs());
    if (!user) {
        refuseWith(400, invalidLink, invalidLink);
        return;
    }
    m_log.note("Password reset: " + logSafe(user->email));
    if (form) {
        answerHtml(res, 200, "Password changed",
                   "Your password has been changed. Sign in to Kivoru with the new password.");
    } else {
        answerDetail(res, 200, "Password has been reset");
    }
}

void Api::issueExchangeToken(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    const std::string token = newRandomToken();
    const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(m_options.exchangeTokenLifetime);
    m_store.addExchangeToken(tokenDigest(token), user->id, user->tokenVersion, nowMs() + lifetime.count(), nowMs());
    answerJson(res, 200, Json{{"exchange_token", token}, {"expires_in", m_options.exchangeTokenLifetime.count()}});
}

void Api::redeemExchangeToken(const httplib::Request &req, httplib::Response &res)
{
    const auto body = jsonObjectBody(req, res);
    if (!body) {
        return;
    }
    ValidationErrors errors;
    const auto token = textField(*body, "exchange_token", errors);
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    const auto user = m_store.redeemExchangeToken(tokenDigest(*token), nowMs());
    if (!user) {
        refuse(res, 401, "Invalid or expired exchange token");
        return;
    }
    if (mayNotSignIn(*user)) {
        refuse(res, 403, emailNotVerified);
        return;
    }
    answerJson(res, 200, Json{{"access_token", startSession(*user)}, {"token_type", "bearer"}});
}

void Api::me(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    answerJson(res, 200, Json{{"id", user->id}, {"email", user->email}, {"role", user->role}});
}

void Api::deleteMe(const httplib::Request &req, httplib::Response &res)
{
    const auto request = authenticatedBody(req, res);
    if (!request) {
        return;
    }
    const auto &[user, body] = *request;
    ValidationErrors errors;
    const auto email = textField(body, "email", errors);
    const auto password = textField(body, "password", errors);
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    if (normaliseEmail(*email) != user.email) {
        answerDetail(res, 400, Json{{"code", "email_mismatch"}});
        return;
    }
    if (mustWait(res, user)) {
        return;
    }
    if (!passwordMatches(user, *password)) {
        refuse(res, 401, incorrectCredentials);
        return;
    }
    const auto mediaIds = m_store.mediaIdsOf(user.id);
    m_store.deleteUser(user.id);
    for (const auto &id : mediaIds) {
        m_media.remove(id);
    }
    m_log.note("Account deleted: " + logSafe(user.email));
    res.status = 204;
}

template <class Reader> void Api::withSettings(httplib::Response &res, Reader reader)
{
    try {
        reader(Settings::read(m_options.dataDirectory / "settings.json"));
    } catch (const SettingsError &error) {
        m_log.note(std::string("Settings not usable: ") + error.what());
        answerDetail(res, 500, "The server's settings.json is not usable; see the server log");
    }
}

void Api::appConfig(const httplib::Request &, httplib::Response &res)
{
    withSettings(res, [&](const Settings &settings) { answerJson(res, 200, settings.appConfig()); });
}

void Api::packs(const httplib::Request &, httplib::Response &res)
{
    withSettings(res, [&](const Settings &settings) { answerJson(res, 200, Json{{"packs", settings.packs()}}); });
}

void Api::broadcast(const httplib::Request &, httplib::Response &res)
{
    withSettings(res, [&](const Settings &settings) { answerJson(res, 200, settings.broadcast()); });
}

void Api::versionCheck(const httplib::Request &req, httplib::Response &res)
{
    ValidationErrors errors;
    std::optional<std::vector<std::uint64_t>> version;
    if (!req.has_param("version")) {
        errors.add({"query", "version"}, "Field required", "missing");
    } else if (!(version = parseVersion(req.get_param_value("version")))) {
        errors.add({"query", "version"}, "Input should be a version such as 1.2.3+45", "value_error");
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    withSettings(res, [&](const Settings &settings) {
        const VersionSettings limits = settings.version();
        answerJson(res, 200,
                   Json{{"status", versionStatus(*version, limits)},
                        {"update_url", limits.updateUrl},
                        {"min_supported", limits.minSupported},
                        {"latest", limits.latest}});
    });
}

void Api::searchImages(const httplib::Request &req, httplib::Response &res)
{
    const auto request = authenticatedBody(req, res);
    if (!request) {
        return;
    }
    const auto &[user, body] = *request;
    ValidationErrors errors;
    const auto query = PictureSearch::readQuery(body, errors);
    if (!query) {
        errors.answer(res);
        return;
    }
    withSettings(res, [&](const Settings &settings) {
        const int perMinute = settings.imageSearchPerMinute();
        const auto blockedTerms = settings.imageSearchBlockedTerms();
        const RateLimit limit{perMinute, std::chrono::milliseconds(60'000 / perMinute)};
        if (const auto wait = m_limiter.take("image-search|" + user.id, limit, now())) {
            const auto seconds = std::max<std::int64_t>(1, (wait->count() + 999) / 1000);
            res.set_header("Retry-After", std::to_string(seconds));
            answerDetail(res, 429, Json{{"code", "image_search_rate_limited"}, {"retry_after", seconds}});
            return;
        }
        for (const auto &term : blockedTerms) {
            if (containsPhrase(query->words, searchWords(term))) {
                answerDetail(res, 400, Json{{"code", "image_search_blocked_term"}});
                return;
            }
        }
        m_pictures->search(*query, res);
    });
}

void Api::saveImage(const httplib::Request &req, httplib::Response &res)
{
    const auto request = authenticatedBody(req, res);
    if (!request) {
        return;
    }
    const Json &body = request->second;
    ValidationErrors errors;
    const auto id = textField(body, "id", errors);
    if (id && !isPlainPictureId(*id)) {
        errors.add({"body", "id"}, "A picture id is 1 to 64 letters, digits, \"-\" or \"_\"", "value_error");
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    m_pictures->save(*id, res);
}

// The pictures need no token: the client's picture views load them by address, and a "token"
// query item they may carry is ignored.
void Api::image(const httplib::Request &req, httplib::Response &res)
{
    m_pictures->picture(lastPathSegment(req), res);
}

void Api::imageThumbnail(const httplib::Request &req, httplib::Response &res)
{
    m_pictures->thumbnail(lastPathSegment(req), res);
}

void Api::syncManifest(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    Json entries = Json::array();
    for (const auto &board : m_store.boardsOf(user->id)) {
        entries.push_back(manifestEntry(board));
    }
    answerJson(res, 200, entries);
}

void Api::syncBoard(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    // Another account's board answers as an unknown one.
    const auto board = m_store.board(decodedSegment(req, 2));
    if (!board || board->ownerId != user->id) {
        answerDetail(res, 404, "Board not found");
        return;
    }
    answerJson(res, 200, boardAnswer(*board));
}

void Api::pushBoards(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    const auto items = jsonListBody(req, res);
    if (!items) {
        return;
    }
    if (items->size() > mostBoardsPerPush) {
        ValidationErrors errors;
        errors.add({"body"}, "At most " + std::to_string(mostBoardsPerPush) + " boards a request", "too_long");
        errors.answer(res);
        return;
    }
    withSettings(res, [&](const Settings &settings) {
        const std::size_t largest = settings.syncBoardMaxBytes();
        // One result per item, in order; the items that pass go to the store together.
        Json results = Json::array();
        std::vector<BoardRecord> boards;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < items->size(); ++i) {
            const Json &item = (*items)[i];
            const bool textId = item.is_object() && item.contains("id") && item["id"].is_string();
            results.push_back(Json{{"id", textId ? item["id"] : Json(nullptr)}, {"status", "invalid"}});
            auto board = readPushItem(item, user->id);
            if (!board) {
                continue;
            }
            if (board->payload.size() > largest) {
                results.back()["status"] = "too_large";
                continue;
            }
            boards.push_back(std::move(*board));
            positions.push_back(i);
        }
        const auto outcomes = m_store.pushBoards(boards, nowMs());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            results[positions[i]]["status"] = pushStatusName(outcomes[i]);
        }
        answerJson(res, 200, results);
    });
}

void Api::uploadMedia(const httplib::Request &req, httplib::Response &res)
{
    const auto user = authenticate(req, res);
    if (!user) {
        return;
    }
    // Uploading for another account (a patient's workspace) is not served yet.
    if (const auto owner = formPart(req, "owner_user_id"); owner && *owner != user->id) {
        answerDetail(res, 403, "Media can be uploaded for your own account only");
        return;
    }
    ValidationErrors errors;
    const auto mediaId = formPart(req, "media_id");
    const auto contentType = formPart(req, "content_type");
    const auto file = formPart(req, "file");
    std::optional<std::string> mediaType;
    if (!mediaId) {
        errors.add({"body", "media_id"}, "Field required", "missing");
    } else if (!isPlainPictureId(*mediaId)) {
        errors.add({"body", "media_id"}, "A media id is 1 to 64 letters, digits, \"-\" or \"_\"", "value_error");
    }
    if (!contentType) {
        errors.add({"body", "content_type"}, "Field required", "missing");
    } else if (!(mediaType = acceptedMediaType(*contentType))) {
        errors.add({"body", "content_type"},
                   "Input should be a picture (PNG, JPEG, WebP, GIF) or sound (M4A, AAC, MP3, WAV, Ogg) type",
                   "value_error");
    }
    if (!file) {
        errors.add({"body", "file"}, "Field required", "missing");
    } else if (file->empty()) {
        errors.add({"body", "file"}, "The file is empty", "value_error");
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    withSettings(res, [&](const Settings &settings) {
        const std::size_t largest = settings.syncMediaMaxBytes();
        if (file->size() > largest) {
            answerDetail(res, 413, "The file is larger than " + std::to_string(largest) + " bytes");
            return;
        }
        // An id another account holds is not replaced: the upload gets a new one.
        MediaRecord media{*mediaId, user->id, *mediaType, static_cast<std::int64_t>(file->size())};
        bool existed = m_store.media(media.id).has_value();
        if (!m_store.claimMedia(media, nowMs())) {
            media.id = newUuid();
            existed = false;
            if (!m_store.claimMedia(media, nowMs())) {
                throw std::runtime_error("a new media id is taken already");
            }
        }
        if (!m_media.write(media.id, *file)) {
            if (!existed) {
                m_store.forgetMedia(media.id);
            }
            m_log.note("An uploaded media file could not be written to the folder sync-media");
            answerDetail(res, 500, "The media could not be stored");
            return;
        }
        answerJson(res, existed ? 200 : 201,
                   Json{{"id", media.id}, {"content_type", media.contentType}, {"size", media.size}});
    });
}

void Api::builtinManifest(const httplib::Request &req, httplib::Response &res)
{
    // Open to every device: the built-in boards need no account.
    const auto owner = Store::builtinPatientId(req.get_param_value("language"));
    if (!owner) {
        ValidationErrors errors;
        errors.add({"query", "language"}, "The language is one of he, ar, en", "value_error");
        errors.answer(res);
        return;
    }
    Json entries = Json::array();
    for (const auto &board : m_store.boardsOf(*owner)) {
        Json entry = manifestEntry(board);
        entry["owner_user_id"] = board.ownerId;
        entries.push_back(std::move(entry));
    }
    answerJson(res, 200, entries);
}

void Api::builtinBoard(const httplib::Request &req, httplib::Response &res)
{
    const auto board = m_store.board(decodedSegment(req, 2));
    if (!board || !Store::isBuiltinPatient(board->ownerId)) {
        answerDetail(res, 404, "Board not found");
        return;
    }
    Json answer = boardAnswer(*board);
    answer["owner_user_id"] = board->ownerId;
    answer["author_user_id"] = board->authorId ? Json(*board->authorId) : Json(nullptr);
    answerJson(res, 200, answer);
}

void Api::downloadMedia(const httplib::Request &req, httplib::Response &res)
{
    const std::string id = decodedSegment(req, 2);
    const auto media = isPlainPictureId(id) ? m_store.media(id) : std::nullopt;
    // The built-in boards' media are as open as the boards; any other file is its owner's.
    const bool open = media && Store::isBuiltinPatient(media->ownerId);
    std::optional<UserRecord> user;
    if (!open) {
        user = authenticate(req, res);
        if (!user) {
            return;
        }
    }
    const auto bytes = media && (open || media->ownerId == user->id) ? m_media.read(id) : std::nullopt;
    if (!bytes) {
        answerDetail(res, 404, "Media not found");
        return;
    }
    res.status = 200;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(*bytes, media->contentType);
}

void Api::notServedYet(const httplib::Request &req, httplib::Response &res)
{
    answerDetail(res, 501, "Not served yet: " + req.method + " " + req.target);
}

void Api::testRespond(const httplib::Request &req, httplib::Response &res)
{
    const auto body = jsonObjectBody(req, res);
    if (!body) {
        return;
    }
    ValidationErrors errors;
    const Json status = body->value("status", Json());
    if (!status.is_number_integer() || status.get<std::int64_t>() < 200 || status.get<std::int64_t>() > 599) {
        errors.add({"body", "status"}, "Input should be an integer from 200 to 599", "value_error");
    }
    const bool raw = body->contains("raw") && (*body)["raw"].is_boolean() && (*body)["raw"].get<bool>();
    if (body->contains("raw") && !(*body)["raw"].is_boolean()) {
        errors.add({"body", "raw"}, "Input should be a valid boolean", "bool_type");
    }
    if (raw && body->contains("body") && !(*body)["body"].is_string()) {
        errors.add({"body", "body"}, "A raw body must be a text", "string_type");
    }
    std::string contentType = "application/json";
    if (body->contains("content_type") && !(*body)["content_type"].is_null()) {
        if (!(*body)["content_type"].is_string()) {
            errors.add({"body", "content_type"}, "Input should be a valid string", "string_type");
        } else {
            contentType = (*body)["content_type"].get<std::string>();
        }
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    std::string content;
    if (body->contains("body")) {
        content = raw ? (*body)["body"].get<std::string>() : jsonText((*body)["body"]);
    }
    res.status = static_cast<int>(status.get<std::int64_t>());
    if (!content.empty() || res.status != 204) {
        res.set_content(content, contentType);
    }
}

void Api::testNdjson(const httplib::Request &req, httplib::Response &res)
{
    const auto body = jsonObjectBody(req, res);
    if (!body) {
        return;
    }
    struct Chunk {
        std::string text;
        std::int64_t delayMs = 0;
    };
    auto chunks = std::make_shared<std::vector<Chunk>>();
    ValidationErrors errors;
    if (!body->contains("chunks") || !(*body)["chunks"].is_array()) {
        errors.add({"body", "chunks"}, "Input should be a valid list", "list_type");
    } else {
        const auto &list = (*body)["chunks"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto &item = list[i];
            const std::string index = std::to_string(i);
            if (!item.is_object() || !item.contains("text") || !item["text"].is_string()) {
                errors.add({"body", "chunks", index, "text"}, "Input should be a valid string", "string_type");
                continue;
            }
            Chunk chunk{item["text"].get<std::string>(), 0};
            if (item.contains("delay_ms") && !item["delay_ms"].is_null()) {
                if (!item["delay_ms"].is_number_integer() || item["delay_ms"].get<std::int64_t>() < 0 ||
                    item["delay_ms"].get<std::int64_t>() > longestTestDelayMs) {
                    errors.add({"body", "chunks", index, "delay_ms"}, "Input should be an integer from 0 to 600000",
                               "value_error");
                    continue;
                }
                chunk.delayMs = item["delay_ms"].get<std::int64_t>();
            }
            chunks->push_back(std::move(chunk));
        }
    }
    if (!errors.empty()) {
        errors.answer(res);
        return;
    }
    auto next = std::make_shared<std::size_t>(0);
    StopSignal &stopSignal = m_stopSignal;
    res.status = 200;
    res.set_chunked_content_provider("application/x-ndjson",
                                     [chunks, next, &stopSignal](std::size_t, httplib::DataSink &sink) {
                                         if (*next >= chunks->size()) {
                                             sink.done();
                                             return true;
                                         }
                                         const Chunk &chunk = (*chunks)[(*next)++];
                                         if (stopSignal.waitFor(std::chrono::milliseconds(chunk.delayMs))) {
                                             return false;
                                         }
                                         if (!chunk.text.empty() && !sink.write(chunk.text.data(), chunk.text.size())) {
                                             return false;
                                         }
                                         if (*next >= chunks->size()) {
                                             sink.done();
                                         }
                                         return true;
                                     });
}

void Api::testEcho(const httplib::Request &req, httplib::Response &res)
{
    const auto header = [&](const char *name) {
        return req.has_header(name) ? Json(req.get_header_value(name)) : Json(nullptr);
    };
    answerJson(res, 200,
               Json{{"method", req.method},
                    {"target", req.target},
                    {"authorization", header("Authorization")},
                    {"content_type", header("Content-Type")},
                    {"body", req.body}});
}

void Api::testDelay(const httplib::Request &req, httplib::Response &res)
{
    std::int64_t ms = -1;
    try {
        std::size_t used = 0;
        const std::string text = req.get_param_value("ms");
        ms = std::stoll(text, &used);
        if (used != text.size()) {
            ms = -1;
        }
    } catch (const std::exception &) {
        ms = -1;
    }
    if (ms < 0 || ms > longestTestDelayMs) {
        ValidationErrors errors;
        errors.add({"query", "ms"}, "Input should be an integer from 0 to 600000", "value_error");
        errors.answer(res);
        return;
    }
    if (m_stopSignal.waitFor(std::chrono::milliseconds(ms))) {
        answerDetail(res, 503, "The server is stopping");
        return;
    }
    answerJson(res, 200, Json::object());
}

} // namespace kivoru::server
