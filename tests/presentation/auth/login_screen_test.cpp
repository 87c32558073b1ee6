/*
 * Tests the sign-in page from the outside: it types into the fields, clicks, and checks the
 * messages shown, the calls recorded by the auth double and the router's location. The double's
 * failure is set to choose the outcome, and its hold keeps a sign-in pending so that the busy
 * state, or a page closed in the meantime, can be examined. Two parameterized tests cover refused
 * forms and the text for each failure, while the others follow the ways out of the page, the
 * session-expired notice and a language switch on the open screen.
 */
#include "domain/services/api_exceptions.h"
#include "presentation/auth/auth_language_picker.h"
#include "presentation/auth/auth_screen_fixture.h"
#include "presentation/language_cover.h"

#include <QFontInfo>

#include <QPointer>

#include <optional>
#include <stdexcept>
#include <string>

namespace kivoru {
namespace {

using test::AuthScreenFixture;
using test::processPendingEvents;
using test::waitUntil;

class LoginScreenTest : public AuthScreenFixture {
protected:
    // Asks for the current page each time, so it follows navigations. Tests that must notice a
    // replaced or deleted page keep a QPointer of their own.
    LoginScreen *login() const { return page<LoginScreen>(); }

    // Types without submitting, for tests that leave the form by another way than the button.
    void fill(const QString &email, const QString &password)
    {
        type(login()->emailField()->lineEdit(), email);
        type(login()->passwordField()->lineEdit(), password);
    }

    void submit(const QString &email, const QString &password)
    {
        fill(email, password);
        click(login()->signInButton());
    }

    // No value means that the form shows no error line.
    std::optional<QString> shownError() const { return login()->errorText()->message(); }

