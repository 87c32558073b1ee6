// Guessing and flooding: rate limits per address and per account, the growing wait and the
// lockout after failed sign-ins, one live reset link, and password hashes in turn.

#include "server_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

namespace kivoru::server::testing {
namespace {

using namespace std::chrono_literals;

// The form's username field carries the email address. The whole answer is returned so that
// callers can check Retry-After as well as the status.
Answer signIn(ServerHarness &harness, const std::string &email, const std::string &password)
{
    return harness.postForm("/auth/login?remember_me=true", {{"username", email}, {"password", password}});
}

// A raw connection is used because the limit tests must choose the source address. The password is
// wrong for every account here, so an answer other than 429 means that the attempt got past the
// limits.
std::string rawLogin(int port, const std::string &fromAddress, const std::string &email)
{
    const std::string body = "username=" + email + "&password=wrong99";
    RawConnection connection(port, fromAddress);
    connection.send("POST /api/auth/login HTTP/1.1\r\nHost: k\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
    return connection.statusLine(5s);
}

TEST(ServerGuessing, EachEndpointIsLimitedPerAddressAndPerAccount)
{
    // A burst of two that regains one attempt every 6 s. The other limit is so wide, with 1000
    // attempts and one back per millisecond, that it cannot cause a 429 in these tests.
    constexpr RateLimit two{2, std::chrono::seconds(6)};
    constexpr RateLimit plenty{1000, std::chrono::milliseconds(1)};
    struct Case {
        const char *name;
        // A pointer to member lets each case name the one limit to tighten, so a single loop can
        // test them all.
        RateLimit GuessingLimits::*limit;
        // The n-th attempt; attempts of one account unless `otherAccounts`.
        std::function<Answer(ServerHarness &, int attempt)> attempt;
    };
    // Each refresh spends its token, so the next one uses the token it gave.
    const auto refreshWith = [token = std::make_shared<std::string>()](ServerHarness &harness, int) {
        // Each case starts a new harness, so a token kept from an earlier one no longer works. The
        // probe notices this and signs in again. A refused refresh leaves the token as it was,
        // ready for the next attempt.
        if (token->empty() || harness.get("/users/me", *token).status != 200) {
            *token = harness.login("ann@example.com", "secret1");
        }
        const auto answer = harness.post("/auth/refresh", "", "application/json", *token);
        if (answer.status == 200) {
            *token = answer.json["access_token"];
        }
        return answer;
    };
    const Case cases[] = {
        {"sign-in per address", &GuessingLimits::signInPerAddress,
         [](ServerHarness &h, int n) { return signIn(h, "nobody" + std::to_string(n) + "@example.com", "x"); }},
        {"sign-in per account", &GuessingLimits::signInPerAccount,
         [](ServerHarness &h, int) { return signIn(h, "nobody@example.com", "x"); }},
        {"sign-up per address", &GuessingLimits::signUpPerAddress,
         [](ServerHarness &h, int n) {
             return h.postJson("/auth/register",
                               Json{{"email", "new" + std::to_string(n) + "@example.com"}, {"password", "secret1"}});
         }},
        {"sign-up per account", &GuessingLimits::signUpPerAccount,
         [](ServerHarness &h, int) {
             return h.postJson("/auth/register", Json{{"email", "zed@example.com"}, {"password", "secret1"}});
         }},
        {"refresh per address", &GuessingLimits::refreshPerAddress, refreshWith},
        {"refresh per account", &GuessingLimits::refreshPerAccount, refreshWith},
        {"reset per address", &GuessingLimits::resetPerAddress,
         [](ServerHarness &h, int n) {
             return h.postJson("/auth/forgot-password", Json{{"email", "x" + std::to_string(n) + "@example.com"}});
         }},
        {"reset per account", &GuessingLimits::resetPerAccount,
         [](ServerHarness &h, int) {
             return h.postJson("/auth/forgot-password", Json{{"email", "ann@example.com"}});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerHarness harness([&](ServerOptions &options) {
            auto &limits = options.guessing;
            for (auto member : {&GuessingLimits::signInPerAddress, &GuessingLimits::signInPerAccount,
                                &GuessingLimits::signUpPerAddress, &GuessingLimits::signUpPerAccount,
                                &GuessingLimits::refreshPerAddress, &GuessingLimits::refreshPerAccount,
                                &GuessingLimits::resetPerAddress, &GuessingLimits::resetPerAccount}) {
                // Everything is widened first and the chosen limit tightened last. A 429 can then
                // only come from the limit under test, and reversing the order would undo it.
                limits.*member = plenty;
            }
            limits.*(c.limit) = two;
        });
        harness.registerUser("ann@example.com", "secret1");
        harness.clock().advance(60s); // the buckets are full again
        for (int n = 0; n < 2; ++n) {
            // Only 429 matters here. Attempts may fail for other reasons, such as an unknown
            // account or an address already registered, and still count against the limit.
            EXPECT_NE(c.attempt(harness, n).status, 429) << "attempt " << n;
        }
        const auto refused = c.attempt(harness, 2);
        EXPECT_EQ(refused.status, 429) << refused.body;
        EXPECT_EQ(refused.header("Retry-After"), "6");
        EXPECT_EQ(refused.detail(), "Too many attempts; try again later");
        // Two attempts emptied the bucket, and one returns every 6 s. After 5 s it is still short;
        // one second later exactly one is back. The refused attempts in between must not cost
        // anything or restart the wait.
        harness.clock().advance(5s);
        EXPECT_EQ(c.attempt(harness, 3).status, 429) << "one attempt comes back only after 5 s";
        harness.clock().advance(1s);
        EXPECT_NE(c.attempt(harness, 4).status, 429) << "the bucket has refilled by one";
    }
}

TEST(ServerGuessing, AddressLimitIsPerAddress)
{
    ServerHarness harness([](ServerOptions &options) {
        options.guessing.signInPerAddress = {2, std::chrono::seconds(60)};
    });
    const int port = harness.server().port();
    // The accounts do not exist, so 404 means the attempt was let through. Each uses a new name to
    // keep the per-account limit out of play, and the last repeats the refused name from another
    // address to show that the address was the cause.
    EXPECT_EQ(rawLogin(port, "127.0.0.2", "a@example.com"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(rawLogin(port, "127.0.0.2", "b@example.com"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(rawLogin(port, "127.0.0.2", "c@example.com"), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(rawLogin(port, "127.0.0.3", "c@example.com"), "HTTP/1.1 404 Not Found");
}

// Sign-in with the two rate limits opened wide, so that any 429 comes from the count of failed
// passwords. The third failure in a row starts a wait of 1 s, which doubles up to 4 s; the sixth
// locks the account for 60 s, and the twelfth blocks it until a reset. Each test gets its own
// harness with one registered account.
class ServerFailedSignIns : public ::testing::Test {
protected:
    ServerHarness harness{[](ServerOptions &options) {
        auto &limits = options.guessing;
        limits.signInPerAccount = {1000, std::chrono::milliseconds(1)};
        limits.signInPerAddress = {1000, std::chrono::milliseconds(1)};
        limits.freeFailures = 2;
        limits.firstDelay = std::chrono::seconds(1);
        limits.maxDelay = std::chrono::seconds(4);
        limits.lockoutAfter = 6;
        limits.lockoutDuration = std::chrono::seconds(60);
        limits.maximumFailures = 12;
    }};

    void SetUp() override { harness.registerUser("bea@example.com", "secret1"); }

    int attempt(const std::string &password) { return signIn(harness, "bea@example.com", password).status; }
};

TEST_F(ServerFailedSignIns, WaitGrowsThenLockoutEndsAndTheRightPasswordWorks)
{
    // Forty guesses as fast as they come: only the free ones and one more are checked.
    int checked = 0;
    // The harness clock is not moved in this loop. Two failures are free and the third starts the
    // 1 s wait, so the other 37 guesses are turned away without a password check.
    for (int i = 0; i < 40; ++i) {
        const auto answer = signIn(harness, "bea@example.com", "guess" + std::to_string(i));
        checked += answer.status == 401;
        if (answer.status == 429) {
            EXPECT_EQ(answer.header("Retry-After"), "1");
        }
    }
    EXPECT_EQ(checked, 3);

    struct Step {
        std::chrono::seconds advance;
        const char *password;
        int status;
        const char *retryAfter;
    };
    // Three failures so far; the waits double (1 s, 2 s, 4 s) until the lockout at six.
    const Step steps[] = {
        {1s, "wrong1", 401, ""},   // fourth failure: wait 2 s
        {1s, "secret1", 429, "1"}, // even the right password waits
        {1s, "wrong1", 401, ""},   // fifth: wait 4 s
        {4s, "wrong1", 401, ""},   // sixth: locked for 60 s
        {0s, "secret1", 429, "60"}, {59s, "secret1", 429, "1"},
        {1s, "secret1", 200, ""}, // lockout over: the right password works
        {0s, "wrong1", 401, ""},  // and the count started again
        {0s, "wrong1", 401, ""},    {0s, "secret1", 200, ""},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        // The clock moves before the attempt, so each step's time is the gap since the previous
        // one.
        harness.clock().advance(steps[i].advance);
        const auto answer = signIn(harness, "bea@example.com", steps[i].password);
        EXPECT_EQ(answer.status, steps[i].status) << answer.body;
        EXPECT_EQ(answer.header("Retry-After"), steps[i].retryAfter);
    }
}

TEST_F(ServerFailedSignIns, AfterTheMaximumOnlyAResetHelps)
{
    int failures = 0;
    while (failures < 12) {
        // Just over the 60 s lockout, the longest wait there is, so each guess is really checked
        // and counted, up to the maximum of twelve.
        harness.clock().advance(61s);
        ASSERT_EQ(attempt("wrong1"), 401);
        ++failures;
    }
    // Thirty days go by to show that time alone does not lift this block. The answer therefore
    // names no Retry-After.
    harness.clock().advance(std::chrono::hours(24 * 30));
    const auto refused = signIn(harness, "bea@example.com", "secret1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.header("Retry-After"), "");

    harness.postJson("/auth/forgot-password", Json{{"email", "bea@example.com"}});
    const auto links = harness.logLinks("/auth/reset-password");
    ASSERT_EQ(links.size(), 1u);
    const std::string path = apiPathOf(links[0]);
    ASSERT_EQ(harness
                  .postJson("/auth/reset-password",
                            Json{{"token", path.substr(path.find("token=") + 6)}, {"password", "newpass1"}})
                  .status,
              200);
    // The new password works at once, without moving the clock, so the reset has also cleared the
    // failures.
    EXPECT_EQ(attempt("newpass1"), 200);
}

TEST_F(ServerFailedSignIns, AccountDeletionCountsWrongPasswordsToo)
{
    const std::string token = harness.login("bea@example.com", "secret1");
    // Three wrong passwords are one more than the free failures, so the last starts the 1 s wait.
    // The right password is then refused at sign-in, which shows that both paths share one count.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(
            harness.deleteJson("/users/me", Json{{"email", "bea@example.com"}, {"password", "nope99"}}, token).status,
            401);
    }
    EXPECT_EQ(attempt("secret1"), 429) << "the guesses through deletion made sign-in wait";
}

TEST(ServerResetLinks, FloodMakesFewLinksAndOnlyTheNewestWorks)
{
    ServerHarness harness;
    harness.registerUser("cal@example.com", "secret1");
    std::stringstream standardOutput;
    // Standard output is redirected into a string so that the log lines printed there can be
    // searched. The old buffer is kept and put back before the string stream goes away.
    auto *const previous = std::cout.rdbuf(standardOutput.rdbuf());
    int accepted = 0;
    for (int i = 0; i < 50; ++i) {
        accepted += harness.postJson("/auth/forgot-password", Json{{"email", "cal@example.com"}}).status == 202;
    }
    // The harness clock stands still, so nothing refills during the fifty requests and exactly the
    // burst is accepted.
    EXPECT_EQ(accepted, harness.options().guessing.resetPerAccount.burst);

    const auto links = harness.logLinks("/auth/reset-password");
    ASSERT_EQ(links.size(), static_cast<std::size_t>(accepted));
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE("link " + std::to_string(i));
        // Links appear in the log in the order they were made. Each new one cancels those before
        // it, so only the last opens and the others give 400.
        EXPECT_EQ(harness.get(apiPathOf(links[i])).status, i + 1 == links.size() ? 200 : 400);
    }
    harness.server().stop(); // no server thread writes to standard output any more
    std::cout.rdbuf(previous);
    EXPECT_EQ(standardOutput.str().find("token="), std::string::npos) << "links go only to the log file";
    EXPECT_NE(standardOutput.str().find("POST /api/auth/forgot-password 202"), std::string::npos)
        << "the rest of the log still goes there";
}

TEST(ServerHashing, ConcurrentSignInsHashInTurnWithBoundedMemory)
{
    ServerHarness harness([](ServerOptions &options) {
        // Each hash takes 4 MiB and two may run at once, so hashing should need about 8 MiB
        // however many clients sign in.
        options.passwordHashMemoryBytes = 4u << 20;
        options.passwordHashingSlots = 2;
        // All 200 sign-ins come from one address to one account, so the usual limits would refuse
        // many of them before any hashing.
        options.guessing.signInPerAddress = {1000, std::chrono::milliseconds(1)};
        options.guessing.signInPerAccount = {1000, std::chrono::milliseconds(1)};
    });
    harness.registerUser("dee@example.com", "secret1");
    constexpr int clients = 50;
    constexpr int perClient = 4;
    std::atomic<int> signedIn{0};
    // Started before the threads, so their stacks and clients count towards the growth as well.
    const PeakMemory memory;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", harness.server().port());
            // Sign-ins queue for the two slots, so the last ones may wait for many others; the
            // long timeout keeps that from looking like a failure.
            client.set_read_timeout(60s);
            for (int i = 0; i < perClient; ++i) {
                const auto answer = client.Post(
                    "/api/auth/login", httplib::Params{{"username", "dee@example.com"}, {"password", "secret1"}});
                // A failed connection gives an empty answer, which is tested first so that its
                // status is not read. It then simply adds nothing.
                signedIn += answer && answer->status == 200;
            }
        });
    }
    // The threads use the harness and counter by reference, so all must end before the total is
    // read and those objects are destroyed.
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(signedIn.load(), clients * perClient);
    // One hash per worker thread at once would take 32 x 4 MiB.
#if defined(__SANITIZE_THREAD__)
    constexpr std::int64_t boundMiB = 256; // the sanitizer's shadow of every touched page counts too
#else
    // Above the two hashes in turn, yet half the 128 MiB that 32 hashes at once would need, so
    // losing the queue would show.
    constexpr std::int64_t boundMiB = 64;
#endif
    EXPECT_LT(memory.growthMiB(), boundMiB);
}

} // namespace
} // namespace kivoru::server::testing
