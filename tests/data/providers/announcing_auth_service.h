/*
 * Plays the part of the session service in tests, with the session and the expired flag set by
 * hand. announceSession stores a session and passes it to the listeners of sessionStream, and
 * logout uses it to announce that there is none. Login and registration succeed without announcing
 * anything, so a test that needs a signed-in user must call announceSession itself.
 */
#pragma once

#include "domain/services/auth_service.h"

#include <optional>

namespace kivoru::test {

// A session service whose announcements the test makes.
class AnnouncingAuthService : public AuthService {
public:
    QCoro::Task<> bootstrap() override { co_return; }
    QCoro::Task<AuthSession> login(QString, QString) override { co_return AuthSession{}; }
    QCoro::Task<> logout() override
    {
        announceSession(std::nullopt);
        co_return;
    }
    QCoro::Task<Registration> registerAccount(QString, QString) override { co_return Registration::verificationSent; }
    bool sessionExpired() const override { return m_expired; }
    void setSessionExpired(bool expired) override { m_expired = expired; }

    void announceSession(std::optional<AuthSession> session)
    {
        // Stored before it is sent, so a listener that calls session() while being notified reads
        // the new value.
        m_session = session;
        m_changes.add(session);
    }
    std::optional<AuthSession> session() const override { return m_session; }
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        return Stream<std::optional<AuthSession>>([this](const StreamSink<std::optional<AuthSession>> &sink) {
            sink.bind(m_changes.stream().listen([sink](const std::optional<AuthSession> &s) { sink.add(s); }));
        });
    }

private:
    bool m_expired = false;
    std::optional<AuthSession> m_session;
    BroadcastController<std::optional<AuthSession>> m_changes;
};

} // namespace kivoru::test
