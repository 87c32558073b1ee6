/*
 * Checks the dialog that answers true when the lock code is entered, or when it is revealed after
 * an account sign-in and then accepted with Unlock, and false when it is closed in another way.
 * SetUp() stores 2580, open() starts the dialog and hands back its pending answer, and the test
 * then works the pad or the recovery form before it looks at that answer. The fake sign-in service
 * either gives a chosen answer or holds the sign-in until it is released, which lets a test act
 * while the form is busy. Shakes and colour changes run on the fixture's clock, which the tests
 * move by hand.
 */
#include "edit_lock_fixture.h"

#include "presentation/edit_lock/pin_unlock_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::FakeAuthService;
using test::Pending;
using test::waitUntil;

class PinUnlockDialogTest : public test::EditLockFixture {
public:
    // The code goes into the storage before loadPinLock() reads it, so every test here starts with
    // 2580 set.
    void SetUp() override
    {
        EditLockFixture::SetUp();
        storage->entries[PinLockNotifier::kEntry] = QStringLiteral("2580");
        pinLock = loadPinLock();
    }

    // Does not wait for the answer, which comes when the dialog closes; waiting here would block
    // the test that has to close it. The caller holds the pending answer, and `dialog` is set on
    // the way, to null if none is shown.
    std::unique_ptr<Pending<bool>> open()
    {
        auto pending = std::make_unique<Pending<bool>>(showPinUnlockDialog(window.get(), *container));
        QCoreApplication::processEvents();
        dialog = shown<PinUnlockDialog>();
        return pending;
    }
    // Needs open() first. The form is fetched after the click, as the click is what brings it up.
    PinRecoveryForm *openRecovery()
    {
        click(dialog->forgotButton());
        return dialog->recoveryForm();
    }
    // An empty text stands both for a pad without an error and for no pad at all.
    QString padError() const
    {
        PinPad *pad = shown<PinPad>();
        return pad && pad->errorText() ? *pad->errorText() : QString();
    }
    void signIn(PinRecoveryForm *form, const QString &email, const QString &password)
    {
        // setText() changes a read-only field too, since read-only stops just the user's typing.
        // Without this check the helper could enter an address that a person could not.
        if (!form->emailField()->isReadOnly())
            form->emailField()->setText(email);
        form->passwordField()->setText(password);
        click(form->signInButton());
    }

    std::shared_ptr<PinLockNotifier> pinLock;
    // Set by each open() and not cleared when the dialog closes, so it must not be used after
    // that.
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
    // The last case destroys the window while the dialog is open: the pending answer must still
    // arrive, as false, instead of waiting for ever.
    const Case cases[] = {
        {"tap outside", [](PinUnlockDialogTest &t) { t.tapOutside(); }},
        {"Escape", [](PinUnlockDialogTest &t) { QTest::keyClick(t.barrier(), Qt::Key_Escape); }},
        {"window goes", [](PinUnlockDialogTest &t) { t.window.reset(); }},
    };
    for (const Case &c : cases) {
        // The case that destroys the window leaves none for a round after it, so the cases may
        // stand in any order.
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
    // Ten pixels inside the panel's corner. The click is sent to the native window, so Qt finds
    // the widget under it as it does for a real one.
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
    // Seven wrong codes go in before the right one: 1234, 0000 and five times 9999.
    auto result = open();
    enter(QStringLiteral("1234"));
    PinPad *pad = dialog->pinPad();
    EXPECT_EQ(padError(), QStringLiteral("Wrong code — try again"));
    EXPECT_EQ(pad->filledDots(), 0);
    EXPECT_TRUE(pad->isShaking());
    // Ends the first shake without real waiting. It has to be over before 0000 is entered, or the
    // old shake could pass for a new one.
    clock.advance(std::chrono::milliseconds(PinPad::kShakeMs));
    ASSERT_FALSE(pad->isShaking());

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
    // Leaves an error on the first pad, so that there is something the fresh pad could wrongly
    // carry over.
    enter(QStringLiteral("1111"));
    ASSERT_FALSE(padError().isEmpty());
    PinRecoveryForm *form = openRecovery();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dialog->isRecoveryShown());
    // The pad that was replaced goes away once the pending events have run.
    test::processPendingEvents();
    EXPECT_EQ(shown<PinPad>(), nullptr);
    click(form->backButton());
    test::processPendingEvents();
    EXPECT_FALSE(dialog->isRecoveryShown());
    // Asked from the dialog again, because the pad used before the recovery no longer exists.
    ASSERT_NE(dialog->pinPad(), nullptr);
    EXPECT_FALSE(dialog->pinPad()->errorText().has_value());
    enter(QStringLiteral("2580"));
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
}

