#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace kivoru {

struct AuthSessionChanges;

// What a new account needs before it can sign in: the link of a verification e-mail, or
// nothing (a backend that verifies no e-mail says so in its answer).
enum class Registration { verificationSent, readyToSignIn };

// The signed-in session of the device. Immutable; replaced on every change.
struct AuthSession {
    // The access token (a JSON Web Token).
    QString jwt;
    // The address used to sign in; never changes after sign-in.
    QString email;
    std::optional<QString> userId;
    std::optional<QString> role;

    bool isAdmin() const { return role == u"ADMIN"; }

    // The stored form: "jwt", "email", "userId", "role" in that order, absent fields as null.
    Json toJson() const;
    // "jwt" and "email" must be texts, "userId" and "role" texts or null; anything else
    // throws JsonTypeError.
    static AuthSession fromJson(const Json &object);

    AuthSession copyWith(const AuthSessionChanges &changes) const;

    friend bool operator==(const AuthSession &, const AuthSession &) = default;
};

// copyWith arguments: an empty optional keeps the field, so no field can be cleared; the
// e-mail is always kept.
struct AuthSessionChanges {
    std::optional<QString> jwt;
    std::optional<QString> userId;
    std::optional<QString> role;
};

} // namespace kivoru
