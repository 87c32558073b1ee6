#include "data/services/backend_auth_service.h"

#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/token_store.h"

#include <QByteArray>

namespace kivoru {

using MaybeSession = std::optional<AuthSession>;

struct BackendAuthService::Changes {
    // Empty until the first emission.
    std::optional<MaybeSession> latest;
    BroadcastController<MaybeSession> controller;
};

namespace {

std::optional<QString> textOrNull(const Json &object, const char *key)
{
    // A member of another type is an error of the answer, as for the stored session.
    return json::optString(object, key);
}

void logAuthFailure(const QString &operation, const std::exception &error)
{
    DebugLogService::shared().log(QStringLiteral("[Auth] ") + operation, error, QStringLiteral("warn"));
}

// Runs a task to its end without anyone waiting for it; nobody can receive its failure, so it
// goes to the diagnostic log.
void startDetached(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            DebugLogService::shared().log(QStringLiteral("[Auth] background work failed"), std::current_exception(),
                                          QStringLiteral("warn"));
        }
    }(std::move(task));
}

} // namespace

std::shared_ptr<BackendAuthService> BackendAuthService::create(std::shared_ptr<KivoruApiClient> client,
                                                               std::shared_ptr<SecureStorage> storage, Clock now)
{
    std::shared_ptr<BackendAuthService> service(
        new BackendAuthService(std::move(client), std::move(storage), std::move(now)));
    std::weak_ptr<BackendAuthService> weak = service;
    service->m_client->setRefreshCallback([weak]() -> QCoro::Task<bool> {
        const auto self = weak.lock();
        if (!self)
            co_return false;
        co_return co_await self->_refreshToken();
    });
    return service;
}

BackendAuthService::BackendAuthService(std::shared_ptr<KivoruApiClient> client, std::shared_ptr<SecureStorage> storage,
                                       Clock now)
    : m_client(std::move(client)), m_storage(std::move(storage)),
      m_now(now ? std::move(now) : Clock(&DateTime::nowUtc)), m_changes(std::make_shared<Changes>())
{
}

MaybeSession BackendAuthService::session() const
{
    return m_changes->latest ? *m_changes->latest : std::nullopt;
}

Stream<MaybeSession> BackendAuthService::sessionStream() const
{
    std::weak_ptr<Changes> weak = m_changes;
    return Stream<MaybeSession>([weak](const StreamSink<MaybeSession> &sink) {
        auto changes = weak.lock();
        if (!changes) {
            sink.close();
            return;
        }
        // A new listener first gets the latest emission.
        if (changes->latest)
            sink.add(*changes->latest);
        sink.bind(changes->controller.stream().listen([sink](const MaybeSession &s) { sink.add(s); },
                                                      [sink](std::exception_ptr e) { sink.addError(e); },
                                                      [sink] { sink.close(); }));
    });
}

std::shared_ptr<SecureStorage> BackendAuthService::storage()
{
    // The host registers the store before anything runs; a test may register it later.
    if (!m_storage)
        m_storage = SecureStorage::instance();
    if (!m_storage)
        throw SecureStorageError("no secure storage is registered");
    return m_storage;
}

void BackendAuthService::emitSession(MaybeSession session)
{
    m_changes->latest = session;
    m_changes->controller.add(session);
}

void BackendAuthService::setToken(std::optional<QString> token)
{
    m_client->tokenStore()->accessToken = std::move(token);
}

std::optional<DateTime> BackendAuthService::_jwtExpiry(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &bytes = decoded.decoded;
    const Json payload = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object())
        return std::nullopt;
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number_integer())
        return std::nullopt;
    // Keeps the microseconds inside the 64-bit range.
    constexpr std::int64_t limit = INT64_MAX / 1'000'000;
    if (exp->is_number_unsigned() && exp->get<std::uint64_t>() > std::uint64_t(limit))
        return std::nullopt;
    const std::int64_t seconds = exp->get<std::int64_t>();
    if (seconds > limit || seconds < -limit)
        return std::nullopt;
    return DateTime::fromSecondsSinceEpoch(seconds, DateTime::Kind::Utc);
}

