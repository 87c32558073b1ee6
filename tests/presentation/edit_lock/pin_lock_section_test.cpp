/*
 * Drives the section that sets, shows, changes and removes the lock code, over a storage that a
 * test can fill, slow down or make refuse. A test that needs a stored code writes it into the
 * storage first and builds the section afterwards, because the section shows what the notifier has
 * read. Clicks lead from the section to the set dialog or to the confirmation, and the outcome is
 * read back from the storage, the notifier, the section's widgets and the snack bar. Saving and
 * removing finish later than the click, so the tests wait for a visible result before they check
 * the rest.
 */
#include "edit_lock_fixture.h"

#include "presentation/edit_lock/pin_lock_section.h"
#include "presentation/widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivoru {
namespace {

using test::waitUntil;

// Four filled circles whatever the code is, so a masked box gives nothing away about its digits.
const QString kMasked = QStringLiteral("\u25CF\u25CF\u25CF\u25CF");

class PinLockSectionTest : public test::EditLockFixture {
public:
    void SetUp() override { EditLockFixture::SetUp(); }

    // Loads the notifier first, so the section starts out with the stored code known; entries must
    // therefore be in the storage before this call. The window must not have a layout yet, since
    // Qt refuses to install a second one.
    void makeSection()
    {
        pinLock = loadPinLock();
        section = new PinLockSection(*container, window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(section);
        // Takes the spare height, so that the section is not stretched over the whole window.
        layout->addStretch(1);
        section->show();
        // Lets the show and layout events run, so that the visibility and positions read next are
        // settled.
        QCoreApplication::processEvents();
    }
    // Looked up afresh on each call, so a null answer after settle() tells that the dialog has
    // gone.
    SetPinDialog *setDialog() const { return shown<SetPinDialog>(); }
    // Empty while no bar is up, which lets a test wait for a notice by waiting for a non-empty
    // text.
    QString snack() const
    {
        SnackBar *bar = SnackBar::current(window.get());
        return bar ? bar->message() : QString();
    }
    // The confirmation's buttons, found by name.
    QPushButton *confirmButton(const char *name) const
    {
        // Null without an open barrier or a button of that name, so a test can assert on the
        // result before clicking.
        DialogBarrier *b = barrier();
        return b ? b->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
    void settle() { test::processPendingEvents(); }

    std::shared_ptr<PinLockNotifier> pinLock;
    // The window owns it through the layout, so the pointer is good only while that window lives.
    PinLockSection *section = nullptr;
};

// Does without makeSection(), which loads the notifier beforehand; the state before the load is
// the one under test here.
TEST_F(PinLockSectionTest, ShowsSetACodeUntilTheStoredCodeHasBeenRead)
{
    storage->entries[PinLockNotifier::kEntry] = QStringLiteral("2580");
    // Holds the read back long enough for the checks straight after show() to run before the
    // answer comes.
    storage->delay = std::chrono::milliseconds(60);
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        pinLockProvider.overrideWith([this](Ref &) { return std::make_shared<PinLockNotifier>(storage, prefs); })});
    section = new PinLockSection(*container, window.get());
    section->show();
    EXPECT_TRUE(section->setButton()->isVisible());
    EXPECT_EQ(section->setButton()->text(), QStringLiteral("Set a code"));
    EXPECT_FALSE(section->codeBox()->isVisible());
    // Nothing is clicked in between: the section follows the notifier by itself.
    ASSERT_TRUE(waitUntil([&] { return section->codeBox()->isVisible(); }));
    EXPECT_FALSE(section->setButton()->isVisible());
    EXPECT_EQ(section->codeBox()->text(), kMasked);
}

TEST_F(PinLockSectionTest, TheEyeShowsAndHidesTheCode)
{
    // The leading zero must survive, so the code has to be handled as text; as a number it would
    // show as 123.
    storage->entries[PinLockNotifier::kEntry] = QStringLiteral("0123");
    makeSection();
    EXPECT_EQ(section->codeBox()->text(), kMasked);
    EXPECT_EQ(section->showToggle()->toolTip(), QStringLiteral("Show code"));
    click(section->showToggle());
    EXPECT_EQ(section->codeBox()->text(), QStringLiteral("0123"));
    EXPECT_EQ(section->showToggle()->toolTip(), QStringLiteral("Hide code"));
    EXPECT_EQ(section->codeBox()->layoutDirection(), Qt::LeftToRight);
    click(section->showToggle());
    EXPECT_EQ(section->codeBox()->text(), kMasked);
}

// Two different entries start over with the mismatch text; two equal ones store the code.
TEST_F(PinLockSectionTest, SettingACodeTakesItTwice)
{
    makeSection();
    click(section->setButton());
    SetPinDialog *dialog = setDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Choose a code"));
    enter(QStringLiteral("1111"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Enter again to confirm"));
    // The fourth digit submits without a confirming key, and the empty dots show that the second
    // entry has begun.
    EXPECT_EQ(dialog->pinPad()->filledDots(), 0);
    EXPECT_FALSE(dialog->pinPad()->errorText().has_value());

    // 2222 is not 1111, so both are dropped and the next entry counts as a first one again.
    enter(QStringLiteral("2222"));
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Choose a code"));
    ASSERT_TRUE(dialog->pinPad()->errorText().has_value());
    EXPECT_EQ(*dialog->pinPad()->errorText(), QStringLiteral("The codes don't match — try again"));
    EXPECT_FALSE(dialog->pinPad()->isShaking()) << "a fresh pad shows the text without shaking";
    EXPECT_EQ(storage->writes, 0);

    enter(QStringLiteral("3579"));
    EXPECT_FALSE(dialog->pinPad()->errorText().has_value());
    enter(QStringLiteral("3579"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Lock code saved"));
    // The notice can be up before the dialog is gone, so the remaining events run first.
    settle();
    EXPECT_EQ(setDialog(), nullptr);
    EXPECT_EQ(storage->entries[PinLockNotifier::kEntry], QStringLiteral("3579"));
    EXPECT_EQ(pinLock->pin(), QStringLiteral("3579"));
    EXPECT_TRUE(section->codeBox()->isVisible());
    EXPECT_EQ(section->codeBox()->text(), kMasked);
}

TEST_F(PinLockSectionTest, ChangingACodeDoesNotAskForTheOldOne)
{
    storage->entries[PinLockNotifier::kEntry] = QStringLiteral("1357");
    makeSection();
    click(section->changeButton());
    ASSERT_NE(setDialog(), nullptr);
    EXPECT_EQ(setDialog()->titleLabel()->text(), QStringLiteral("Choose a code"));
    enter(QStringLiteral("8642"));
    enter(QStringLiteral("8642"));
    ASSERT_TRUE(waitUntil([&] { return pinLock->pin() == QStringLiteral("8642"); }));
    // Checked without another wait: once the notifier reports the new code, the storage must hold
    // it already.
    EXPECT_EQ(storage->entries[PinLockNotifier::kEntry], QStringLiteral("8642"));
}

TEST_F(PinLockSectionTest, CancellingTheSetDialogChangesNothing)
{
    makeSection();
    // Both ways out are tried after one complete entry, when a first code exists but has not been
    // confirmed.
    for (bool outside : {false, true}) {
        click(section->setButton());
        ASSERT_NE(setDialog(), nullptr);
        enter(QStringLiteral("4444"));
        if (outside)
            tapOutside();
        else
            click(setDialog()->cancelButton());
        settle();
        EXPECT_EQ(setDialog(), nullptr);
        EXPECT_EQ(pinLock->pin(), std::nullopt);
        EXPECT_EQ(storage->writes, 0);
        EXPECT_TRUE(snack().isEmpty());
    }
}

TEST_F(PinLockSectionTest, RemovingAsksFirst)
{
    storage->entries[PinLockNotifier::kEntry] = QStringLiteral("2468");
    makeSection();
    // Shows the code first, so that the removal has a shown state to reset.
    click(section->showToggle());
    click(section->removeButton());
    ASSERT_NE(confirmButton("cancel"), nullptr);
    click(confirmButton("cancel"));
    settle();
    EXPECT_EQ(pinLock->pin(), QStringLiteral("2468"));
    EXPECT_EQ(storage->deletes, 0);

    click(section->removeButton());
    ASSERT_NE(confirmButton("remove"), nullptr);
    click(confirmButton("remove"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Lock code removed"));
    EXPECT_EQ(pinLock->pin(), std::nullopt);
    // Counted rather than read with [], which would insert an empty entry for the missing key.
    EXPECT_EQ(storage->entries.count(PinLockNotifier::kEntry), 0u);
    EXPECT_TRUE(section->setButton()->isVisible());
    // If the shown state outlived the removal, the next code would appear in clear as soon as it
    // was set.
    EXPECT_FALSE(section->isCodeShown());

    // The next code starts masked.
    test::runTask(pinLock->setPin(QStringLiteral("1212")));
    EXPECT_EQ(section->codeBox()->text(), kMasked);
}

// Storage that refuses: an error instead of the success notice, and nothing changes.
TEST_F(PinLockSectionTest, AStoreThatRefusesIsReported)
{
    storage->entries[PinLockNotifier::kEntry] = QStringLiteral("1111");
    makeSection();
    // Switched on after the load, so that the refusal meets the change and not the reading of
    // 1111.
    storage->failWrites = true;
    click(section->changeButton());
    enter(QStringLiteral("2222"));
    enter(QStringLiteral("2222"));
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("The lock code could not be saved — please try again"));
    EXPECT_EQ(pinLock->pin(), QStringLiteral("1111"));
    EXPECT_EQ(storage->entries[PinLockNotifier::kEntry], QStringLiteral("1111"));
    click(section->showToggle());
    EXPECT_EQ(section->codeBox()->text(), QStringLiteral("1111"));
    settle();

    storage->failDeletes = true;
    click(section->removeButton());
    click(confirmButton("remove"));
    // The message of the failed save may still be up, so this waits for the removal's own text
    // instead of any text.
    ASSERT_TRUE(
        waitUntil([&] { return snack() == QStringLiteral("The lock code could not be removed — please try again"); }));
    EXPECT_EQ(pinLock->pin(), QStringLiteral("1111"));
    EXPECT_EQ(storage->entries[PinLockNotifier::kEntry], QStringLiteral("1111"));
    EXPECT_TRUE(section->codeBox()->isVisible());
    // Unlike a successful removal, a refused one leaves the code shown as it was.
    EXPECT_TRUE(section->isCodeShown());
}

// Pictures for a person to look at: the code shown in its white box beside a "Remove code"
// in the error colour; the confirmation over the dimmed window with its red "Remove"; the set
// dialog after two different codes, every dot ringed in the error colour.
TEST_F(PinLockSectionTest, RendersForAPerson)
{
    const QColor error = toQColor(AppPalette::light.error);
    for (const char *locale : {"he", "en"}) {
        SCOPED_TRACE(locale);
        // A new window for each language, since makeSection() gives the window its layout.
        makeWindow(locale);
        storage->entries[PinLockNotifier::kEntry] = QStringLiteral("2580");
        makeSection();
        click(section->showToggle());
        EXPECT_EQ(section->codeBox()->text(), QStringLiteral("2580"));
        const QImage codeShown = savePicture(QStringLiteral("pin_lock_section_") + QString::fromLatin1(locale));
        const QRect codeBox = placeOf(section->codeBox());
        // Eight pixels in from the left edge the sample should meet the box's background and not a
        // digit.
        EXPECT_EQ(codeShown.pixelColor(codeBox.left() + 8, codeBox.center().y()).rgb(),
                  toQColor(AppPalette::light.surfaceRaised).rgb());
        EXPECT_TRUE(paints(codeShown, codeBox, toQColor(AppPalette::light.textPrimary))) << "the code's digits";
        EXPECT_TRUE(paints(codeShown, placeOf(section->removeButton()), error));
        EXPECT_FALSE(paints(codeShown, placeOf(section->changeButton()), error));

        // A point near the window's corner, sampled before and after the confirmation opens, so
        // the two can be compared.
        const QColor undimmed = codeShown.pixelColor(6, 6);
        click(section->removeButton());
        const QImage confirming = savePicture(QStringLiteral("pin_lock_remove_") + QString::fromLatin1(locale));
        EXPECT_LT(confirming.pixelColor(6, 6).lightness(), undimmed.lightness()) << "the window is dimmed";
        QPushButton *remove = confirmButton("remove");
        ASSERT_NE(remove, nullptr);
        const QRect removeBox = placeOf(remove);
        EXPECT_EQ(confirming.pixelColor(removeBox.left() + 6, removeBox.center().y()).rgb(),
                  QColor(0xEF, 0x53, 0x50).rgb());

        click(confirmButton("cancel"));
        settle();
        click(section->changeButton());
        enter(QStringLiteral("1111"));
        enter(QStringLiteral("2222"));
        ASSERT_NE(setDialog(), nullptr);
        // Looked up after the mismatch, because the dialog then shows a newly made pad.
        PinPad *pad = shown<PinPad>();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(pad->errorText().has_value());
        EXPECT_FALSE(pad->isShaking()) << "a pad made with the mismatch does not shake";
        const QImage mismatch = savePicture(QStringLiteral("pin_set_mismatch_") + QString::fromLatin1(locale));
        for (int dot = 0; dot < 4; ++dot)
            EXPECT_EQ(mismatch.pixelColor(dotRing(pad, dot)).rgb(), error.rgb()) << "dot " << dot;
        // Closes the dialog before the next round replaces its window.
        tapOutside();
        settle();
    }
}

} // namespace
} // namespace kivoru
