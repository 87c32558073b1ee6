#pragma once

#include "crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivoru::server {

// The claims of an access token. Times are whole seconds since the epoch.
struct AccessClaims {
    std::string userId; // "sub"
    std::string email;
    std::string role;
    std::int64_t issuedAt = 0;  // "iat"
    std::int64_t expiresAt = 0; // "exp"
    std::int64_t version = 0;   // "ver": the user's token version when it was issued
    // "sid" and "gen": the session and its generation; empty for tokens issued before sessions.
    std::string sessionId;
    std::int64_t generation = 0;
};

// An HS256 JSON Web Token of the claims.
std::string signAccessToken(const AccessClaims &claims, const SigningKey &key);

// The claims of a token whose form and signature are genuine (HS256 under this key); nothing for
// anything else. Expiry is not checked here.
std::optional<AccessClaims> readAccessToken(std::string_view token, const SigningKey &key);

} // namespace kivoru::server
