/*
 * Turns AccessClaims into an HS256 token and back. Both directions share one layout: header,
 * payload and signature as Base64url texts joined by dots, the signature being over the first two
 * with their dot. Reading checks the signature before it decodes or parses a part, so text not
 * signed under the key never gets to the JSON parser. The token version and session come back
 * unjudged, for the caller to compare.
 */
#include "jwt.h"

#include <nlohmann/json.hpp>

namespace kivoru::server {

namespace {

constexpr std::string_view headerJson = R"({"alg":"HS256","typ":"JWT"})";

} // namespace

std::string signAccessToken(const AccessClaims &claims, const SigningKey &key)
{
    nlohmann::ordered_json payload;
    payload["sub"] = claims.userId;
    payload["email"] = claims.email;
    payload["role"] = claims.role;
    payload["iat"] = claims.issuedAt;
    payload["exp"] = claims.expiresAt;
    payload["ver"] = claims.version;
    // "sid" and "gen" are written together or not at all, as readAccessToken() refuses a token
    // with just one. Without a session id the generation is dropped.
    if (!claims.sessionId.empty()) {
        payload["sid"] = claims.sessionId;
        payload["gen"] = claims.generation;
    }
    // The texts in the claims must be valid UTF-8, since a plain dump() throws on anything else.
    std::string signingInput = base64UrlEncode(headerJson) + "." + base64UrlEncode(payload.dump());
    const std::string signature = base64UrlEncode(key.sign(signingInput));
    return signingInput + "." + signature;
}

std::optional<AccessClaims> readAccessToken(std::string_view token, const SigningKey &key)
{
    const auto firstDot = token.find('.');
    if (firstDot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto secondDot = token.find('.', firstDot + 1);
    // Exactly two dots are accepted: "a.b" and "a.b.c.d" both end here.
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view signingInput = token.substr(0, secondDot);
    // The signature's text is compared, not its bytes: Base64 texts that differ only in unused
    // bits of the last character would decode alike.
    if (!constantTimeEqual(token.substr(secondDot + 1), base64UrlEncode(key.sign(signingInput)))) {
        return std::nullopt;
    }
    const auto header = base64UrlDecode(token.substr(0, firstDot));
    const auto payload = base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!header || !payload) {
        return std::nullopt;
    }
    const auto headerValue = nlohmann::json::parse(*header, nullptr, false);
    const auto claims = nlohmann::json::parse(*payload, nullptr, false);
    // Parsing does not throw; broken JSON becomes a discarded value, which is not an object and is
    // refused here. An "alg" that is not a text is unequal to "HS256" too.
    if (!headerValue.is_object() || !headerValue.contains("alg") || headerValue["alg"] != "HS256" ||
        !claims.is_object()) {
        return std::nullopt;
    }
    // The types are tested before the get() calls below, which would throw on a mismatch. A time
    // written as 1.5 is no integer and fails the whole token.
    const auto text = [&](const char *name) { return claims.contains(name) && claims[name].is_string(); };
    const auto integer = [&](const char *name) { return claims.contains(name) && claims[name].is_number_integer(); };
    if (!text("sub") || !text("email") || !text("role") || !integer("iat") || !integer("exp") || !integer("ver")) {
        return std::nullopt;
    }
    AccessClaims result;
    result.userId = claims["sub"].get<std::string>();
    result.email = claims["email"].get<std::string>();
    result.role = claims["role"].get<std::string>();
    result.issuedAt = claims["iat"].get<std::int64_t>();
    result.expiresAt = claims["exp"].get<std::int64_t>();
    result.version = claims["ver"].get<std::int64_t>();
    if (claims.contains("sid") || claims.contains("gen")) {
        if (!text("sid") || !integer("gen") || claims["sid"].get<std::string>().empty()) {
            return std::nullopt;
        }
        result.sessionId = claims["sid"].get<std::string>();
        result.generation = claims["gen"].get<std::int64_t>();
    }
    return result;
}

} // namespace kivoru::server
