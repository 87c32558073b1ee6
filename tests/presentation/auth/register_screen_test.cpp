/*
 * Tests the sign-up page and the program's own route table. Most tests open /register, submit
 * through the widgets and compare the calls recorded by the auth double with what the page shows.
 * A success leaves the router where it is and turns the form into a sent state, with new texts and
 * a back arrow in place of the tabs; a failure keeps the form and its contents. The route test
 * works without the fixture, on a router built by createAppRouter.
 */
#include "presentation/auth/auth_screen_fixture.h"

#include "domain/services/api_exceptions.h"
#include "presentation/auth/auth_language_picker.h"
#include "presentation/navigation/app_router.h"

#include <QKeyEvent>
#include <QToolButton>

#include <stdexcept>
#include <string>

namespace kivoru {
namespace {

using test::AuthScreenFixture;
using test::processPendingEvents;

class RegisterScreenTest : public AuthScreenFixture {
protected:
    // Valid only while the router is on the sign-up page; after a navigation the tests ask for the
    // page they expect instead.
    RegisterScreen *screen() const { return page<RegisterScreen>(); }

    // Fills the form and presses the primary button, which in the sent state would lead to sign-in
    // instead.
    void submit(const QString &email, const QString &password)
    {
        type(screen()->emailField()->lineEdit(), email);
        type(screen()->passwordField()->lineEdit(), password);
        click(screen()->primaryButton());
    }
};

// The program's route table hands the query's e-mail to the screen.
TEST(RegisterRoute, TheRouteTablePassesTheEmailOfTheQuery)
{
    test::ApplicationStateGuard appState;
    // This flag is global to the program, so the test sets it itself for both halves: false for
    // the sign-in pages, true before /update-required.
    appInitialized = false;
    // The auth service and the API client are replaced by doubles, while the routes under test are
    // the real ones. The container is declared before the router and so outlives it.
    ProviderContainer container{
        {authServiceProvider.overrideWithValue(std::make_shared<test::ScriptedAuthService>()),
         kivoruApiClientProvider.overrideWithValue(std::make_shared<test::UnreachableApiClient>())}};
    const auto router = createAppRouter(container);
    for (const auto &[location, email] : {std::pair{"/register?email=a%40b.c", "a@b.c"}, std::pair{"/register", ""},
                                          std::pair{"/register?email=", ""}}) {
        router->go(QString::fromUtf8(location));
        auto *screen = qobject_cast<RegisterScreen *>(router->currentPage());
        ASSERT_TRUE(screen) << location;
        EXPECT_EQ(screen->emailField()->text(), QString::fromUtf8(email)) << location;
    }
    // The sign-in route takes the address in the same way, which the page of a ready account
    // relies on.
    for (const auto &[location, email] : {std::pair{"/login?email=a%40b.c", "a@b.c"}, std::pair{"/login", ""}}) {
        router->go(QString::fromUtf8(location));
        auto *login = qobject_cast<LoginScreen *>(router->currentPage());
        ASSERT_TRUE(login) << location;
        EXPECT_EQ(login->emailField()->text(), QString::fromUtf8(email)) << location;
    }
    router->go(QStringLiteral("/forgot-password"));
    EXPECT_TRUE(qobject_cast<ForgotPasswordScreen *>(router->currentPage()));
    appInitialized = true;
    router->go(QStringLiteral("/update-required"));
    EXPECT_TRUE(qobject_cast<UpdateRequiredScreen *>(router->currentPage()));
}

TEST_F(RegisterScreenTest, AShortPasswordStopsTheSubmit)
{
    start(AppLanguage::en, QStringLiteral("/register"));
    // The hint stands below the password before anything is submitted; the same words come back as
    // the field's error after a password of five characters.
    EXPECT_EQ(screen()->findChild<QLabel *>(QStringLiteral("passwordHint"))->text(), "At least 6 characters");
    submit(QStringLiteral("dana@example.org"), QStringLiteral("12345"));
    EXPECT_TRUE(auth->registrations.isEmpty());
    EXPECT_EQ(screen()->passwordField()->message(), QString("At least 6 characters"));
    EXPECT_FALSE(screen()->isSent());
}

TEST_F(RegisterScreenTest, RegistersTheCleanedEmailAndShowsTheSentState)
{
    start(AppLanguage::en, QStringLiteral("/register"));
    // The frame is kept in a variable because the page changes it in place: the same object is
    // checked again in the sent state.
    AuthScaffold *frame = screen()->scaffold();
    EXPECT_EQ(frame->titleLabel()->text(), "Kivoru");
    EXPECT_TRUE(frame->subtitleLabel()->isHidden());
    EXPECT_TRUE(frame->tabBar()->button(AuthTab::registration)->isChecked());
    EXPECT_TRUE(frame->languagePicker());
    EXPECT_EQ(frame->backButton(), nullptr);

    // Keeps the answer back so that the busy state can be checked before the page changes.
    auth->held.holding = true;
    submit(QStringLiteral(" Dana@Example.org"), QStringLiteral(" secret "));
    EXPECT_TRUE(screen()->isLoading());
    EXPECT_FALSE(screen()->primaryButton()->isEnabled());
    auth->held.release();
    processPendingEvents();

    ASSERT_EQ(auth->registrations.size(), 1);
    // The address is trimmed and put in lower case, while the password keeps its spaces: " secret
    // " is sent with all eight characters.
    EXPECT_EQ(auth->registrations.front(), std::pair(QString("dana@example.org"), QString(" secret ")));
    EXPECT_FALSE(auth->session()) << "registering does not sign in";
    ASSERT_TRUE(screen()->isSent());
    EXPECT_EQ(frame->titleLabel()->text(), "Check your inbox");
    EXPECT_EQ(frame->subtitleLabel()->text(), "We've sent you a verification email");
    EXPECT_EQ(screen()->sentText()->text(),
              "We've sent you an email with a verification link. Tap the link to activate your account, then sign "
              "in to the app.");
    // The ways back to the form's choices are gone in the sent state: tabs and picker no longer
    // exist, and the back arrow, null before, now does.
    EXPECT_EQ(frame->tabBar(), nullptr);
    EXPECT_EQ(frame->languagePicker(), nullptr);
    ASSERT_TRUE(frame->backButton());
    EXPECT_TRUE(frame->backButton()->isVisible());
    EXPECT_EQ(screen()->primaryButton()->label(), "Sign in");
    // The button was disabled while loading and must work again, as it now leads on to sign-in.
    EXPECT_TRUE(screen()->primaryButton()->isEnabled());

    click(screen()->primaryButton());
    EXPECT_EQ(router->location(), "/login");
}

// A backend that verifies no e-mail makes the account ready at once: the page says so, and
// "Sign in" opens the form with the new account's e-mail in it.
TEST_F(RegisterScreenTest, AnAccountReadyAtOnceLeadsToTheFilledSignInForm)
{
    start(AppLanguage::en, QStringLiteral("/register"));
    // Chooses the other kind of success, in which no verification e-mail is awaited.
    auth->registration = Registration::readyToSignIn;
    submit(QStringLiteral(" Dana@Example.org"), QStringLiteral("secret1"));

    ASSERT_TRUE(screen()->isSent());
    AuthScaffold *frame = screen()->scaffold();
    EXPECT_EQ(frame->titleLabel()->text(), "Your account is ready");
    EXPECT_TRUE(frame->subtitleLabel()->isHidden());
    // Names the cleaned address and not the text as typed, so users see what they must sign in
    // with.
    EXPECT_EQ(screen()->sentText()->text(), "You can sign in to the app now with dana@example.org.");
    EXPECT_EQ(screen()->primaryButton()->label(), "Sign in");

    click(screen()->primaryButton());
    auto *login = qobject_cast<LoginScreen *>(router->currentPage());
    ASSERT_TRUE(login) << router->location().toStdString();
    EXPECT_EQ(login->emailField()->text(), "dana@example.org");
    // Only the address is carried over; the password has to be typed again.
    EXPECT_TRUE(login->passwordField()->text().isEmpty());
}

TEST_F(RegisterScreenTest, TheBackArrowOfTheSentStateLeadsToSignIn)
{
    start(AppLanguage::he, QStringLiteral("/register"));
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));
    ASSERT_TRUE(screen()->isSent());
    EXPECT_EQ(screen()->scaffold()->titleLabel()->text(), "בדקו את תיבת הדואר");
    EXPECT_EQ(screen()->scaffold()->backButton()->accessibleName(), "חזרה");
    // The arrow leaves the page altogether instead of returning to the sign-up form.
    click(screen()->scaffold()->backButton());
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(RegisterScreenTest, TheBackKeyOfTheFormLeadsToSignIn)
{
    start(AppLanguage::en, QStringLiteral("/register"));
    // Escape acts as the back key, and it must work while the cursor is in a text field.
    QTest::keyClick(screen()->emailField()->lineEdit(), Qt::Key_Escape);
    processPendingEvents();
    EXPECT_EQ(router->location(), "/login");
}

// A failure of the registration call with the English text expected for it. The name becomes part
// of the test's name.
struct RegisterFailure {
    const char *name;
    std::exception_ptr error;
    const char *shown;
};

class RegisterFailureTest : public RegisterScreenTest, public ::testing::WithParamInterface<RegisterFailure> {};

// A failure must leave the form ready for another try: not sent, the button enabled, and the
// address still in its field.
TEST_P(RegisterFailureTest, ShowsTheTextAndKeepsTheForm)
{
    const RegisterFailure &c = GetParam();
    start(AppLanguage::en, QStringLiteral("/register"));
    auth->registerFailure = c.error;
    submit(QStringLiteral("dana@example.org"), QStringLiteral("secret1"));

    EXPECT_FALSE(screen()->isSent());
    EXPECT_EQ(screen()->errorText()->message(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(screen()->isLoading());
    EXPECT_TRUE(screen()->primaryButton()->isEnabled());
    EXPECT_EQ(screen()->emailField()->text(), "dana@example.org");

    // The next submit clears it first.
    auth->registerFailure = nullptr;
    // With the answer held, the error line can be seen empty while the second request is under
    // way. The fields are still filled, so a click is enough to submit again.
    auth->held.holding = true;
    click(screen()->primaryButton());
    EXPECT_EQ(screen()->errorText()->message(), std::nullopt);
}

// The 409 with its known text has a message of its own. A 400 with an unknown text and an
// exception from outside the API both end in the general message, and being offline is told apart
// from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterFailureTest,
    ::testing::Values(
        RegisterFailure{"already_registered",
                        std::make_exception_ptr(ApiException(409, QStringLiteral("Email already registered"))),
                        "This email is already registered."},
        RegisterFailure{"unrecognised_400", std::make_exception_ptr(ApiException(400, QStringLiteral("Bad request"))),
                        "An error occurred. Please try again."},
        RegisterFailure{"offline", std::make_exception_ptr(OfflineException(QStringLiteral("timed out"))),
                        "No internet connection. Please try again."},
        RegisterFailure{"other", std::make_exception_ptr(std::runtime_error("bad answer")),
                        "An error occurred. Please try again."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegisterScreenTest, TheSignInTabLeadsBackToSignIn)
{
    // Opened with an address in the query to show that the tab does not pass it on: the location
    // is a plain /login and the field there is empty.
    start(AppLanguage::en, QStringLiteral("/register?email=a%40b.c"));
    click(screen()->scaffold()->tabBar()->button(AuthTab::login));
    EXPECT_EQ(router->location(), "/login");
    EXPECT_EQ(page<LoginScreen>()->emailField()->text(), QString());
}

} // namespace
} // namespace kivoru
