/*
 * Keeps one session in memory and tells listeners about each change to it. signIn, setSession,
 * logout and a login that succeeds all go through announce, so session() and the stream follow the
 * same value. A test picks answer and delay, calls login, then reads logins to see which
 * credentials were tried.
 */
#pragma once

#include "core/stream.h"
#include "domain/services/api_exceptions.h"
#include "domain/services/auth_service.h"

#include <QCoro/QCoroTimer>
#include <QList>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace kivoru::test {

// A session service whose sign-in answers as told: success signs the device in to the
// account used, like the real service; the failures are those of the backend client.
class FakeAuthService : public AuthService {
public:
    enum class Answer { success, unauthorized, serverError, offline, unexpected };

    Answer answer = Answer::success;
    std::chrono::milliseconds delay{0};
    QList<std::pair<QString, QString>> logins;

    void signIn(const QString &email) { announce(AuthSession{.jwt = QStringLiteral("h.p.s"), .email = email}); }
    // Any session value, as the real service announces it (none: signed out).
    void setSession(std::optional<AuthSession> session) { announce(std::move(session)); }

    std::optional<AuthSession> session() const override { return m_session; }
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        const std::optional<AuthSession> latest = m_session;
        Stream<std::optional<AuthSession>> later = m_changes.stream();
        // The session of the moment sessionStream was called goes out first, and changes follow;
        // both are captured by value, so this callback does not read the service's fields.
        return Stream<std::optional<AuthSession>>([latest, later](const StreamSink<std::optional<AuthSession>> &sink) {
            sink.add(latest);
            sink.bind(later.listen([sink](const std::optional<AuthSession> &value) { sink.add(value); }));
        });
    }
    QCoro::Task<> bootstrap() override { co_return; }
    QCoro::Task<AuthSession> login(QString email, QString password) override
    {
        // Written down before the wait and the outcome, so refused and still waiting attempts
        // count too.
        logins.append({email, password});
        // With a zero delay nothing suspends; a positive one needs a running event loop for its
        // timer.
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        // Read after the wait, so changing answer while a login is pending changes how it ends.
        switch (answer) {
        case Answer::success:
            break;
        case Answer::unauthorized:
            throw ApiException(401, QStringLiteral("Login failed"), Json{{"detail", "Login failed"}});
        case Answer::serverError:
            throw ApiException(500, QStringLiteral("Internal Server Error"));
        case Answer::offline:
            throw OfflineException(QStringLiteral("Connection refused"));
        case Answer::unexpected:
            throw std::runtime_error("keychain locked");
        }
        signIn(email);
        co_return AuthSession(*m_session);
    }
    QCoro::Task<> logout() override
    {
        announce(std::nullopt);
        co_return;
    }
    QCoro::Task<Registration> registerAccount(QString, QString) override { co_return Registration::verificationSent; }
    bool sessionExpired() const override { return m_expired; }
    void setSessionExpired(bool expired) override { m_expired = expired; }

private:
    void announce(std::optional<AuthSession> session)
    {
        // Stored before the broadcast, so a listener that calls session() sees the new value.
        // Equal values are not filtered out: signing in twice announces twice.
        m_session = std::move(session);
        m_changes.add(m_session);
    }

    std::optional<AuthSession> m_session;
    BroadcastController<std::optional<AuthSession>> m_changes;
    bool m_expired = false;
};

} // namespace kivoru::test
