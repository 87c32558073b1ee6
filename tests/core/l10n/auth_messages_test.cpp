/*
 * Checks how a backend failure becomes a text for the user. The backend's message is compared
 * first, and the status decides when the message is absent or unknown; the language comes from the
 * localisation object passed in. A table pairs inputs with an expected kind, which expectedText
 * turns into the text to compare, while other tests pin literal texts. The last test covers the
 * renewal date in the quota message, which depends on whether the time value is UTC or local.
 */
#include "core/l10n/auth_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kivoru {
namespace {

enum class Expected { noAccount, incorrect, notVerified, alreadyRegistered, tooMany, general };

// One input pair and the kind of answer expected for it; nullopt is a failure that came without a
// message, not one with an empty message.
struct AuthCase {
    std::optional<QString> message;
    int status;
    Expected expected;
};

// Some rows pair a known message with a status that alone would give another answer: without the
// message, 500 gives general and 429 gives tooMany.
const AuthCase kAuthCases[] = {
    {QStringLiteral("No account found for this email"), 404, Expected::noAccount},
    {QStringLiteral("Incorrect email or password"), 500, Expected::incorrect},
    {QStringLiteral("Email not verified"), 403, Expected::notVerified},
    {QStringLiteral("Email already registered"), 409, Expected::alreadyRegistered},
    {std::nullopt, 403, Expected::incorrect},
    {std::nullopt, 401, Expected::incorrect},
    {std::nullopt, 500, Expected::general},
    {std::nullopt, 429, Expected::tooMany},
    // A known message still wins over the status.
    {QStringLiteral("Incorrect email or password"), 429, Expected::incorrect},
    {std::nullopt, 0, Expected::general},
    // Exact comparison: case and spacing differences are no match, the status decides.
    {QStringLiteral("incorrect email or password"), 500, Expected::general},
    {QStringLiteral("Email Not Verified"), 401, Expected::incorrect},
    {QStringLiteral(" No account found for this email"), 500, Expected::general},
    {QStringLiteral("Something else"), 401, Expected::incorrect},
};

// Reads the expected text from the same localisation object, so rewording a message does not break
// the mapping test; only a wrong choice of message does.
QString expectedText(const AppLocalizations &l10n, Expected e)
{
    switch (e) {
    case Expected::noAccount:
        return l10n.authNoAccount();
    case Expected::incorrect:
        return l10n.authIncorrectCredentials();
    case Expected::notVerified:
        return l10n.authEmailNotVerified();
    case Expected::alreadyRegistered:
        return l10n.authEmailAlreadyRegistered();
    case Expected::tooMany:
        return l10n.authTooManyAttempts();
    case Expected::general:
        return l10n.errorTryAgain();
    }
    // Not reached for the listed kinds. The switch has no default, so compilers can warn when a
    // new kind lacks a case.
    return {};
}

TEST(AuthBackendError, MapsMessagesExactlyThenTheStatus)
{
    const auto l10n = std::make_unique<AppLocalizationsEn>();
    for (const auto &c : kAuthCases) {
        SCOPED_TRACE(c.message.value_or(QStringLiteral("<none>")).toStdString() + " / " + std::to_string(c.status));
        EXPECT_EQ(authBackendError(*l10n, c.message, c.status), expectedText(*l10n, c.expected));
    }
}

TEST(AuthBackendError, SpeaksTheLanguageOfTheLocalisationObject)
{
    const std::optional<QString> none;
    EXPECT_EQ(authBackendError(AppLocalizationsHe{}, none, 500), QStringLiteral("אירעה שגיאה. נסו שוב."));
    EXPECT_EQ(authBackendError(AppLocalizationsAr{}, none, 401), QStringLiteral("بيانات تسجيل الدخول غير صحيحة"));
    EXPECT_EQ(authBackendError(AppLocalizationsEn{}, QStringLiteral("No account found for this email"), 0),
              QStringLiteral("There's no account with this email address \u2014 want to sign up?"));
    // The quote inside the Hebrew abbreviation for e-mail is part of the text.
    EXPECT_EQ(authBackendError(AppLocalizationsHe{}, QStringLiteral("No account found for this email"), 0),
              QStringLiteral("אין חשבון עם כתובת הדוא\"ל הזו \u2014 רוצים להירשם?"));
}

// A trailing full stop or a small first letter already makes it another message, and an absent
// message is no match.
TEST(IsAuthUserNotFound, OnlyTheExactMessage)
{
    EXPECT_TRUE(isAuthUserNotFound(QStringLiteral("No account found for this email")));
    EXPECT_FALSE(isAuthUserNotFound(QStringLiteral("No account found for this email.")));
    EXPECT_FALSE(isAuthUserNotFound(QStringLiteral("no account found for this email")));
    EXPECT_FALSE(isAuthUserNotFound(std::nullopt));
}

TEST(AiQuotaExhaustedMessage, WritesTheRenewalDateFromItsOwnFields)
{
    const AppLocalizationsEn en;
    // Without a date the text speaks of next month instead.
    EXPECT_EQ(aiQuotaExhaustedMessage(en, std::nullopt),
              QStringLiteral("You've reached this month's smart-creation allowance. It will renew next month."));

    // 23:30 UTC on 31 January is already 1 February in Jerusalem: a UTC value keeps its own
    // fields, a local value its local ones.
    const auto utc = DateTime::fromFields({2025, 1, 31, 23, 30, 0, 0}, DateTime::Kind::Utc);
    EXPECT_EQ(aiQuotaExhaustedMessage(en, utc),
              QStringLiteral("You've reached this month's smart-creation allowance. It will renew on 31/01/2025."));
    // Needs a local zone at least 30 minutes ahead of UTC. With Jerusalem's winter offset of two
    // hours, 23:30 becomes 01:30 on the next day, so both the day and the month change.
    EXPECT_EQ(aiQuotaExhaustedMessage(en, utc.toLocal()),
              QStringLiteral("You've reached this month's smart-creation allowance. It will renew on 01/02/2025."));

    // Day 5 and month 3 must come out padded to two digits, with the day first.
    const auto local = DateTime::fromFields({2026, 3, 5, 9, 0, 0, 0});
    EXPECT_EQ(aiQuotaExhaustedMessage(AppLocalizationsHe{}, local),
              QStringLiteral("הגעתם למכסת השימוש החודשית ביצירה חכמה. המכסה תתחדש ב-05/03/2026."));
    EXPECT_EQ(aiQuotaExhaustedMessage(AppLocalizationsAr{}, local),
              QStringLiteral("وصلتم إلى حصة الاستخدام الشهرية للإنشاء الذكي. ستتجدد الحصة في 05/03/2026."));
}

} // namespace
} // namespace kivoru