TEST_F(PinUnlockDialogTest, TheEmailFieldFollowsTheSignedInAccount)
{
    {
        // The first round runs without a session; its dialog is closed before the account signs
        // in, so the second form is made with the session in place.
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
    // The other address is never typed, because signIn() leaves a read-only field alone; the
    // recorded login must carry the session's address.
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
    // An address of three spaces counts as empty, so it is trimmed before the check.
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
        // Checked right after the click, without waiting: a sign-in that had started would show
        // the form as busy.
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
    // A refused login and a lost connection have texts of their own, while a server error and an
    // unexpected answer share one.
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
    // One login for each of the four cases, so the failures did reach the service, unlike the
    // empty fields.
    ASSERT_EQ(auth->logins.size(), 4);
    EXPECT_EQ(auth->logins[0], std::make_pair(QStringLiteral("dana@example.com"), QStringLiteral(" pass word ")))
        << "the address is trimmed, the password sent as typed";

    // Nothing is typed again: the click sends the address and password still in the fields from
    // the last failed round.
    auth->answer = FakeAuthService::Answer::success;
    click(form->signInButton());
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    EXPECT_EQ(*form->revealedCode(), QStringLiteral("2580"));
    // The label is checked as well as the form's value, since the label is what the user reads.
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("revealedCode"))->text(), QStringLiteral("2580"));
    ASSERT_TRUE(auth->session().has_value());
    EXPECT_EQ(auth->session()->email, QStringLiteral("dana@example.com")) << "the device is now signed in";
    const QImage revealed = savePicture(QStringLiteral("pin_unlock_revealed_en"));
    const QColor primary = toQColor(AppPalette::light.primary);
    EXPECT_TRUE(paints(revealed, placeOf(form->findChild<QLabel *>(QStringLiteral("revealedCode"))), primary))
        << "the code in the primary colour";
    EXPECT_TRUE(paints(revealed, placeOf(form->unlockButton()), primary)) << "the filled Unlock button";
    click(form->unlockButton());
    ASSERT_TRUE(result->waitDone());
    EXPECT_TRUE(result->value());
}

TEST_F(PinUnlockDialogTest, OneSignInAtATime)
{
    // Keeps the sign-in unanswered, so that the busy form can be looked at.
    auth->holdSignIns = true;
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    EXPECT_TRUE(form->isBusy());
    EXPECT_FALSE(form->signInButton()->isEnabled());
    EXPECT_FALSE(form->backButton()->isEnabled());
    EXPECT_TRUE(form->signInButton()->text().isEmpty()) << "the ring stands in for the text";
    // Return in the password field is the other way to submit, and disabling the button alone
    // would not stop it.
    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    test::processPendingEvents();
    EXPECT_EQ(auth->held(), 1) << "a second sign-in started";
    auth->release();
    ASSERT_TRUE(waitUntil([&] { return form->revealedCode().has_value(); }));
    EXPECT_EQ(auth->logins.size(), 1);
}

TEST_F(PinUnlockDialogTest, ASignInAfterTheCodeWasRemovedShowsNothing)
{
    auth->holdSignIns = true;
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    ASSERT_EQ(auth->held(), 1);
    // The code goes away while the sign-in is still waiting, so there is nothing to reveal when it
    // succeeds. A code remembered from the start of the sign-in would show up here.
    test::runTask(pinLock->clearPin());
    auth->release();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
    // Neither a code nor an error is shown, and the form is back at its sign-in button.
    EXPECT_FALSE(form->revealedCode().has_value());
    EXPECT_FALSE(form->errorText().has_value());
    EXPECT_TRUE(form->signInButton()->isVisible());
}

