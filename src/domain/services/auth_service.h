#pragma once

#include "core/stream.h"
#include "domain/services/auth_session.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace kivoru {

// Keeps the signed-in session of the device: restores it at start-up, signs in and out,
// renews the token, and announces every change on a replaying stream. Backend failures
// reach callers as ApiException or OfflineException (api_exceptions.h).
class AuthService {
public:
    virtual ~AuthService() = default;

    // The latest session announced; none when signed out or before the first announcement.
    virtual std::optional<AuthSession> session() const = 0;
    // Every announced session (none: signed out); a new listener first gets the latest one.
    virtual Stream<std::optional<AuthSession>> sessionStream() const = 0;

    // Restores the stored session, or announces none. Errors of the secure storage and a
    // stored entry that is no session pass to the caller.
    virtual QCoro::Task<> bootstrap() = 0;
    // Signs in and makes the account the signed-in account of the device: the session is
    // stored and announced. Failures of the sign-in call and of the storage pass to the caller.
    virtual QCoro::Task<AuthSession> login(QString email, QString password) = 0;
    // Forgets the stored session and announces none; nothing is sent to the backend.
    virtual QCoro::Task<> logout() = 0;
    // Creates an account; does not sign in. Says whether it can sign in at once.
    virtual QCoro::Task<Registration> registerAccount(QString email, QString password) = 0;

    // True when start-up dropped an expired session; the sign-in screen reads it once and
    // sets it back.
    virtual bool sessionExpired() const = 0;
    virtual void setSessionExpired(bool expired) = 0;
};

} // namespace kivoru
