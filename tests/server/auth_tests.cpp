// Accounts: registration, sign-in, the account's own view, refusals.

#include "server_harness.h"

#include "crypto.h"

#include <gtest/gtest.h>

#include <thread>

namespace kivoru::server::testing {
namespace {

// Checks registration and sign-in over HTTP: what a token carries, who becomes administrator,
// which input is refused, which spellings are one address, and how parallel requests fare. Each
// test builds its own harness, some with options changed by a callback, and the tables of cases
// name the failing row through SCOPED_TRACE. The helper here reads one dot-separated part of a
// token without checking the signature. Text that cannot be decoded gives a null value, and text
// that is not JSON gives a discarded value instead of an exception, so the comparisons in the test
// fail normally.
Json tokenPart(const std::string &token, int index)
{
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        // Moves to just after the next dot. For "aa.bb.cc" and index 1, start becomes 3, the next
        // dot is at 5, and the part is "bb".
        start = token.find('.', start) + 1;
    }
    const auto end = token.find('.', start);
    // The last part has no dot after it, so npos is passed on as the length and substr takes the
    // rest.
    const auto decoded =
        base64UrlDecode(token.substr(start, end == std::string::npos ? std::string::npos : end - start));
    return decoded ? Json::parse(*decoded, nullptr, false) : Json();
}

TEST(ServerAuth, RegisteredAccountSignsInAndSeesItself)
{
    ServerHarness harness;
    // The address has blanks at both ends and mixed case; the answer must already show the trimmed
    // lower-case form.
    const auto registered =
        harness.postJson("/auth/register", Json{{"email", "  Alice@Example.COM "}, {"password", "secret1"}});
    ASSERT_EQ(registered.status, 201) << registered.body;
    EXPECT_EQ(registered.header("Content-Type"), "application/json");
    EXPECT_EQ(registered.json["email"], "alice@example.com");
    const std::string id = registered.json["id"];
    EXPECT_EQ(id.size(), 36u);

    // The sign-in form carries the e-mail in "username". It is spelled differently from the
    // registration, so sign-in has to normalise the address in the same way.
    const auto login =
        harness.postForm("/auth/login?remember_me=true", {{"username", "ALICE@example.com "}, {"password", "secret1"}});
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.json["token_type"], "bearer");
    const std::string token = login.json["access_token"];

    const auto header = tokenPart(token, 0);
    // The whole header is compared, so an additional member would fail the test too.
    EXPECT_EQ(header, (Json{{"alg", "HS256"}, {"typ", "JWT"}}));
    const auto payload = tokenPart(token, 1);
    EXPECT_EQ(payload["sub"], id);
    EXPECT_EQ(payload["email"], "alice@example.com");
    EXPECT_EQ(payload["role"], "USER");
    // This is an ASSERT because get<std::int64_t>() below throws when the value is not a number.
    ASSERT_TRUE(payload["iat"].is_number_integer());
    // Only the distance between the two times is checked, so the test does not depend on the
    // current time.
    EXPECT_EQ(payload["exp"].get<std::int64_t>() - payload["iat"].get<std::int64_t>(),
              harness.options().refreshLifetime.count())
        << "the client keeps a stored session until \"exp\"";
    EXPECT_EQ(payload["ver"], 0);
    EXPECT_TRUE(payload["sid"].is_string());
    EXPECT_EQ(payload["gen"], 0);

    const auto me = harness.get("/users/me", token);
    ASSERT_EQ(me.status, 200) << me.body;
    // Comparing the whole object also makes sure that the account's view holds nothing beyond
    // these three members.
    EXPECT_EQ(me.json, (Json{{"id", id}, {"email", "alice@example.com"}, {"role", "USER"}}));
}

TEST(ServerAuth, ListedAccountsAreAdministrators)
{
    // The listed address has a leading blank and a capital while the account registers without
    // them, so entries of the option must be normalised before they are matched.
    ServerHarness harness([](ServerOptions &options) { options.adminEmails = {" Boss@Example.com"}; });
    harness.registerUser("boss@example.com", "secret1");
    harness.registerUser("staff@example.com", "secret1");
    EXPECT_EQ(harness.get("/users/me", harness.login("boss@example.com", "secret1")).json["role"], "ADMIN");
    EXPECT_EQ(harness.get("/users/me", harness.login("staff@example.com", "secret1")).json["role"], "USER");
}