// Seeing the code is not enough: the answer becomes true through Unlock, not through the sign-in.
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
    auth->holdSignIns = true;
    auto result = open();
    PinRecoveryForm *form = openRecovery();
    signIn(form, QStringLiteral("dana@example.com"), QStringLiteral("secret"));
    ASSERT_EQ(auth->held(), 1);
    tapOutside();
    ASSERT_TRUE(result->waitDone());
    EXPECT_FALSE(result->value());
    // The answer arrives after the dialog has closed, so whatever continues from it must not touch
    // the form.
    auth->release();
    EXPECT_TRUE(auth->session().has_value()) << "the sign-in itself still counts";
    // Runs what the late answer left queued, so that a use of the closed form would show up within
    // this test.
    test::processPendingEvents();
}

// Pictures of the pad view in both directions for a person to look at: the dots fill from
// the start of the reading direction, a wrong code rings every dot in the error colour, and
// a failed recovery says why in the error colour.
TEST_F(PinUnlockDialogTest, RendersTheDialogInHebrewAndEnglish)
{
    const QColor primary = toQColor(AppPalette::light.primary);
    const QColor error = toQColor(AppPalette::light.error);
    for (const char *locale : {"he", "en"}) {
        SCOPED_TRACE(locale);
        makeWindow(locale);
        auto result = open();
        ASSERT_NE(dialog, nullptr);
        PinPad *pad = dialog->pinPad();
        // Two digits do not complete a code, so the pad keeps them and its first two dots stay
        // filled.
        QTest::mouseClick(pad->digitKey(1), Qt::LeftButton);
        QTest::mouseClick(pad->digitKey(2), Qt::LeftButton);
        clock.advance(120ms); // the dots' colour change
        EXPECT_EQ(pad->filledDots(), 2);
        const QImage entering = savePicture(QStringLiteral("pin_unlock_") + QString::fromLatin1(locale));
        for (int dot = 0; dot < 4; ++dot) {
            // The dot's place is asked from the pad, so the same loop holds for both reading
            // directions.
            const QColor middle = entering.pixelColor(dotMiddle(pad, dot));
            if (dot < 2)
                EXPECT_EQ(middle.rgb(), primary.rgb()) << "dot " << dot << " is filled";
            else
                EXPECT_NE(middle.rgb(), primary.rgb()) << "dot " << dot << " is empty";
        }

        // Completes the 1 and 2 already entered to 1299, which is not 2580, so these two digits
        // bring up the error.
        enter(QStringLiteral("99"));
        // Waits out the shake on the test clock, so that the dots are at rest where dotRing()
        // samples them.
        clock.advance(std::chrono::milliseconds(PinPad::kShakeMs));
        ASSERT_FALSE(pad->isShaking());
        const QImage wrong = savePicture(QStringLiteral("pin_unlock_wrong_") + QString::fromLatin1(locale));
        for (int dot = 0; dot < 4; ++dot)
            EXPECT_EQ(wrong.pixelColor(dotRing(pad, dot)).rgb(), error.rgb()) << "dot " << dot;
        const QLabel *wrongText = pad->findChild<QLabel *>();
        ASSERT_NE(wrongText, nullptr);
        EXPECT_FALSE(padError().isEmpty());
        EXPECT_EQ(wrongText->text(), padError());
        EXPECT_TRUE(paints(wrong, placeOf(wrongText), error)) << "the wrong-code text";

        openRecovery();
        auth->answer = FakeAuthService::Answer::offline;
        signIn(dialog->recoveryForm(), QStringLiteral("dana@example.com"), QStringLiteral("secret"));
        ASSERT_TRUE(waitUntil([&] { return !dialog->recoveryForm()->isBusy(); }));
        test::processPendingEvents();
        const QImage recovery = savePicture(QStringLiteral("pin_recovery_") + QString::fromLatin1(locale));
        const QString because = dialog->recoveryForm()->errorText().value_or(QString());
        ASSERT_FALSE(because.isEmpty());
        // The error label is found by its text among the visible ones; if none shows the text this
        // stays null and the test stops below.
        const QLabel *said = nullptr;
        for (const QLabel *label : dialog->recoveryForm()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == because)
                said = label;
        ASSERT_NE(said, nullptr) << "the error is on screen";
        EXPECT_TRUE(paints(recovery, placeOf(said), error)) << "in the error colour";
        // The message takes the error colour, the address field does not.
        EXPECT_FALSE(paints(recovery, placeOf(dialog->recoveryForm()->emailField()), error));
        // Ends this round's dialog before the next round replaces the window under it.
        tapOutside();
        ASSERT_TRUE(result->waitDone());
    }
}

} // namespace
} // namespace kivoru