QCoro::Task<> BackendAuthService::bootstrap()
{
    const std::optional<QString> stored = co_await storage()->read(storageKey);
    if (stored) {
        const QByteArray bytes = stored->toUtf8();
        const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        const AuthSession session = AuthSession::fromJson(json);
        const std::optional<DateTime> expiry = _jwtExpiry(session.jwt);
        const DateTime now = m_now();
        if (!expiry || expiry->microsecondsSinceEpoch() >= now.microsecondsSinceEpoch()) {
            setToken(session.jwt);
            emitSession(session);
            // Renewed while it is still valid, through the client's one refresh at a time.
            if (expiry && expiry->microsecondsSinceEpoch() - now.microsecondsSinceEpoch() < earlyRefreshMicros) {
                auto client = m_client;
                startDetached(
                    [](std::shared_ptr<KivoruApiClient> c) -> QCoro::Task<> { co_await c->tryRefresh(); }(client));
            }
            if (!session.userId || !session.role)
                startDetached(_backfillSessionFields());
            co_return;
        }
        m_sessionExpired = true;
        co_await storage()->remove(storageKey);
    }
    setToken(std::nullopt);
    emitSession(std::nullopt);
}

QCoro::Task<AuthSession> BackendAuthService::login(QString email, QString password)
{
    const QString token = co_await m_client->login(email, password);
    std::optional<QString> userId;
    std::optional<QString> role;
    try {
        const Json me = co_await m_client->me();
        userId = textOrNull(me, "id");
        role = textOrNull(me, "role");
    } catch (const std::exception &error) {
        // ApiException, OfflineException or an answer of the wrong shape: the session works
        // without them, and the next start-up fills them in.
        logAuthFailure(QStringLiteral("account details not read at sign-in"), error);
    }
    AuthSession session{.jwt = token, .email = email, .userId = userId, .role = role};
    co_await storage()->write(storageKey, QString::fromStdString(session.toJson().dump()));
    setToken(token);
    m_sessionExpired = false;
    emitSession(session);
    co_return session;
}

QCoro::Task<bool> BackendAuthService::_refreshToken()
{
    const MaybeSession started = session();
    if (!started)
        co_return false;
    // A sign-out or another sign-in while the answer was on its way makes the answer stale.
    const auto sameSession = [this, jwt = started->jwt] {
        const MaybeSession current = session();
        return current && current->jwt == jwt;
    };
    try {
        const QString token = co_await m_client->refreshToken();
        if (!sameSession())
            co_return false;
        setToken(token);
        // The latest session, so fields filled in meanwhile stay.
        const MaybeSession current = session();
        const AuthSession renewed = current->copyWith({.jwt = token});
        co_await storage()->write(storageKey, QString::fromStdString(renewed.toJson().dump()));
        // A sign-out or sign-in during the write came later and has the last word.
        if (!sameSession())
            co_return false;
        emitSession(renewed);
        co_return true;
    } catch (const ApiException &error) {
        if (error.statusCode() != 401 && error.statusCode() != 403) {
            logAuthFailure(QStringLiteral("session renewal failed"), error);
            co_return false;
        }
    } catch (const std::exception &error) {
        // Offline, an answer of the wrong shape, or the renewed session could not be stored.
        logAuthFailure(QStringLiteral("session renewal failed"), error);
        co_return false;
    }
    // Refused: the session is over, unless it already ended or was replaced.
    if (!sameSession())
        co_return false;
    try {
        co_await logout();
    } catch (const std::exception &error) {
        // The stored session could not be removed; the caller still hears that nothing was renewed.
        logAuthFailure(QStringLiteral("sign-out after a refused renewal failed"), error);
    }
    co_return false;
}

QCoro::Task<> BackendAuthService::_backfillSessionFields()
{
    try {
        const Json me = co_await m_client->me();
        const std::optional<QString> userId = textOrNull(me, "id");
        const std::optional<QString> role = textOrNull(me, "role");
        if (!userId && !role)
            co_return;
        const MaybeSession current = session();
        if (!current)
            co_return;
        const AuthSession filled = current->copyWith({.userId = userId, .role = role});
        co_await storage()->write(storageKey, QString::fromStdString(filled.toJson().dump()));
        emitSession(filled);
    } catch (const std::exception &error) {
        // The session keeps working without them; the next start-up tries again.
        logAuthFailure(QStringLiteral("account details not filled in"), error);
    }
}

QCoro::Task<> BackendAuthService::logout()
{
    co_await storage()->remove(storageKey);
    setToken(std::nullopt);
    emitSession(std::nullopt);
}

QCoro::Task<Registration> BackendAuthService::registerAccount(QString email, QString password)
{
    co_return co_await m_client->registerAccount(email, password);
}

} // namespace kivoru
