#pragma once

#include <QString>

#include <optional>

namespace kivoru {

// The current bearer token of the backend client. One instance is made with the client and
// shared with the session service, which sets it after sign-in, start-up and refresh and clears
// it on sign-out; the client only reads it, afresh for every request it sends.
struct TokenStore {
    std::optional<QString> accessToken;
};

} // namespace kivoru