    // Both conditions are needed: a cover that has stopped covering may still be fading, and only
    // at opacity 0.0 has it gone completely.
    bool coverLifted() const
    {
        // The cast is unchecked and relies on the window's central widget being a RootView.
        const LanguageCover *cover = static_cast<RootView *>(window->centralWidget())->languageCover();
        return !cover->isCovering() && cover->opacity() == 0.0;
    }
};

// A form that must be refused, with the message expected at each field. A field without a value
// must show no message, so a fault in one field may not mark the other.
struct InvalidForm {
    const char *name;
    const char *email;
    const char *password;
    std::optional<QString> emailMessage;
    std::optional<QString> passwordMessage;
};

class LoginValidationTest : public LoginScreenTest, public ::testing::WithParamInterface<InvalidForm> {};

TEST_P(LoginValidationTest, RefusedFieldsStopTheSubmitWithTheirMessages)
{
    const InvalidForm &c = GetParam();
    start(AppLanguage::en);
    submit(QString::fromUtf8(c.email), QString::fromUtf8(c.password));

    // The double records each sign-in it is asked for, so an empty list shows that the check came
    // before the call.
    EXPECT_TRUE(auth->logins.isEmpty()) << "nothing is sent";
    EXPECT_EQ(login()->emailField()->message(), c.emailMessage);
    EXPECT_EQ(login()->passwordField()->message(), c.passwordMessage);
    EXPECT_FALSE(login()->isLoading());
    EXPECT_EQ(router->location(), "/login");
}

// "12345" has five characters, one short of the six required. "both_empty" shows that both fields
// are checked in one submit: the e-mail's refusal does not hide the password's. An empty e-mail
// gets its own text and not the one for an invalid address.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginValidationTest,
    ::testing::Values(
        InvalidForm{"empty_email", "", "secret1", QString("Email is required"), std::nullopt},
        InvalidForm{"email_without_at", "dana.example.org", "secret1", QString("Invalid email address"), std::nullopt},
        InvalidForm{"five_characters", "dana@example.org", "12345", std::nullopt, QString("At least 6 characters")},
        InvalidForm{"both_empty", "", "", QString("Email is required"), QString("At least 6 characters")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, AMessageStaysUntilTheNextSubmit)
{
    start(AppLanguage::en);
    submit(QStringLiteral("dana"), QStringLiteral("secret1"));
    ASSERT_EQ(login()->emailField()->message(), QString("Invalid email address"));

    type(login()->emailField()->lineEdit(), QStringLiteral("dana@example.org"));
    EXPECT_EQ(login()->emailField()->message(), QString("Invalid email address")) << "typing does not validate";

    // A failure keeps the router on the sign-in page, where the field can still be read; a success
    // would go to "/".
    auth->loginFailure = std::make_exception_ptr(OfflineException(QStringLiteral("down")));
    click(login()->signInButton());
    // The submit validated the corrected address and cleared the old message.
    EXPECT_EQ(login()->emailField()->message(), std::nullopt);
    // One call in all: the first submit was refused in the form, the second one was sent.
    EXPECT_EQ(auth->logins.size(), 1);
}

TEST_F(LoginScreenTest, SendsTheEmailTrimmedAndLowerCasedAndThePasswordAsTyped)
{
    start(AppLanguage::en);
    // Both values have spaces around them, so the test tells the two treatments apart: the address
    // loses them, the password keeps them, since they may be part of it.
    submit(QStringLiteral("  Dana@Example.ORG "), QStringLiteral("  pass word "));

    ASSERT_EQ(auth->logins.size(), 1);
    EXPECT_EQ(auth->logins.front().first, "dana@example.org");
    EXPECT_EQ(auth->logins.front().second, "  pass word ");
    // Success goes to the start-up route, which finds the new session.
    EXPECT_EQ(router->location(), "/");
}

TEST_F(LoginScreenTest, AnyTextWithAnAtSignPassesTheForm)
{
    start(AppLanguage::en);
    // The form's check on the address is loose: a lone "@" gets through, and judging it is left to
    // the server. "123456" has six characters and is the shortest password accepted.
    submit(QStringLiteral("@"), QStringLiteral("123456"));
    ASSERT_EQ(auth->logins.size(), 1);
    EXPECT_EQ(auth->logins.front().first, "@");
}

// Follows the address all the way: typed, cleaned, shown in the notice, encoded into the location,
// and decoded again into the sign-up field.
TEST_F(LoginScreenTest, AnUnknownEmailOffersSigningUpWithThatEmail)
{
    start(AppLanguage::en);
    auth->loginFailure = std::make_exception_ptr(ApiException(404, QStringLiteral("No account found for this email")));
    // The plus sign is the point of this address, since a query string can read a bare "+" as a
    // space.
    submit(QStringLiteral(" Noa+Test@Example.org "), QStringLiteral("secret1"));

    UnknownEmailNotice *notice = login()->unknownEmailNotice();
    // The notice is null unless the last answer was an unknown address, so it is checked before
    // use.
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->email(), "noa+test@example.org");
    EXPECT_EQ(notice->textLabel()->text(), "There's no account with this email address — want to sign up?");
    EXPECT_EQ(login()->errorText()->message(), std::nullopt) << "the notice stands instead of the error line";
    EXPECT_FALSE(login()->isLoading());

    click(notice->signUpButton());
    EXPECT_EQ(router->location(), "/register?email=noa%2Btest%40example.org");
    auto *signUp = page<RegisterScreen>();
    ASSERT_TRUE(signUp);
    EXPECT_EQ(signUp->emailField()->text(), "noa+test@example.org");
}

TEST_F(LoginScreenTest, TheNoticesSignUpButtonHasItsOwnHebrewWording)
{
    start(AppLanguage::he);
    auth->loginFailure = std::make_exception_ptr(ApiException(404, QStringLiteral("No account found for this email")));
    submit(QStringLiteral("a@b.c"), QStringLiteral("secret1"));
    ASSERT_TRUE(login()->unknownEmailNotice());
    EXPECT_EQ(login()->unknownEmailNotice()->signUpButton()->accessibleName(), "להרשמה");
    // The tab leads to the same form but has a different word, so the two texts must not be merged
    // into one translation.
    EXPECT_EQ(login()->scaffold()->tabBar()->button(AuthTab::registration)->label(), "הרשמה");
}

// A failure of the sign-in call and the English text it must lead to.
struct Failure {
    const char *name;
    std::exception_ptr error;
    const char *english;
};

class LoginFailureTest : public LoginScreenTest, public ::testing::WithParamInterface<Failure> {};

// After any of these failures the form must be usable again: no longer loading, the button
// enabled, and the router still on /login.
TEST_P(LoginFailureTest, ShowsTheTextOfTheFailureInTheForm)
{
    const Failure &c = GetParam();
    start(AppLanguage::en);
    auth->loginFailure = c.error;
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));

