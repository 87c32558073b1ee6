// Access tokens: expiry, rotation and revocation of sessions, forged and tampered tokens,
// exchange tokens.

#include "server_harness.h"

#include "crypto.h"
#include "jwt.h"

#include <gtest/gtest.h>

namespace kivoru::server::testing {
namespace {

using std::chrono::seconds;

// Each test starts with one account and one fresh session, whose first token is `token`. Time
// passes only as the tests move the harness clock, so lifetimes of days cost no waiting.
class ServerTokens : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string token;

    void SetUp() override
    {
        harness.registerUser("fay@example.com", "secret1");
        token = harness.login("fay@example.com", "secret1");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // empty token.
        ASSERT_FALSE(token.empty());
    }
};

// Reads the claims without checking the signature. The payload lies between the first and the last
// dot: in "aaa.bbb.ccc" these are at 3 and 7, so substr(4, 3) gives "bbb". A payload that cannot
// be decoded gives null, and one that is not JSON gives a discarded value, not an exception.
Json claimsOf(const std::string &token)
{
    const auto first = token.find('.');
    const auto payload = base64UrlDecode(token.substr(first + 1, token.rfind('.') - first - 1));
    return payload ? Json::parse(*payload, nullptr, false) : Json();
}

TEST_F(ServerTokens, AccessEndsEarlyAndRefreshRotatesTheToken)
{
    // The token still works at exactly its lifetime and fails one second later, so the end is
    // inclusive.
    harness.clock().advance(harness.options().accessTokenLifetime);
    EXPECT_EQ(harness.get("/users/me", token).status, 200) << "valid up to the end of its lifetime";
    harness.clock().advance(seconds(1));
    const auto expired = harness.get("/users/me", token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.detail(), "Token expired");

    // The token that was just refused for access is still accepted here: refreshing has a longer
    // limit of its own.
    const auto refreshed = harness.post("/auth/refresh?remember_me=true", "", "application/json", token);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const std::string renewed = refreshed.json["access_token"];
    // A refresh keeps the session id and raises the generation by one, to 1 here and to 2 below.
    EXPECT_EQ(claimsOf(renewed)["sid"], claimsOf(token)["sid"]);
    EXPECT_EQ(claimsOf(renewed)["gen"], 1);
    EXPECT_EQ(harness.get("/users/me", renewed).json["email"], "fay@example.com");

    const auto next = harness.post("/auth/refresh", "", "application/json", renewed);
    ASSERT_EQ(next.status, 200);
    EXPECT_EQ(claimsOf(next.json["access_token"])["gen"], 2);
}

TEST_F(ServerTokens, SpentTokenIsAcceptedOnlyWithinTheGraceThenEndsTheSession)
{
    // From here `token` is spent and `renewed`, of generation 1, is the current one.
    const std::string renewed = harness.post("/auth/refresh", "", "application/json", token).json["access_token"];

    // Two refreshes of one device at once: the second gets the current token again.
    const auto replay = harness.post("/auth/refresh", "", "application/json", token);
    ASSERT_EQ(replay.status, 200);
    // Generation 1 again, not 2: the replay does not rotate the session, so both callers end up
    // with a token that is current.
    EXPECT_EQ(claimsOf(replay.json["access_token"])["gen"], 1);

    // One second past the grace, the same request counts as reuse. The checks on `renewed` have to
    // come after it, because it is this refused call that ends the session.
    harness.clock().advance(harness.options().refreshReuseGrace + seconds(1));
    const auto reuse = harness.post("/auth/refresh", "", "application/json", token);
    EXPECT_EQ(reuse.status, 401) << "a spent token later is taken as stolen";
    EXPECT_EQ(harness.get("/users/me", renewed).status, 401) << "the whole session ends";
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", renewed).status, 401);

    const std::string other = harness.login("fay@example.com", "secret1");
    EXPECT_EQ(harness.get("/users/me", other).status, 200) << "other sessions stay";
}

TEST_F(ServerTokens, RefreshEndsAtExpiryAndAtTheSessionLifetime)
{
    // The longest gap between two refreshes that still works. It is inclusive: the first refresh
    // comes at exactly this age, the second one second beyond it.
    const auto lastChance = harness.options().refreshLifetime + harness.options().refreshGrace;
    harness.clock().advance(lastChance);
    const std::string renewed = harness.post("/auth/refresh", "", "application/json", token).json["access_token"];
    ASSERT_FALSE(renewed.empty()) << "refreshable up to the end of the grace after its expiry";
    // The window starts anew with the renewed token, so the full span has to pass again before it
    // is too late.
    harness.clock().advance(lastChance + seconds(1));
    const auto tooLate = harness.post("/auth/refresh", "", "application/json", renewed);
    EXPECT_EQ(tooLate.status, 401);
    EXPECT_EQ(tooLate.detail(), "Token expired");

    // Renewed in time again and again, a session still ends at its lifetime.
    std::string current = harness.login("fay@example.com", "secret1");
    // Stepping by the longest allowed gap means that no refresh fails for being late, so the 401
    // that ends the loop comes from the session's own lifetime.
    const auto step = lastChance;
    int status = 200;
    int renewals = 0;
    // The cap of 100 stops the loop if the session never ends; the status is then still 200 and
    // the check below fails.
    for (auto lived = seconds(0); status == 200 && renewals < 100; lived += step, ++renewals) {
        harness.clock().advance(step);
        const auto answer = harness.post("/auth/refresh", "", "application/json", current);
        status = answer.status;
        if (status == 200) {
            current = answer.json["access_token"];
        }
    }
    EXPECT_EQ(status, 401);
    // Dividing durations gives a whole number, and the refused attempt is counted too. With a
    // lifetime of 10 days and a step of 3, refreshes succeed on days 3, 6 and 9 and fail on day
    // 12: 10 / 3 + 1 = 4.
    EXPECT_EQ(renewals, harness.options().sessionLifetime / step + 1);
}

TEST_F(ServerTokens, SignOutPasswordResetAndDeletionRevoke)
{
    // A second session of the same account shows how far each kind of revocation reaches: signing
    // out spares it, the password reset does not.
    const std::string second = harness.login("fay@example.com", "secret1");
    EXPECT_EQ(harness.post("/auth/logout", "", "application/json", token).status, 204);
    EXPECT_EQ(harness.get("/users/me", token).status, 401);
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", token).status, 401)
        << "a revoked refresh token is refused";
    EXPECT_EQ(harness.get("/users/me", second).status, 200) << "only that session ends";

    harness.postJson("/auth/forgot-password", Json{{"email", "fay@example.com"}});
    const auto links = harness.logLinks("/auth/reset-password");
    // Stops the test before links[0] is read from an empty list.
    ASSERT_EQ(links.size(), 1u);
    // The token is what follows "token=", six characters long, up to the end of the path:
    // "?token=abc" gives "abc".
    const std::string path = apiPathOf(links[0]);
    EXPECT_EQ(harness
                  .postJson("/auth/reset-password",
                            Json{{"token", path.substr(path.find("token=") + 6)}, {"password", "newpass1"}})
                  .status,
              200);
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", second).status, 401);

    // The reset ended the earlier sessions, so the deletion needs a new login, which also shows
    // that the new password works.
    const std::string third = harness.login("fay@example.com", "newpass1");
    EXPECT_EQ(
        harness.deleteJson("/users/me", Json{{"email", "fay@example.com"}, {"password", "newpass1"}}, third).status,
        204);
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", third).status, 401);
}

TEST_F(ServerTokens, TokenFromBeforeSessionsIsRenewedOnceIntoASession)
{
    // What this server issued before sessions: no "sid", sixty days long.
    const auto key = SigningKey::loadOrCreate(harness.dataFolder() / "signing.key");
    // Account data and version are copied from a real token, so the old one differs only in its
    // dates and in having no session.
    const Json claims = claimsOf(token);
    AccessClaims old;
    old.userId = claims["sub"];
    old.email = claims["email"];
    old.role = claims["role"];
    // Issued ten days before the login and valid for sixty, the token has about fifty days left.
    // The "Token expired" below therefore does not come from its expiry date.
    old.issuedAt = claims["iat"].get<std::int64_t>() - 10 * 24 * 3600;
    old.expiresAt = old.issuedAt + 60 * 24 * 3600;
    old.version = claims["ver"];
    const std::string legacy = signAccessToken(old, key);

    EXPECT_EQ(harness.get("/users/me", legacy).detail(), "Token expired") << "so the client renews it";
    const auto renewed = harness.post("/auth/refresh?remember_me=true", "", "application/json", legacy);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const std::string current = renewed.json["access_token"];
    EXPECT_TRUE(claimsOf(current)["sid"].is_string());
    EXPECT_EQ(harness.get("/users/me", current).status, 200);

    // After the grace the old token counts as spent, and using it again also ends the session that
    // grew out of it.
    harness.clock().advance(harness.options().refreshReuseGrace + seconds(1));
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", legacy).status, 401) << "once";
    EXPECT_EQ(harness.get("/users/me", current).status, 401);
}

TEST_F(ServerTokens, ForgedOrDamagedTokensAreRefused)
{
    const auto firstDot = token.find('.');
    std::string tamperedPayload = token;
    // The fifth character after the dot lies inside the payload. Swapping to A, or to B if it was
    // A, always changes it and keeps it within the base64url alphabet.
    char &c = tamperedPayload[firstDot + 5];
    c = c == 'A' ? 'B' : 'A';
    std::string tamperedSignature = token;
    // Not the last character: in unpadded base64url that one can hold bits which decoding drops,
    // so a change there might leave the signature bytes as they were.
    tamperedSignature[token.size() - 3] = tamperedSignature[token.size() - 3] == 'A' ? 'B' : 'A';

    // The same claims signed by another server's key.
    ServerHarness other;
    // The same address and password are used, so what sets this token apart is the server that
    // issued it.
    other.registerUser("fay@example.com", "secret1");
    const std::string foreign = other.login("fay@example.com", "secret1");

    // "signature removed" keeps the last dot, so the token still has three parts, the third one
    // empty. "four parts" leaves the genuine token whole and adds to it.
    const std::pair<const char *, std::string> cases[] = {
        {"payload changed", tamperedPayload},
        {"signature changed", tamperedSignature},
        {"signature removed", token.substr(0, token.rfind('.') + 1)},
        {"other key", foreign},
        {"not a token", "abc"},
        {"four parts", token + ".x"},
    };
    for (const auto &[name, bad] : cases) {
        SCOPED_TRACE(name);
        const auto me = harness.get("/users/me", bad);
        EXPECT_EQ(me.status, 401);
        // The wording differs from "Token expired", so a client can tell a token worth renewing
        // from one that is not.
        EXPECT_EQ(me.detail(), "Not authenticated");
        EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", bad).status, 401);
    }
    EXPECT_EQ(harness.get("/users/me").status, 401) << "no token at all";
    // Forged tokens were also sent to the refresh endpoint; the genuine session must not end
    // because of them.
    EXPECT_EQ(harness.get("/users/me", token).status, 200) << "the genuine token still works";
}

TEST_F(ServerTokens, ExchangeTokenIsRedeemedOnce)
{
    // Issuing needs a bearer token, redeeming does not: the exchange token alone brings a working
    // access token for the same account.
    const auto issued = harness.post("/auth/exchange", "", "application/json", token);
    ASSERT_EQ(issued.status, 200) << issued.body;
    const std::string exchange = issued.json["exchange_token"];

    const auto redeemed = harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", exchange}});
    ASSERT_EQ(redeemed.status, 200) << redeemed.body;
    EXPECT_EQ(harness.get("/users/me", redeemed.json["access_token"]).json["email"], "fay@example.com");

    // A spent exchange token gets the same 401 as one that never existed.
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", exchange}}).status, 401)
        << "second use";
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", "unknown"}}).status, 401);
    EXPECT_EQ(harness.post("/auth/exchange", "", "application/json").status, 401) << "no bearer";
}

TEST_F(ServerTokens, ExchangeTokenExpires)
{
    const auto lifetime = harness.options().exchangeTokenLifetime;
    // Two tokens are needed because redeeming spends one: the first tests the last second before
    // the end, the second the end itself.
    const std::string first = harness.post("/auth/exchange", "", "application/json", token).json["exchange_token"];
    const std::string second = harness.post("/auth/exchange", "", "application/json", token).json["exchange_token"];
    EXPECT_NE(first, second);

    harness.clock().advance(lifetime - seconds(1));
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", first}}).status, 200);
    // This second completes the lifetime. With a lifetime of 60 seconds, redeeming works at 59 and
    // is refused at 60.
    harness.clock().advance(seconds(1));
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", second}}).status, 401);
}

} // namespace
} // namespace kivoru::server::testing
