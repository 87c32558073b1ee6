/*
 * Checks a login session's JSON form, its strict reader, its changed copies and its role test.
 * Absent optional fields matter throughout: they are written as null and read back as absent. The
 * last test fixes the text that the two exceptions give from what().
 */
#include "domain/services/api_exceptions.h"
#include "domain/services/auth_session.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

TEST(AuthSession, StoredFormKeepsKeyOrderAndNulls)
{
    const AuthSession session{.jwt = QStringLiteral("a.b.c"), .email = QStringLiteral("dana@example.com")};
    // Comparing the dumped text, not the JSON value, also fixes the key order, and shows that
    // absent optionals are written as null.
    EXPECT_EQ(session.toJson().dump(), R"({"jwt":"a.b.c","email":"dana@example.com","userId":null,"role":null})");
    const AuthSession full{.jwt = QStringLiteral("t"),
                           .email = QStringLiteral("e"),
                           .userId = QStringLiteral("u1"),
                           .role = QStringLiteral("ADMIN")};
    EXPECT_EQ(AuthSession::fromJson(full.toJson()), full);
    EXPECT_EQ(AuthSession::fromJson(session.toJson()), session);
}

TEST(AuthSession, ReaderRejectsWrongTypes)
{
    const char *bad[] = {
        R"([])",
        R"({"email":"e"})",
        R"({"jwt":null,"email":"e"})",
        R"({"jwt":"t","email":5})",
        R"({"jwt":"t","email":"e","userId":7})",
        R"({"jwt":"t","email":"e","role":false})",
    };
    for (const char *text : bad)
        EXPECT_THROW(AuthSession::fromJson(Json::parse(text)), JsonTypeError) << text;
    // userId and role may be missing; the rows above show that they may not hold another type.
    EXPECT_NO_THROW(AuthSession::fromJson(Json::parse(R"({"jwt":"t","email":"e"})")));
}

TEST(AuthSession, CopyWithCannotClearOrChangeTheEmail)
{
    const AuthSession session{.jwt = QStringLiteral("old"),
                              .email = QStringLiteral("e"),
                              .userId = QStringLiteral("u"),
                              .role = QStringLiteral("USER")};
    // An option left out keeps the old value, so a renewed token does not drop the user or the
    // role.
    const AuthSession renewed = session.copyWith({.jwt = QStringLiteral("new")});
    EXPECT_EQ(renewed.jwt, QStringLiteral("new"));
    EXPECT_EQ(renewed.userId, QStringLiteral("u"));
    EXPECT_EQ(renewed.role, QStringLiteral("USER"));
    EXPECT_EQ(renewed.email, QStringLiteral("e"));
    EXPECT_EQ(session.copyWith({.role = QStringLiteral("ADMIN")}).role, QStringLiteral("ADMIN"));
}

TEST(AuthSession, OnlyTheExactRoleAdminIsAnAdministrator)
{
    AuthSession session{.jwt = QStringLiteral("t"), .email = QStringLiteral("e")};
    EXPECT_FALSE(session.isAdmin());
    // Case matters, so the lower-case word grants nothing.
    session.role = QStringLiteral("admin");
    EXPECT_FALSE(session.isAdmin());
    session.role = QStringLiteral("ADMIN");
    EXPECT_TRUE(session.isAdmin());
}

TEST(ApiExceptions, TextForms)
{
    const ApiException api(401, QStringLiteral("Login failed"), Json{{"detail", "Login failed"}});
    EXPECT_STREQ(api.what(), "ApiException(401): Login failed");
    EXPECT_EQ(api.statusCode(), 401);
    EXPECT_EQ(api.detail()["detail"], "Login failed");
    // A missing message is printed as the word null, and the detail defaults to JSON null.
    EXPECT_STREQ(ApiException(500, std::nullopt).what(), "ApiException(500): null");
    EXPECT_TRUE(ApiException(500, std::nullopt).detail().is_null());
    EXPECT_STREQ(OfflineException(QStringLiteral("Connection refused")).what(), "OfflineException: Connection refused");
}

} // namespace
} // namespace kivoru