    EXPECT_EQ(shownError(), QString::fromUtf8(c.english));
    // The notice belongs to the unknown address alone; none of these failures may bring it up.
    EXPECT_EQ(login()->unknownEmailNotice(), nullptr);
    EXPECT_FALSE(login()->isLoading());
    EXPECT_TRUE(login()->signInButton()->isEnabled());
    EXPECT_EQ(router->location(), "/login");
}

// The server's own text is never shown as it stands. "Email not verified" with a 403 gets its own
// message, while a 403 with another text, and a 401 with or without one, count as wrong details.
// The lower-case "email not verified" is not recognised and, with status 400, ends in the general
// text. An exception from outside the API, such as the runtime_error, does too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailureTest,
    ::testing::Values(
        Failure{"wrong_details",
                std::make_exception_ptr(ApiException(401, QStringLiteral("Incorrect email or password"))),
                "Incorrect sign-in details"},
        Failure{"unrecognised_403", std::make_exception_ptr(ApiException(403, QStringLiteral("Forbidden"))),
                "Incorrect sign-in details"},
        Failure{"401_without_message", std::make_exception_ptr(ApiException(401, std::nullopt)),
                "Incorrect sign-in details"},
        Failure{"unrecognised_500", std::make_exception_ptr(ApiException(500, QStringLiteral("Internal Server Error"))),
                "An error occurred. Please try again."},
        Failure{"not_verified", std::make_exception_ptr(ApiException(403, QStringLiteral("Email not verified"))),
                "Your email hasn't been verified. Check your inbox and tap the link."},
        Failure{"case_differs", std::make_exception_ptr(ApiException(400, QStringLiteral("email not verified"))),
                "An error occurred. Please try again."},
        Failure{"offline", std::make_exception_ptr(OfflineException(QStringLiteral("Connection refused"))),
                "No internet connection. Please try again."},
        Failure{"storage_fails", std::make_exception_ptr(std::runtime_error("keychain locked")),
                "An error occurred. Please try again."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginScreenTest, TheErrorFollowsTheInterfaceLanguage)
{
    start(AppLanguage::ar);
    auth->loginFailure = std::make_exception_ptr(OfflineException(QStringLiteral("down")));
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));
    EXPECT_EQ(shownError(), QString("لا يوجد اتصال بالإنترنت. حاولوا مرة أخرى."));
}

// The flag must be set before start, because the page takes it when it opens and resets it. The
// notice then lives in the page alone: it outlasts a refused form, goes with the first real
// submit, and is not there on a later visit.
TEST_F(LoginScreenTest, TheSessionExpiredNoticeShowsOnceUntilTheFirstSubmit)
{
    auth->expired = true;
    start(AppLanguage::en);
    EXPECT_FALSE(auth->expired) << "the screen takes the flag";
    EXPECT_EQ(shownError(), QString("Your session expired — please sign in again"));

    // A refused form is no submit yet.
    submit(QString(), QStringLiteral("secret1"));
    EXPECT_EQ(shownError(), QString("Your session expired — please sign in again"));

    // Holding the answer makes the moment visible in which the notice is gone and no new error has
    // come yet.
    auth->held.holding = true;
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));
    EXPECT_EQ(shownError(), std::nullopt);
    // Set after the submit and still in effect, as the text expected below shows: the double
    // settles the outcome when it is released, not when it is called.
    auth->loginFailure = std::make_exception_ptr(ApiException(500, QStringLiteral("boom")));
    auth->held.release();
    processPendingEvents();
    EXPECT_EQ(shownError(), QString("An error occurred. Please try again."));

    // Leaving and coming back builds a new page, which finds the flag already taken.
    go(QStringLiteral("/forgot-password"));
    go(QStringLiteral("/login"));
    EXPECT_EQ(shownError(), std::nullopt) << "a later visit shows no notice";
}

