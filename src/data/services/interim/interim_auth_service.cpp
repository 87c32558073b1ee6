/*
 * Keeps the latest announced session in a shared state and broadcasts each announcement to the
 * listeners of sessionStream(). bootstrap() and logout() both announce that there is no session,
 * while login() and registerAccount() fail without changing the state.
 */
#include "data/services/interim/interim_auth_service.h"

#include "domain/services/api_exceptions.h"

namespace kivoru {

using MaybeSession = std::optional<AuthSession>;

// The outer optional tells "nothing announced yet" from the announcement "no session"; session()
// gives an empty result for both, but a new listener receives only the second.
struct InterimAuthService::State {
    // Empty until the first announcement.
    std::optional<MaybeSession> latest;
    BroadcastController<MaybeSession> changes;
};

InterimAuthService::InterimAuthService() : m_state(std::make_shared<State>()) {}

MaybeSession InterimAuthService::session() const
{
    return m_state->latest ? *m_state->latest : std::nullopt;
}

Stream<MaybeSession> InterimAuthService::sessionStream() const
{
    // Held weakly so that a stream does not keep the state alive; listening after the service is
    // gone closes the sink at once.
    std::weak_ptr<State> weak = m_state;
    return Stream<MaybeSession>([weak](const StreamSink<MaybeSession> &sink) {
        auto state = weak.lock();
        if (!state) {
            sink.close();
            return;
        }
        // A new listener first gets the latest announcement.
        if (state->latest)
            sink.add(*state->latest);
        sink.bind(state->changes.stream().listen([sink](const MaybeSession &session) { sink.add(session); },
                                                 [sink](std::exception_ptr error) { sink.addError(error); },
                                                 [sink] { sink.close(); }));
    });
}

void InterimAuthService::announce(MaybeSession session)
{
    // Stored before the broadcast, so a listener that calls session() sees the value it is being
    // told about.
    m_state->latest = session;
    m_state->changes.add(session);
}

QCoro::Task<> InterimAuthService::bootstrap()
{
    announce(std::nullopt);
    co_return;
}

QCoro::Task<AuthSession> InterimAuthService::login(QString, QString)
{
    throw OfflineException(QStringLiteral("no backend client in this build"));
    // Never reached, but a co_return makes this a coroutine, so the exception arrives through the
    // awaited task instead of leaving the call itself.
    co_return AuthSession{};
}

QCoro::Task<> InterimAuthService::logout()
{
    announce(std::nullopt);
    co_return;
}

QCoro::Task<> InterimAuthService::registerAccount(QString, QString)
{
    throw OfflineException(QStringLiteral("no backend client in this build"));
    co_return;
}

} // namespace kivoru
