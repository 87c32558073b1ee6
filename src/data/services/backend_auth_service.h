#pragma once

#include "core/date_time.h"
#include "core/stream.h"
#include "domain/services/auth_service.h"
#include "domain/services/kivoru_api_client.h"
#include "platform/secure_storage.h"

#include <functional>
#include <memory>

namespace kivoru {

// The session of the device over the backend client and the secure-storage entry
// "kivoru_auth_session". It owns the bearer token the client sends (through the client's token
// store) and installs the client's refresh callback.
class BackendAuthService : public AuthService, public std::enable_shared_from_this<BackendAuthService> {
public:
    static inline const QString storageKey = QStringLiteral("kivoru_auth_session");
    // A stored token that expires sooner than this after start-up is renewed at once.
    static constexpr std::int64_t earlyRefreshMicros = 2'592'000'000'000;

    using Clock = std::function<DateTime()>;

    // Made through create(), which installs the refresh callback on the client. Without a
    // storage, the registered one is taken at the first use.
    static std::shared_ptr<BackendAuthService> create(std::shared_ptr<KivoruApiClient> client,
                                                      std::shared_ptr<SecureStorage> storage, Clock now = {});

    std::optional<AuthSession> session() const override;
    Stream<std::optional<AuthSession>> sessionStream() const override;

    QCoro::Task<> bootstrap() override;
    QCoro::Task<AuthSession> login(QString email, QString password) override;
    QCoro::Task<> logout() override;
    QCoro::Task<Registration> registerAccount(QString email, QString password) override;

    bool sessionExpired() const override { return m_sessionExpired; }
    void setSessionExpired(bool expired) override { m_sessionExpired = expired; }

    // The client's refresh callback: renews the token of the current session. False when there
    // is no session or the backend refused (401 or 403 also end the session).
    QCoro::Task<bool> _refreshToken();

    // The expiry ("exp", seconds since the epoch) of a JSON Web Token; none for anything that
    // is not a token with an integer "exp".
    static std::optional<DateTime> _jwtExpiry(const QString &token);

private:
    BackendAuthService(std::shared_ptr<KivoruApiClient> client, std::shared_ptr<SecureStorage> storage, Clock now);

    QCoro::Task<> _backfillSessionFields();
    std::shared_ptr<SecureStorage> storage();
    void emitSession(std::optional<AuthSession> session);
    void setToken(std::optional<QString> token);

    struct Changes;
    std::shared_ptr<KivoruApiClient> m_client;
    std::shared_ptr<SecureStorage> m_storage;
    Clock m_now;
    std::shared_ptr<Changes> m_changes;
    bool m_sessionExpired = false;
};

} // namespace kivoru
