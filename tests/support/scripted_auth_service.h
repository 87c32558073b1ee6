#pragma once

#include "domain/services/auth_service.h"
#include "support/held_calls.h"

#include <QList>

#include <exception>
#include <optional>
#include <utility>

namespace kivoru::test {

// A session service whose sign-in and registration end as the test says: with the set
// failure, else with success (a sign-in then signs the device in). Calls are recorded as
// they were asked, and may be held until the test releases them.
class ScriptedAuthService : public AuthService {
public:
    std::exception_ptr loginFailure;
    std::exception_ptr registerFailure;
    // What a registration that succeeds answers.
    Registration registration = Registration::verificationSent;
    HeldCalls held;
    QList<std::pair<QString, QString>> logins;
    QList<std::pair<QString, QString>> registrations;
    bool expired = false;

    std::optional<AuthSession> session() const override { return m_session; }
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        return Stream<std::optional<AuthSession>>::fromValues({m_session});
    }
    QCoro::Task<> bootstrap() override { co_return; }
    QCoro::Task<AuthSession> login(QString email, QString password) override
    {
        logins.append({email, password});
        co_await held.pass();
        if (loginFailure)
            std::rethrow_exception(loginFailure);
        m_session = AuthSession{.jwt = QStringLiteral("h.p.s"), .email = email};
        AuthSession session = *m_session;
        co_return session;
    }
    QCoro::Task<> logout() override
    {
        m_session.reset();
        co_return;
    }
    QCoro::Task<Registration> registerAccount(QString email, QString password) override
    {
        registrations.append({email, password});
        co_await held.pass();
        if (registerFailure)
            std::rethrow_exception(registerFailure);
        co_return registration;
    }
    bool sessionExpired() const override { return expired; }
    void setSessionExpired(bool value) override { expired = value; }

private:
    std::optional<AuthSession> m_session;
};

} // namespace kivoru::test
