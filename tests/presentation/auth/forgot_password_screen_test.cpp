/*
 * Drives the password-recovery page through its widgets: a test types an address, clicks the main
 * button, then reads the page's texts, the requests recorded by the client double and the router's
 * location. The double can hold its answer back, which makes the loading state visible between
 * click and release. The parameterized test runs one script over successes and failures and splits
 * at the end, because only a failure with an inline error keeps the form.
 */
#include "presentation/auth/auth_screen_fixture.h"

#include "data/services/debug_log_service.h"
#include "domain/services/api_exceptions.h"

#include <QToolButton>

#include <stdexcept>
#include <string>

namespace kivoru {
namespace {

using test::AuthScreenFixture;
using test::processPendingEvents;

class ForgotPasswordScreenTest : public AuthScreenFixture {
protected:
    // Looked up at each call instead of stored, because a navigation replaces the page and a kept
    // pointer would dangle.
    ForgotPasswordScreen *screen() const { return page<ForgotPasswordScreen>(); }

    // Needs the form to be showing. In the sent state the same primary button reads "Sign in", and
    // a click on it leads to /login instead of sending a request.
    void submit(const QString &email)
    {
        type(screen()->emailField()->lineEdit(), email);
        click(screen()->primaryButton());
    }
};

TEST_F(ForgotPasswordScreenTest, TheFrameHasItsTitleAndABackArrowOnly)
{
    start(AppLanguage::en, QStringLiteral("/forgot-password"));
    AuthScaffold *frame = screen()->scaffold();
    EXPECT_EQ(frame->titleLabel()->text(), "Password recovery");
    EXPECT_EQ(frame->subtitleLabel()->text(), "Enter your email address and we'll send you a password-reset link.");
    // The tab bar and the language picker must be absent altogether, not just hidden, hence the
    // comparison with null.
    EXPECT_EQ(frame->tabBar(), nullptr);
    EXPECT_EQ(frame->languagePicker(), nullptr);
    ASSERT_TRUE(frame->backButton());
    EXPECT_EQ(screen()->primaryButton()->label(), "Send reset link");
    click(frame->backButton());
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(ForgotPasswordScreenTest, AnInvalidEmailSendsNothing)
{
    start(AppLanguage::en, QStringLiteral("/forgot-password"));
    submit(QString());
    EXPECT_EQ(screen()->emailField()->message(), QString("Email is required"));
    submit(QStringLiteral("dana"));
    EXPECT_EQ(screen()->emailField()->message(), QString("Invalid email address"));
    // Checked after both submits, so neither the empty nor the malformed address may have produced
    // a request.
    EXPECT_TRUE(client->requests.isEmpty());
}

// One answer of the server and what the page makes of it. The name becomes the suffix of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct ResetOutcome {
    const char *name;
    // Null stands for a successful answer.
    std::exception_ptr error;
    // The inline error, or none when the page ends sent.
    std::optional<QString> error_text;
    // A failure the page does not show leaves a warning in the diagnostic log.
    bool logged;
};

class ForgotPasswordOutcomeTest : public ForgotPasswordScreenTest,
                                  public ::testing::WithParamInterface<ResetOutcome> {};

// Every answer but no answer at all looks like success, so the page never tells whether an
// address has an account.
TEST_P(ForgotPasswordOutcomeTest, OnlyAnUnreachableServerKeepsTheForm)
{
    // With "offline" the message is shown and nothing is logged; with "server_error" the page ends
    // sent and the log holds the warning.
    const ResetOutcome &c = GetParam();
    start(AppLanguage::en, QStringLiteral("/forgot-password"));
    client->failure = c.error;
    // Without the hold the answer could arrive before the loading state is checked.
    client->held.holding = true;
    // The log is shared by the whole process, so a warning from an earlier case would otherwise
    // count for this one.
    DebugLogService::shared().clear();
    submit(QStringLiteral("  Dana@Example.org "));
    EXPECT_TRUE(screen()->isLoading());
    EXPECT_FALSE(screen()->primaryButton()->isEnabled());
    client->held.release();
    processPendingEvents();

    EXPECT_EQ(client->requests, QStringList{"dana@example.org"});
    EXPECT_FALSE(screen()->isLoading());
    const QString logText = DebugLogService::shared().dumpAll();
    EXPECT_EQ(logText.contains(QStringLiteral("[ForgotPassword]")), c.logged) << logText.toStdString();
    // The "unknown_address" case carries the address inside its exception text, so writing that
    // text to the log would fail here. Ignoring case also catches the address as it was typed.
    EXPECT_FALSE(logText.contains(QStringLiteral("example.org"), Qt::CaseInsensitive)) << "the address stays private";
    if (c.error_text) {
        EXPECT_FALSE(screen()->isSent());
        EXPECT_EQ(screen()->errorText()->message(), c.error_text);
        EXPECT_TRUE(screen()->primaryButton()->isEnabled());
        return;
    }
    // The rest reads widgets of the sent state, so the test stops here if that state was not
    // reached.
    ASSERT_TRUE(screen()->isSent());
    EXPECT_EQ(screen()->sentText()->text(), "If this address is registered, we've sent it a reset link.");
    EXPECT_EQ(screen()->scaffold()->titleLabel()->text(), "Password recovery");
    EXPECT_EQ(screen()->primaryButton()->label(), "Sign in");
    click(screen()->primaryButton());
    EXPECT_EQ(router->location(), "/login");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForgotPasswordOutcomeTest,
    ::testing::Values(
        ResetOutcome{"success", nullptr, std::nullopt, false},
        ResetOutcome{
            "unknown_address",
            std::make_exception_ptr(ApiException(404, QStringLiteral("No account found for dana@example.org"))),
            std::nullopt, true},
        ResetOutcome{"server_error",
                     std::make_exception_ptr(ApiException(500, QStringLiteral("Internal Server Error"))), std::nullopt,
                     true},
        ResetOutcome{"other_error", std::make_exception_ptr(std::runtime_error("bad answer")), std::nullopt, true},
        ResetOutcome{"offline", std::make_exception_ptr(OfflineException(QStringLiteral("no route to host"))),
                     QString("No internet connection. Please try again."), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The page is gone when the answer comes. The answer must neither touch it nor move the router
// away from /login.
TEST_F(ForgotPasswordScreenTest, AnAnswerAfterTheScreenClosedIsDropped)
{
    start(AppLanguage::en, QStringLiteral("/forgot-password"));
    client->held.holding = true;
    submit(QStringLiteral("dana@example.org"));
    go(QStringLiteral("/login"));
    client->held.release();
    // Lets anything the late answer has queued run before the checks; otherwise they could pass
    // too early.
    processPendingEvents();
    EXPECT_EQ(router->location(), "/login");
    ASSERT_TRUE(page<LoginScreen>());
}

TEST_F(ForgotPasswordScreenTest, HebrewTexts)
{
    start(AppLanguage::he, QStringLiteral("/forgot-password"));
    EXPECT_EQ(screen()->scaffold()->titleLabel()->text(), "שחזור סיסמה");
    EXPECT_EQ(screen()->primaryButton()->label(), "שליחת קישור לאיפוס");
    // The offline failure is the one that leaves an inline text to compare; other failures would
    // end in the sent state.
    client->failure = std::make_exception_ptr(OfflineException(QStringLiteral("down")));
    submit(QStringLiteral("dana@example.org"));
    EXPECT_EQ(screen()->errorText()->message(), QString("אין חיבור לאינטרנט. נסו שוב."));
}

} // namespace
} // namespace kivoru