TEST_F(LoginScreenTest, WhileSigningInTheButtonIsBusyAndASecondSubmitSendsNothing)
{
    start(AppLanguage::en);
    auth->held.holding = true;
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));

    // The pointer can be kept throughout, since the page is not replaced: the sign-in ends in a
    // failure.
    PrimaryButton *button = login()->signInButton();
    EXPECT_TRUE(login()->isLoading());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->text().isEmpty()) << "the ring stands in for the label";
    EXPECT_TRUE(button->progressRing()->isVisible());
    // Return in the password field is a second way to submit, which a disabled button alone might
    // not stop. Both ways are tried, and the count must stay at one.
    QTest::keyClick(login()->passwordField()->lineEdit(), Qt::Key_Return);
    click(button);
    EXPECT_EQ(auth->logins.size(), 1);

    auth->loginFailure = std::make_exception_ptr(OfflineException(QStringLiteral("down")));
    auth->held.release();
    processPendingEvents();
    EXPECT_FALSE(login()->isLoading());
    EXPECT_TRUE(button->isEnabled());
    // The button's text may contain a right-to-left mark (U+200F), which is invisible but would
    // make the comparison fail.
    EXPECT_EQ(button->text().remove(QChar(0x200F)), "Sign in");
    EXPECT_FALSE(button->progressRing()->isVisible());
}

// Runs once with a success and once with a failure, because either could do harm on a closed page:
// a success could navigate to "/", a failure could write its error into deleted widgets.
TEST_F(LoginScreenTest, AnAnswerAfterTheScreenClosedIsDropped)
{
    for (const bool succeeds : {true, false}) {
        start(AppLanguage::en);
        auth->held.holding = true;
        auth->loginFailure =
            succeeds ? nullptr
                     : std::make_exception_ptr(ApiException(401, QStringLiteral("Incorrect email or password")));
        submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));
        // A QPointer becomes null when its object is deleted, which proves that the page was
        // really gone before the answer came.
        QPointer<LoginScreen> closed = login();
        go(QStringLiteral("/forgot-password"));
        ASSERT_FALSE(closed) << "the router deleted the page";

        auth->held.release();
        processPendingEvents();
        EXPECT_EQ(router->location(), "/forgot-password") << "succeeds " << succeeds;
        // Ends this round by hand so that the next start begins afresh. GoogleTest calls TearDown
        // once more after the body, so it has to bear being run twice.
        TearDown();
    }
}

TEST_F(LoginScreenTest, TheSignUpTabOpensAnEmptySignUpForm)
{
    start(AppLanguage::en);
    // Typed so that there is something to lose: the sign-up form must open empty, unlike the way
    // through the unknown-address notice, which takes the address along.
    fill(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));
    QPointer<LoginScreen> screen = login();

    AuthTabBar *tabs = screen->scaffold()->tabBar();
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->button(AuthTab::login)->isChecked());
    // A click on a checkable button could uncheck it, so the tab's state is checked again
    // afterwards.
    click(tabs->button(AuthTab::login));
    EXPECT_EQ(login(), screen.data()) << "the current tab does nothing";
    EXPECT_TRUE(tabs->button(AuthTab::login)->isChecked());

    click(tabs->button(AuthTab::registration));
    EXPECT_EQ(router->location(), "/register");
    ASSERT_TRUE(page<RegisterScreen>());
    EXPECT_EQ(page<RegisterScreen>()->emailField()->text(), QString());
    EXPECT_TRUE(auth->logins.isEmpty());
}

