#pragma once

#include "data/services/interim/interim_auth_service.h"

#include <optional>

namespace kivoru::test {

// A session service whose announcements the test makes.
class AnnouncingAuthService : public InterimAuthService {
public:
    void announceSession(std::optional<AuthSession> session)
    {
        m_session = session;
        m_changes.add(session);
    }
    std::optional<AuthSession> session() const override { return m_session; }
    Stream<std::optional<AuthSession>> sessionStream() const override
    {
        return Stream<std::optional<AuthSession>>([this](const StreamSink<std::optional<AuthSession>> &sink) {
            sink.bind(
                m_changes.stream().listen([sink](const std::optional<AuthSession> &s) { sink.add(s); }));
        });
    }

private:
    std::optional<AuthSession> m_session;
    BroadcastController<std::optional<AuthSession>> m_changes;
};

} // namespace kivoru::test
