#include "edit_lock_fixture.h"

#include "presentation/edit_lock/pin_unlock_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivoru {
namespace {

using test::FakeAuthService;
using test::Pending;
using test::waitUntil;

class PinUnlockDialogTest : public test::EditLockFixture {
public:
    void SetUp() override
    {
        EditLockFixture::SetUp();
        storage->entries[PinLockNotifier::kEntry] = QStringLiteral("2580");
        pinLock = loadPinLock();
    }

    std::unique_ptr<Pending<bool>> open()
    {
        auto pending = std::make_unique<Pending<bool>>(showPinUnlockDialog(window.get(), *container));
        QCoreApplication::processEvents();
        dialog = shown<PinUnlockDialog>();
        return pending;
    }
    PinRecoveryForm *openRecovery()
    {
        click(dialog->forgotButton());
        return dialog->recoveryForm();
    }
    QString padError() const
    {
        PinPad *pad = shown<PinPad>();
        return pad && pad->errorText() ? *pad->errorText() : QString();
    }
    void signIn(PinRecoveryForm *form, const QString &email, const QString &password)
    {
        if (!form->emailField()->isReadOnly())
            form->emailField()->setText(email);
        form->passwordField()->setText(password);
        click(form->signInButton());
    }

    std::shared_ptr<PinLockNotifier> pinLock;
    PinUnlockDialog *dialog = nullptr;
};

TEST_F(PinUnlockDialogTest, TheRightCodeUnlocks)
{
    auto result = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Enter lock code"));
    enter(QStringLiteral("2580"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
    test::processPendingEvents();
    EXPECT_EQ(barrier(), nullptr);
}

TEST_F(PinUnlockDialogTest, ClosingOtherwiseGivesFalse)
{
    struct Case {
        const char *name;
        std::function<void(PinUnlockDialogTest &)> close;
    };
    const Case cases[] = {
        {"tap outside", [](PinUnlockDialogTest &t) { t.tapOutside(); }},
        {"Escape", [](PinUnlockDialogTest &t) { QTest::keyClick(t.barrier(), Qt::Key_Escape); }},
        {"window goes", [](PinUnlockDialogTest &t) { t.window.reset(); }},
    };
    for (const Case &c : cases) {
        if (!window)
            makeWindow("en");
        auto result = open();
        ASSERT_NE(dialog, nullptr) << c.name;
        c.close(*this);
        ASSERT_TRUE(result->waitDone()) << c.name;
        EXPECT_FALSE(result->value()) << c.name;
    }
}

TEST_F(PinUnlockDialogTest, ATapOnTheDialogItselfDoesNotCloseIt)
{
    auto result = open();
    const QPoint onPanel = barrier()->panel()->geometry().topLeft() + QPoint(10, 10);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onPanel);
    test::processPendingEvents();
    EXPECT_FALSE(result->done());
    EXPECT_NE(barrier(), nullptr);
}

// A wrong code says so, clears the dots and shakes; the same mistake again clears without a
// new shake; attempts are unlimited.
TEST_F(PinUnlockDialogTest, WrongCodesThenTheRightOne)
{
    auto result = open();
    enter(QStringLiteral("1234"));
    PinPad *pad = dialog->pinPad();
    EXPECT_EQ(padError(), QStringLiteral("Wrong code — try again"));
    EXPECT_EQ(pad->filledDots(), 0);
    EXPECT_TRUE(pad->isShaking());
    ASSERT_TRUE(waitUntil([&] { return !pad->isShaking(); }));

    enter(QStringLiteral("0000"));
    EXPECT_EQ(padError(), QStringLiteral("Wrong code — try again"));
    EXPECT_EQ(pad->filledDots(), 0);
    EXPECT_FALSE(pad->isShaking());
    EXPECT_FALSE(result->done());

    for (int i = 0; i < 5; ++i)
        enter(QStringLiteral("9999"));
    enter(QStringLiteral("2580"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
}

TEST_F(PinUnlockDialogTest, BackFromRecoveryGivesAFreshPad)
{
    auto result = open();
    enter(QStringLiteral("1111"));
    ASSERT_FALSE(padError().isEmpty());
    PinRecoveryForm *form = openRecovery();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dialog->isRecoveryShown());
    test::processPendingEvents();
    EXPECT_EQ(shown<PinPad>(), nullptr);
    click(form->backButton());
    test::processPendingEvents();
    EXPECT_FALSE(dialog->isRecoveryShown());
    ASSERT_NE(dialog->pinPad(), nullptr);
    EXPECT_FALSE(dialog->pinPad()->errorText().has_value());
    enter(QStringLiteral("2580"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
}

TEST_F(PinUnlockDialogTest, TheEmailFieldFollowsTheSignedInAccount)
{
    {
        auto result = open();
        PinRecoveryForm *form = openRecovery();
        EXPECT_FALSE(form->hasSession());
        EXPECT_TRUE(form->emailField()->text().isEmpty());
        EXPECT_FALSE(form->emailField()->isReadOnly());
        EXPECT_EQ(form->emailField()->layoutDirection(), Qt::LeftToRight);
        tapOutside();
        ASSERT_TRUE(result->waitDone());
    }
    auth->signIn(QStringLiteral("therapist@example.com"));
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    EXPECT_TRUE(form->hasSession());
    EXPECT_EQ(form->emailField()->text(), QStringLiteral("therapist@example.com"));
    EXPECT_TRUE(form->emailField()->isReadOnly());
    signIn(form, QStringLiteral("someone.else@example.com"), QStringLiteral("secret"));
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    ASSERT_EQ(auth->logins.size(), 1);
    EXPECT_EQ(auth->logins[0].first, QStringLiteral("therapist@example.com")) << "the fixed account is the one used";
}

TEST_F(PinUnlockDialogTest, AnEmptyFieldSendsNothing)
{
    struct Case {
        QString email;
        QString password;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("secret")},
        {QStringLiteral("   "), QStringLiteral("secret")},
        {QStringLiteral("dana@example.com"), QString()},
    };
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    for (const Case &c : cases) {
        signIn(form, c.email, c.password);
        EXPECT_EQ(form->errorText(), QStringLiteral("Please fill in email and password")) << c.email.toStdString();
        EXPECT_FALSE(form->isBusy());
    }
    EXPECT_TRUE(auth->logins.isEmpty());
}

// Each answer of the sign-in and what the form then says; the typed password stays.
TEST_F(PinUnlockDialogTest, RecoverySignInOutcomes)
{
    struct Case {
        FakeAuthService::Answer answer;
        const char *error;
    };
    const Case cases[] = {
        {FakeAuthService::Answer::unauthorized, "Wrong email or password"},
        {FakeAuthService::Answer::serverError, "An error occurred — please try again"},
        {FakeAuthService::Answer::offline, "No internet connection — recovering the code requires a connection"},
        {FakeAuthService::Answer::unexpected, "An error occurred — please try again"},
    };
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    for (const Case &c : cases) {
        auth->answer = c.answer;
        signIn(form, QStringLiteral("  dana@example.com "), QStringLiteral(" pass word "));
        ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
        EXPECT_EQ(form->errorText(), QString::fromUtf8(c.error)) << c.error;
        EXPECT_EQ(form->passwordField()->text(), QStringLiteral(" pass word "));
        EXPECT_FALSE(form->revealedCode().has_value());
        EXPECT_FALSE(auth->session().has_value());
    }
    ASSERT_EQ(auth->logins.size(), 4);
    EXPECT_EQ(auth->logins[0], std::make_pair(QStringLiteral("dana@example.com"), QStringLiteral(" pass word ")))
        << "the address is trimmed, the password sent as typed";

    auth->answer = FakeAuthService::Answer::success;
    click(form->signInButton());
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    EXPECT_EQ(*form->revealedCode(), QStringLiteral("2580"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("revealedCode"))->text(), QStringLiteral("2580"));
    ASSERT_TRUE(auth->session().has_value());
    EXPECT_EQ(auth->session()->email, QStringLiteral("dana@example.com")) << "the device is now signed in";
    savePicture(QStringLiteral("pin_unlock_revealed_en"));
    click(form->unlockButton());
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
}

TEST_F(PinUnlockDialogTest, OneSignInAtATime)
{
    auth->delay = std::chrono::milliseconds(150);
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    EXPECT_TRUE(form->isBusy());
    EXPECT_FALSE(form->signInButton()->isEnabled());
    EXPECT_FALSE(form->backButton()->isEnabled());
    EXPECT_TRUE(form->signInButton()->text().isEmpty()) << "the ring stands in for the text";
    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    EXPECT_EQ(auth->logins.size(), 1);
}

TEST_F(PinUnlockDialogTest, ASignInAfterTheCodeWasRemovedShowsNothing)
{
    auth->delay = std::chrono::milliseconds(50);
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    test::runTask(pinLock->clearPin());
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
    EXPECT_FALSE(form->revealedCode().has_value());
    EXPECT_FALSE(form->errorText().has_value());
    EXPECT_TRUE(form->signInButton()->isVisible());
}

TEST_F(PinUnlockDialogTest, ClosingTheRevealedViewWithoutUnlockGivesFalse)
{
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    tapOutside();
    ASSERT_TRUE(result->waitDone());
    EXPECT_FALSE(result->value());
}

TEST_F(PinUnlockDialogTest, ASignInThatEndsAfterTheDialogClosedChangesNothing)
{
    auth->delay = std::chrono::milliseconds(80);
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    tapOutside();
    ASSERT_TRUE(result->waitDone());
    EXPECT_FALSE(result->value());
    ASSERT_TRUE(waitUntil([&] { return auth->session().has_value(); }));
    test::processPendingEvents();
}

// Pictures of the pad view in both directions for a person to look at.
TEST_F(PinUnlockDialogTest, RendersTheDialogInHebrewAndEnglish)
{
    for (const char *locale : {"he", "en"}) {
        makeWindow(locale);
        auto result = open();
        ASSERT_NE(dialog, nullptr);
        PinPad *pad = dialog->pinPad();
        QTest::mouseClick(pad->digitKey(1), Qt::LeftButton);
        QTest::mouseClick(pad->digitKey(2), Qt::LeftButton);
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(pad->filledDots(), 2);
        savePicture(QStringLiteral("pin_unlock_") + QString::fromLatin1(locale));
        enter(QStringLiteral("99"));
        ASSERT_TRUE(waitUntil([&] { return !pad->isShaking(); }));
        waitUntil([] { return false; }, 200);
        savePicture(QStringLiteral("pin_unlock_wrong_") + QString::fromLatin1(locale));
        openRecovery();
        auth->answer = FakeAuthService::Answer::offline;
        signIn(dialog->recoveryForm(), QStringLiteral("dana@example.com"), QStringLiteral("secret"));
        ASSERT_TRUE(waitUntil([&] { return !dialog->recoveryForm()->isBusy(); }));
        test::processPendingEvents();
        savePicture(QStringLiteral("pin_recovery_") + QString::fromLatin1(locale));
        tapOutside();
        ASSERT_TRUE(result->waitDone());
    }
}

} // namespace
} // namespace kivoru
