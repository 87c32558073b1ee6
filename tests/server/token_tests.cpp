// Access tokens: expiry and refresh, forged and tampered tokens, exchange tokens.

#include "server_harness.h"

#include <gtest/gtest.h>

namespace kivoru::server::testing {
namespace {

using std::chrono::seconds;

class ServerTokens : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string token;

    void SetUp() override
    {
        harness.registerUser("fay@example.com", "secret1");
        token = harness.login("fay@example.com", "secret1");
        ASSERT_FALSE(token.empty());
    }
};

TEST_F(ServerTokens, ExpiredTokenIsRefusedButRefreshableWithinTheGrace)
{
    const auto lifetime = harness.options().accessTokenLifetime;
    const auto grace = harness.options().refreshGrace;

    harness.clock().advance(lifetime);
    EXPECT_EQ(harness.get("/users/me", token).status, 200) << "valid up to its expiry second";

    harness.clock().advance(seconds(1));
    const auto expired = harness.get("/users/me", token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.detail(), "Token expired");

    const auto refreshed = harness.post("/auth/refresh?remember_me=true", "", "application/json", token);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    const std::string renewed = refreshed.json["access_token"];
    EXPECT_NE(renewed, token);
    EXPECT_EQ(harness.get("/users/me", renewed).json["email"], "fay@example.com");

    harness.clock().advance(grace - seconds(1));
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", token).status, 200)
        << "refreshable up to the end of the grace";
    harness.clock().advance(seconds(1));
    const auto tooLate = harness.post("/auth/refresh", "", "application/json", token);
    EXPECT_EQ(tooLate.status, 401);
    EXPECT_EQ(tooLate.detail(), "Token expired");
}

TEST_F(ServerTokens, ForgedOrDamagedTokensAreRefused)
{
    const auto firstDot = token.find('.');
    std::string tamperedPayload = token;
    char &c = tamperedPayload[firstDot + 5];
    c = c == 'A' ? 'B' : 'A';
    std::string tamperedSignature = token;
    tamperedSignature[token.size() - 3] = tamperedSignature[token.size() - 3] == 'A' ? 'B' : 'A';

    // The same claims signed by another server's key.
    ServerHarness other;
    other.registerUser("fay@example.com", "secret1");
    const std::string foreign = other.login("fay@example.com", "secret1");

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
        EXPECT_EQ(me.detail(), "Not authenticated");
        EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", bad).status, 401);
    }
    EXPECT_EQ(harness.get("/users/me").status, 401) << "no token at all";
    EXPECT_EQ(harness.get("/users/me", token).status, 200) << "the genuine token still works";
}

TEST_F(ServerTokens, ExchangeTokenIsRedeemedOnce)
{
    const auto issued = harness.post("/auth/exchange", "", "application/json", token);
    ASSERT_EQ(issued.status, 200) << issued.body;
    const std::string exchange = issued.json["exchange_token"];

    const auto redeemed = harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", exchange}});
    ASSERT_EQ(redeemed.status, 200) << redeemed.body;
    EXPECT_EQ(harness.get("/users/me", redeemed.json["access_token"]).json["email"], "fay@example.com");

    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", exchange}}).status, 401)
        << "second use";
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", "unknown"}}).status, 401);
    EXPECT_EQ(harness.post("/auth/exchange", "", "application/json").status, 401) << "no bearer";
}

TEST_F(ServerTokens, ExchangeTokenExpires)
{
    const auto lifetime = harness.options().exchangeTokenLifetime;
    const std::string first =
        harness.post("/auth/exchange", "", "application/json", token).json["exchange_token"];
    const std::string second =
        harness.post("/auth/exchange", "", "application/json", token).json["exchange_token"];
    EXPECT_NE(first, second);

    harness.clock().advance(lifetime - seconds(1));
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", first}}).status, 200);
    harness.clock().advance(seconds(1));
    EXPECT_EQ(harness.postJson("/auth/exchange/redeem", Json{{"exchange_token", second}}).status, 401);
}

} // namespace
} // namespace kivoru::server::testing
