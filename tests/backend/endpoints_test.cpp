// Endpoint methods against the real server: what goes into paths and queries, and the open
// calls of remote configuration. Paths the server does not serve yet answer 501 with the raw
// request target, which shows exactly what was sent.
#include "backend/backend_fixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace kivoru {
namespace {

using namespace test;

// The request target a call sent, read from the server's 501 answer.
std::string sentTarget(const std::optional<ApiException> &error)
{
    // The order of the three tests matters: the error is looked into only once it is known to
    // exist, and its message only once it is known to be there. The fallback text equals no
    // expected target, so a call that succeeded or got another status shows up as a readable
    // mismatch.
    if (!error || error->statusCode() != 501 || !error->message())
        return "(no 501 answer)";
    return text(*error->message());
}

template <typename T> std::string targetOf(QCoro::Task<T> task)
{
    // The result type T plays no part, since only the failure is looked at; one helper therefore
    // serves calls that answer objects, lists or nothing.
    return sentTarget(failureOf<ApiException>(std::move(task)));
}

TEST_F(BackendTest, IdsTravelAsOnePercentEncodedPathSegment)
{
    // Left raw, "/" would open a new segment, "?" the query and "#" a fragment. The dots stay as
    // they are, because "..%2Fx" is an ordinary segment once the slash is encoded.
    const QString tricky = QStringLiteral("../x?y#z");
    EXPECT_EQ(targetOf(client->adminFetchUserBoard(tricky, QStringLiteral("a b"))),
              "Not served yet: GET /api/admin/users/..%2Fx%3Fy%23z/boards/a%20b");
    // The percent sign needs encoding as well: "b%1" becomes "b%251", so the server's decoding
    // gives back "b%1".
    EXPECT_EQ(targetOf(client->fetchPatientBoard(QStringLiteral("r/1"), QStringLiteral("b%1"))),
              "Not served yet: GET /api/remote-control/patients/r%2F1/boards/b%251");
    EXPECT_EQ(targetOf(client->pushPatientBoards(QStringLiteral("r?1"), {})),
              "Not served yet: POST /api/remote-control/patients/r%3F1/boards");
    EXPECT_EQ(targetOf(client->copyBoardsToPatient(QStringLiteral("r#1"), {QStringLiteral("b")})),
              "Not served yet: POST /api/remote-control/patients/r%231/boards/copy");
    EXPECT_EQ(targetOf(client->removeController(QStringLiteral("c/../d"))),
              "Not served yet: DELETE /api/remote-control/controllers/c%2F..%2Fd");
    // Letters outside ASCII go as their UTF-8 bytes: four Hebrew letters of two bytes each make
    // eight escapes.
    EXPECT_EQ(targetOf(client->adminFetchUserBoard(QStringLiteral("u&1"), QStringLiteral("שלום"))),
              "Not served yet: GET /api/admin/users/u%261/boards/%D7%A9%D7%9C%D7%95%D7%9D");
    EXPECT_EQ(targetOf(client->adminFetchUserCollectionFull(QStringLiteral("u+1"))),
              "Not served yet: GET /api/admin/users/u%2B1/collection/full");
}

TEST_F(BackendTest, IdsThatCannotBeOnePathSegmentAreRefusedUnsent)
{
    // Encoding cannot help these three: an empty id leaves no segment, and "." and ".." keep their
    // meaning as path steps because dots are not escaped.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(text(id));
        const auto refused = failureOf<std::invalid_argument>(client->fetchSyncBoard(id));
        ASSERT_TRUE(refused);
        EXPECT_THAT(refused->what(), ::testing::HasSubstr("cannot be sent as an id"));
        EXPECT_TRUE(failureOf<std::invalid_argument>(client->downloadMedia(id)));
    }
}

TEST_F(BackendTest, TheUserListQueryIsBuiltInOrderWithEncodedValues)
{
    struct Case {
        const char *name;
        AdminUsersQuery query;
        std::string target;
    };
    // A search of blanks and tabs trims to nothing and drops the q parameter altogether. In the
    // second case the outer blanks go, while the inner one becomes %20, "&" becomes %26 and "+"
    // becomes %2B. Neither case gives a page size, yet page_size=20 is sent.
    const Case cases[] = {
        {"blank search left out",
         {QStringLiteral(" \t "), QStringLiteral("last_login"), QStringLiteral("desc"), 2, false},
         "/api/admin/users?sort=last_login&order=desc&page=2&page_size=20&include_internal=false"},
        {"search trimmed and encoded",
         {QStringLiteral("  a&b+c d "), QStringLiteral("boards_count"), QStringLiteral("asc"), 1, true},
         "/api/admin/"
         "users?q=a%26b%2Bc%20d&sort=boards_count&order=asc&page=1&page_size=20&include_internal=true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(targetOf(client->adminListUsers(c.query)), "Not served yet: GET " + c.target);
    }
}

TEST_F(BackendTest, TheVersionCheckSendsThePlusOfTheBuildNumberEncoded)
{
    // Unencoded, the server would read the "+" as a blank and refuse the version.
    const Json answer = resultOf(client->checkAppVersion(QStringLiteral("macOS"), QStringLiteral("1.2.3+45")));
    EXPECT_TRUE(answer.at("status").is_string());
    // Presence is enough for these three, so null is accepted as a value.
    for (const char *member : {"update_url", "min_supported", "latest"})
        EXPECT_TRUE(answer.contains(member)) << member;
}

TEST_F(BackendTest, RemoteConfigurationCallsAreOpenAndAnswerObjects)
{
    client->tokenStore()->accessToken = QStringLiteral("not a token"); // not sent, so not refused
    EXPECT_TRUE(resultOf(client->fetchAppConfig()).is_object());
    EXPECT_TRUE(resultOf(client->fetchPacks()).at("packs").is_array());
    const Json broadcast = resultOf(client->getBroadcast());
    EXPECT_TRUE(broadcast.is_object());
    runTask(client->forgotPassword(QStringLiteral("nobody@example.org"))); // 202, nothing told
}

} // namespace
} // namespace kivoru
