// Password reset by a link in the log, and account deletion.

#include "server_harness.h"

#include <gtest/gtest.h>

namespace kivoru::server::testing {
namespace {

// Exercises password reset and account deletion over HTTP, for one account that SetUp registers
// and signs in. The bearer token from that sign-in is kept, so that tests can check when the
// server stops accepting it. A reset goes from the request, through the link picked out of the
// log, to a form or JSON post that carries the link's token. googletest builds a new fixture
// object for each test, so each one works with its own harness and its own first sign-in.
class ServerAccount : public ::testing::Test {
protected:
    ServerHarness harness;
    std::string token;

    void SetUp() override
    {
        harness.registerUser("gus@example.com", "secret1");
        token = harness.login("gus@example.com", "secret1");
    }

    Answer forgot(const std::string &email)
    {
        return harness.postJson("/auth/forgot-password", Json{{"email", email}});
    }
};

TEST_F(ServerAccount, ForgotPasswordDoesNotTellWhetherTheAddressExists)
{
    // The spelling differs from the registered one by a leading space and capitals, yet must count
    // as known: the single link expected below can only come from this request.
    const auto known = forgot(" GUS@example.com");
    const auto unknown = forgot("nobody@example.com");
    EXPECT_EQ(known.status, 202);
    EXPECT_EQ(unknown.status, known.status);
    // The two answers are compared with each other, not with a fixed text, so the wording may
    // change but must not differ between a known and an unknown address.
    EXPECT_EQ(unknown.body, known.body);
    const auto links = harness.logLinks("/auth/reset-password");
    ASSERT_EQ(links.size(), 1u) << "a link only for the known address";
    EXPECT_EQ(harness.logText().find("nobody@example.com"), std::string::npos);
}

TEST_F(ServerAccount, ResetLinkSetsTheNewPasswordOnce)
{
    forgot("gus@example.com");
    const auto links = harness.logLinks("/auth/reset-password");
    ASSERT_EQ(links.size(), 1u);
    const std::string path = apiPathOf(links[0]);
    // The 6 is the length of "token=". The rest of the path is taken as the token, which relies on
    // it being the last query parameter.
    const std::string resetToken = path.substr(path.find("token=") + 6);

    const auto page = harness.get(path);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find(resetToken), std::string::npos) << "the form carries the token";

    // Five characters are one too few. The refusal must not use up the token, because the next
    // post succeeds with the same one.
    const auto tooShort = harness.postForm("/auth/reset-password", {{"token", resetToken}, {"password", "12345"}});
    EXPECT_EQ(tooShort.status, 422);

    const auto reset = harness.postForm("/auth/reset-password", {{"token", resetToken}, {"password", "newpass1"}});
    EXPECT_EQ(reset.status, 200) << reset.body;

    EXPECT_EQ(harness.postForm("/auth/login", {{"username", "gus@example.com"}, {"password", "secret1"}}).status, 401);
    harness.login("gus@example.com", "newpass1");
    EXPECT_EQ(harness.get("/users/me", token).status, 401) << "tokens from before the reset stop working";
    // Refreshing is refused as well, so a session from before the reset cannot be carried on with
    // a new token.
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", token).status, 401);

    const auto again = harness.postForm("/auth/reset-password", {{"token", resetToken}, {"password", "third123"}});
    EXPECT_EQ(again.status, 400) << "the link works once";
    // Opening the used link fails like posting its token. The sign-in that follows shows that the
    // refused third password was not stored.
    EXPECT_EQ(harness.get(path).status, 400);
    harness.login("gus@example.com", "newpass1");
}

TEST_F(ServerAccount, ResetLinkExpiresAfterAnHour)
{
    forgot("gus@example.com");
    const auto links = harness.logLinks("/auth/reset-password");
    ASSERT_EQ(links.size(), 1u);
    const std::string path = apiPathOf(links[0]);
    const std::string resetToken = path.substr(path.find("token=") + 6);

    // The clock is moved by exactly 3600 seconds, so a link that is one full hour old must already
    // be refused.
    harness.clock().advance(std::chrono::seconds(3600));
    const auto expired =
        harness.postJson("/auth/reset-password", Json{{"token", resetToken}, {"password", "newpass1"}});
    EXPECT_EQ(expired.status, 400);
    EXPECT_TRUE(expired.detail().is_string());
    // The old password still works, so the expired attempt changed nothing.
    harness.login("gus@example.com", "secret1");
}

TEST_F(ServerAccount, ResetByJsonAndUnknownLinks)
{
    forgot("gus@example.com");
    const std::string path = apiPathOf(harness.logLinks("/auth/reset-password").at(0));
    const std::string resetToken = path.substr(path.find("token=") + 6);

    EXPECT_EQ(harness.postJson("/auth/reset-password", Json{{"token", "made-up"}, {"password", "newpass1"}}).status,
              400);
    EXPECT_EQ(harness.get("/auth/reset-password?token=made-up").status, 400);
    // A valid token without a password is a field error (422), while an unknown token gives 400.
    // The token stays usable, as the next post shows.
    EXPECT_EQ(harness.postJson("/auth/reset-password", Json{{"token", resetToken}}).status, 422);
    const auto reset = harness.postJson("/auth/reset-password", Json{{"token", resetToken}, {"password", "newpass1"}});
    EXPECT_EQ(reset.status, 200) << reset.body;
    harness.login("gus@example.com", "newpass1");
}

TEST_F(ServerAccount, AccountDeletion)
{
    struct Case {
        const char *name;
        Json body;
        int status;
        Json detail;
    };
    // Both refusals come with a valid bearer token, so they are about the body alone. The detail
    // is an object with a code for the wrong address and plain text for the wrong password.
    const Case refusals[] = {
        {"other e-mail",
         {{"email", "someone@example.com"}, {"password", "secret1"}},
         400,
         Json{{"code", "email_mismatch"}}},
        {"wrong password", {{"email", "gus@example.com"}, {"password", "secret2"}}, 401, "Incorrect email or password"},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        const auto answer = harness.deleteJson("/users/me", c.body, token);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.detail(), c.detail);
    }
    EXPECT_EQ(harness.deleteJson("/users/me", Json{{"email", "gus@example.com"}, {"password", "secret1"}}).status, 401)
        << "no bearer";
    // None of the three refused requests may have removed the account.
    EXPECT_EQ(harness.userCount(), 1);

    const auto deleted =
        harness.deleteJson("/users/me", Json{{"email", " Gus@Example.com"}, {"password", "secret1"}}, token);
    EXPECT_EQ(deleted.status, 204) << deleted.body;
    EXPECT_TRUE(deleted.body.empty());
    EXPECT_EQ(harness.userCount(), 0);
    EXPECT_EQ(harness.get("/users/me", token).status, 401);
    EXPECT_EQ(harness.post("/auth/refresh", "", "application/json", token).status, 401);
    // Sign-in now answers 404 because the address is unknown; a wrong password for an existing
    // account would give 401.
    EXPECT_EQ(harness.postForm("/auth/login", {{"username", "gus@example.com"}, {"password", "secret1"}}).status, 404);

    // The address may be registered again; the old token does not reach the new account.
    harness.registerUser("gus@example.com", "secret1");
    EXPECT_EQ(harness.get("/users/me", token).status, 401);
}

} // namespace
} // namespace kivoru::server::testing
