#pragma once

#include "domain/services/auth_service.h"

#include <memory>

namespace kivoru {

// Stands in for the session service until it is built: nothing is stored, so start-up finds
// no session and announces none; signing in and registering fail with OfflineException,
// as the backend is unreachable; signing out announces none.
class InterimAuthService : public AuthService {
public:
    InterimAuthService();

    std::optional<AuthSession> session() const override;
    Stream<std::optional<AuthSession>> sessionStream() const override;

    QCoro::Task<> bootstrap() override;
    QCoro::Task<AuthSession> login(QString email, QString password) override;
    QCoro::Task<> logout() override;
    QCoro::Task<> registerAccount(QString email, QString password) override;

    bool sessionExpired() const override { return m_sessionExpired; }
    void setSessionExpired(bool expired) override { m_sessionExpired = expired; }

private:
    struct State;
    void announce(std::optional<AuthSession> session);

    std::shared_ptr<State> m_state;
    bool m_sessionExpired = false;
};

} // namespace kivoru
