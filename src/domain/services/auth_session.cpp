#include "domain/services/auth_session.h"

namespace kivoru {

Json AuthSession::toJson() const
{
    Json out = Json::object();
    out["jwt"] = json::toStd(jwt);
    out["email"] = json::toStd(email);
    out["userId"] = json::fromOptional(userId);
    out["role"] = json::fromOptional(role);
    return out;
}

AuthSession AuthSession::fromJson(const Json &object)
{
    json::requireObject(object, "session");
    return AuthSession{
        .jwt = json::requireString(object, "jwt"),
        .email = json::requireString(object, "email"),
        .userId = json::optString(object, "userId"),
        .role = json::optString(object, "role"),
    };
}

AuthSession AuthSession::copyWith(const AuthSessionChanges &changes) const
{
    AuthSession next = *this;
    if (changes.jwt)
        next.jwt = *changes.jwt;
    if (changes.userId)
        next.userId = *changes.userId;
    if (changes.role)
        next.role = *changes.role;
    return next;
}

} // namespace kivoru