TEST_F(LoginScreenTest, ForgotPasswordLeadsToTheResetScreen)
{
    start(AppLanguage::en);
    EXPECT_EQ(login()->forgotPasswordButton()->accessibleName(), "Forgot your password?");
    click(login()->forgotPasswordButton());
    EXPECT_EQ(router->location(), "/forgot-password");
}

// Switches from English to Arabic and then to Hebrew on one open page. The frame, picker and
// screen pointers are kept across the switches, which is valid only because the page is
// retranslated in place and not rebuilt.
TEST_F(LoginScreenTest, TheLanguagePickerChangesEveryTextOfTheOpenScreen)
{
    start(AppLanguage::en);
    QPointer<LoginScreen> screen = login();
    AuthScaffold *frame = screen->scaffold();
    AuthLanguagePicker *picker = frame->languagePicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->accessibleName(), "Language");
    EXPECT_EQ(picker->current(), AppLanguage::en);
    EXPECT_EQ(frame->titleLabel()->text(), "Kivoru");
    // QFontInfo gives the family actually used for drawing, while QFont would only repeat the one
    // requested. A font that failed to load would therefore show up here.
    EXPECT_EQ(QFontInfo(frame->titleLabel()->font()).family(), "Suez One");

    // The current language does nothing.
    click(picker->option(AppLanguage::en));
    processPendingEvents();
    // Choosing the language already in use must not store the settings again.
    EXPECT_TRUE(settings->writes.empty());

    click(picker->option(AppLanguage::ar));
    // The switch does not finish within the click, so the test waits for the new title before it
    // reads any other text.
    ASSERT_TRUE(waitUntil([&] { return frame->titleLabel()->text() == u"كيفورو"; }));
    // The cover over the window takes every click until it has lifted.
    ASSERT_TRUE(waitUntil([&] { return coverLifted(); }));
    EXPECT_EQ(login(), screen.data()) << "the same screen, retranslated";
    // One click gives one stored change.
    ASSERT_EQ(settings->writes.size(), 1u);
    EXPECT_EQ(settings->writes.front().appLanguage, AppLanguage::ar);
    // Arabic has a title font of its own; English and Hebrew share the other one, which returns
    // after the next switch.
    EXPECT_EQ(QFontInfo(frame->titleLabel()->font()).family(), "Lalezar");
    EXPECT_EQ(frame->subtitleLabel()->text(), "أهلًا بكم في كيفورو");
    EXPECT_EQ(screen->signInButton()->label(), "تسجيل الدخول");
    EXPECT_EQ(screen->emailField()->caption()->text(), "البريد الإلكتروني");
    EXPECT_EQ(screen->passwordField()->caption()->text(), "كلمة المرور");
    EXPECT_EQ(frame->tabBar()->button(AuthTab::registration)->label(), "إنشاء حساب");
    EXPECT_EQ(picker->accessibleName(), "اللغة");
    EXPECT_EQ(picker->current(), AppLanguage::ar);
    EXPECT_TRUE(picker->option(AppLanguage::ar)->isChecked());
    EXPECT_FALSE(picker->option(AppLanguage::en)->isChecked());
    EXPECT_EQ(screen->layoutDirection(), Qt::RightToLeft);
    // The page is mirrored for Arabic, but an e-mail address still reads from left to right, so
    // its input keeps that direction.
    EXPECT_EQ(screen->emailField()->lineEdit()->layoutDirection(), Qt::LeftToRight);

    click(picker->option(AppLanguage::he));
    ASSERT_TRUE(waitUntil([&] { return frame->titleLabel()->text() == u"קִיבוֹרוּ"; }));
    EXPECT_EQ(QFontInfo(frame->titleLabel()->font()).family(), "Suez One");
    EXPECT_EQ(screen->forgotPasswordButton()->accessibleName(), "שכחתם סיסמה?");
    // The switch ends before the container goes.
    ASSERT_TRUE(waitUntil([&] { return coverLifted(); }));
}

} // namespace
} // namespace kivoru