TEST(ServerAuth, SignInRefusals)
{
    ServerHarness harness;
    harness.registerUser("bob@example.com", "secret1");
    struct Case {
        const char *name;
        httplib::Params fields;
        int status;
        Json detail;
    };
    // Case matters in the password, though not in the address. Sign-in tells an unknown address
    // (404) from a wrong password (401), both with a plain text as detail. A missing field gives a
    // list of errors with their locations instead.
    const Case cases[] = {
        {"wrong password",
         {{"username", "bob@example.com"}, {"password", "secret2"}},
         401,
         "Incorrect email or password"},
        {"password differs in case",
         {{"username", "bob@example.com"}, {"password", "SECRET1"}},
         401,
         "Incorrect email or password"},
        {"unknown e-mail",
         {{"username", "nobody@example.com"}, {"password", "secret1"}},
         404,
         "No account found for this email"},
        {"no password",
         {{"username", "bob@example.com"}},
         422,
         Json::array({{{"loc", {"body", "password"}}, {"msg", "Field required"}, {"type", "missing"}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = harness.postForm("/auth/login?remember_me=true", c.fields);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.detail(), c.detail);
    }
}

TEST(ServerAuth, SecondRegistrationOfAnAddressIsRefused)
{
    ServerHarness harness;
    harness.registerUser("carol@example.com", "secret1");
    // The second spelling normalises to the first. Both attempts send another password, so the
    // sign-in at the end can show that a refused registration does not overwrite the stored one.
    for (const char *email : {"carol@example.com", " CAROL@example.com"}) {
        SCOPED_TRACE(email);
        const auto answer = harness.postJson("/auth/register", Json{{"email", email}, {"password", "another1"}});
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.detail(), "Email already registered");
    }
    EXPECT_EQ(harness.userCount(), 1);
    // The first password still holds.
    harness.login("carol@example.com", "secret1");
}

TEST(ServerAuth, InvalidRegistrationsAnswerFieldErrors)
{
    ServerHarness harness;
    struct Case {
        const char *name;
        Json body;
        std::vector<std::pair<Json, std::string>> errors; // location, type
    };
    // The row with two mistakes expects both errors, the e-mail first, so checking must not stop
    // at the first one. An empty password counts as too short, not as missing. The rows with
    // direction marks, control characters and a line separator hold characters that are invisible
    // or change how an address is displayed, so two different addresses could look alike.
    const Case cases[] = {
        {"no @", {{"email", "dave.example.com"}, {"password", "secret1"}}, {{Json{"body", "email"}, "value_error"}}},
        {"nothing after @", {{"email", "dave@"}, {"password", "secret1"}}, {{Json{"body", "email"}, "value_error"}}},
        {"short password",
         {{"email", "dave@example.com"}, {"password", "12345"}},
         {{Json{"body", "password"}, "string_too_short"}}},
        {"both wrong",
         {{"email", "dave"}, {"password", ""}},
         {{Json{"body", "email"}, "value_error"}, {Json{"body", "password"}, "string_too_short"}}},
        {"e-mail missing", {{"password", "secret1"}}, {{Json{"body", "email"}, "missing"}}},
        {"e-mail not a text", {{"email", 5}, {"password", "secret1"}}, {{Json{"body", "email"}, "string_type"}}},
        {"right-to-left override",
         {{"email", "moc.elpmaxe\u202E@dave"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
        {"left-to-right mark",
         {{"email", "da\u200Eve@example.com"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
        {"isolate",
         {{"email", "\u2067dave@example.com"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
        {"control character",
         {{"email", "da\u0007ve@example.com"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
        {"next-line control",
         {{"email", "dave@exam\u0085ple.com"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
        {"line separator",
         {{"email", "dave@example.com\u2028x"}, {"password", "secret1"}},
         {{Json{"body", "email"}, "value_error"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = harness.postJson("/auth/register", c.body);
        ASSERT_EQ(answer.status, 422) << answer.body;
        const auto detail = answer.detail();
        ASSERT_TRUE(detail.is_array()) << answer.body;
        // The sizes must agree before the loop below uses one index for both lists, so this is an
        // ASSERT.
        ASSERT_EQ(detail.size(), c.errors.size()) << answer.body;
        for (std::size_t i = 0; i < c.errors.size(); ++i) {
            EXPECT_EQ(detail[i]["loc"], c.errors[i].first);
            EXPECT_EQ(detail[i]["type"], c.errors[i].second);
            EXPECT_TRUE(detail[i]["msg"].is_string());
        }
    }
    // None of the refused inputs may have left an account behind, including those where only one
    // field was wrong.
    EXPECT_EQ(harness.userCount(), 0);
    // Six characters are enough.
    harness.registerUser("dave@example.com", "123456");
}

TEST(ServerAuth, SpellingsOfOneAddressAreOneAccount)
{
    // Every spelling is a sign-up attempt for the same account.
    ServerHarness harness([](ServerOptions &options) {
        // The cases make 3 first sign-ups and 7 repeated ones. These 10 stay far below the 100 set
        // here, so a refusal can only come from the address being taken.
        options.guessing.signUpPerAccount = options.guessing.signUpPerAddress = {100, std::chrono::seconds(1)};
    });
    struct Case {
        const char *name;
        std::string first;
        std::vector<std::string> others;
        std::string stored;
    };
    // In the first row the letter is written once as a single code point and once as a base letter
    // with U+0308; the stored form is the single lower-case one. In the second row the sharp s
    // folds to "ss", which plain lower-casing would not do. In the third, the final sigma U+03C2
    // and the ordinary U+03C3 are stored as U+03C3.
    const Case cases[] = {
        {"composed, lower case, decomposed",
         "\u00C4rger@example.com",
         {"\u00E4rger@example.com", "a\u0308rger@EXAMPLE.com", "A\u0308RGER@example.com"},
         "\u00E4rger@example.com"},
        {"full case folding",
         "Stra\u00DFe@example.com",
         {"STRASSE@example.com", "strasse@example.com"},
         "strasse@example.com"},
        {"Greek final sigma",
         "\u039F\u03A3@example.com",
         {"\u03BF\u03C2@example.com", "\u03BF\u03C3@example.com"},
         "\u03BF\u03C3@example.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto registered = harness.postJson("/auth/register", Json{{"email", c.first}, {"password", "secret1"}});
        ASSERT_EQ(registered.status, 201) << registered.body;
        EXPECT_EQ(registered.json["email"], c.stored);
        for (const auto &other : c.others) {
            SCOPED_TRACE(other);
            EXPECT_EQ(harness.postJson("/auth/register", Json{{"email", other}, {"password", "secret1"}}).detail(),
                      "Email already registered");
            // Being refused as registered is not enough: signing in with the other spelling must
            // also lead to the same account id.
            EXPECT_EQ(harness.get("/users/me", harness.login(other, "secret1")).json["id"], registered.json["id"]);
        }
    }
    // Ten sign-ups leave three accounts, one for each row.
    EXPECT_EQ(harness.userCount(), 3);
}

TEST(ServerAuth, UnverifiedAccountsSignInOnlyAfterOpeningTheirLink)
{
    ServerHarness harness([](ServerOptions &options) {
        options.requireEmailVerification = true;
        // The base URL ends in a slash, and the link checked below has just one slash before
        // "api", so the two must be joined without doubling it.
        options.publicBaseUrl = "http://kivoru.test:9000/";
    });
    harness.registerUser("erin@example.com", "secret1");
    const auto refused = harness.postForm("/auth/login", {{"username", "erin@example.com"}, {"password", "secret1"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.detail(), "Email not verified");
    // The password is checked before the verification state is told.
    EXPECT_EQ(harness.postForm("/auth/login", {{"username", "erin@example.com"}, {"password", "wrong12"}}).status, 401);

    const auto links = harness.logLinks("/auth/verify");
    ASSERT_EQ(links.size(), 1u) << harness.logText();
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(links[0].rfind("http://kivoru.test:9000/api/auth/verify?token=", 0), 0u) << links[0];
    // The link names the configured host, not the one the test server listens on, so only its path
    // is requested.
    const auto verified = harness.get(apiPathOf(links[0]));
    EXPECT_EQ(verified.status, 200);
    EXPECT_NE(verified.header("Content-Type").find("text/html"), std::string::npos);
    harness.login("erin@example.com", "secret1");
    EXPECT_EQ(harness.get(apiPathOf(links[0])).status, 400) << "a link works once";
}

TEST(ServerAuth, ParallelRegistrationsAndSignInsAllSucceed)
{
    // Many sign-ups from one address at once: the limits on guessing are not the point here.
    ServerHarness harness([](ServerOptions &options) {
        options.guessing.signUpPerAddress = {100, std::chrono::seconds(1)};
    });
    constexpr int threads = 6;
    constexpr int perThread = 4;
    std::vector<std::thread> workers;
    // The workers only count their successes in an atomic, and the checks are made on the main
    // thread after the joins.
    std::atomic<int> signedIn{0};
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // worker runs. By reference, two workers could build the same addresses.
        workers.emplace_back([&, t] {
            // Each worker has its own client, so the requests really arrive side by side. The
            // paths start with "/api" here, which the calls through the harness leave out.
            httplib::Client client("127.0.0.1", harness.server().port());
            for (int i = 0; i < perThread; ++i) {
                const std::string email = "user" + std::to_string(t) + "-" + std::to_string(i) + "@example.com";
                const auto registered = client.Post(
                    "/api/auth/register", Json{{"email", email}, {"password", "secret1"}}.dump(), "application/json");
                const auto login =
                    client.Post("/api/auth/login", httplib::Params{{"username", email}, {"password", "secret1"}});
                // A result without an answer from the server converts to false, so it is tested
                // before its status is read.
                if (registered && registered->status == 201 && login && login->status == 200) {
                    ++signedIn;
                }
            }
        });
    }
    // A std::thread that is still joinable when destroyed ends the program. Joining also makes
    // sure that all increments are in before the count is read.
    for (auto &worker : workers) {
        worker.join();
    }
    // 6 threads with 4 accounts each give 24. The addresses are all different, so a lower number
    // means that a request failed under load.
    EXPECT_EQ(signedIn.load(), threads * perThread);
    EXPECT_EQ(harness.userCount(), threads * perThread);
}

} // namespace
} // namespace kivoru::server::testing
