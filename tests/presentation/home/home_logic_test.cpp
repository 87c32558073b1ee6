/*
 * Checks the plain decision functions behind the home screen by calling them directly with values
 * and comparing what they return, with no widgets, store or event loop. Most tests run a table of
 * cases, and each builds its own input, so none depends on another. The lock button tests are the
 * exception to plain input and output: the machine remembers what an earlier call did, so the
 * order of press, hold, answer and release is part of what they check.
 */
#include "presentation/home/board_grid_layout.h"
#include "presentation/home/board_propagation.h"
#include "presentation/home/home_logic.h"
#include "presentation/theme/localization_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kivoru {
namespace {

using Action = LockButtonMachine::Action;
using Actions = LockButtonMachine::Actions;

TEST(BroadcastParsingTest, ReadsTheAnswerAndRefusesOtherShapes)
{
    struct Case {
        const char *answer;
        std::optional<BroadcastMessage> expected;
    };
    // A missing or null field falls back to false or to empty text, so {} still gives a message. A
    // field of the wrong type refuses the whole answer rather than just that field, and so does a
    // top level that is an array or null.
    const std::vector<Case> cases{
        {R"({"enabled": true, "text": "Hello"})", BroadcastMessage{true, QStringLiteral("Hello")}},
        {R"({"enabled": true})", BroadcastMessage{true, QString()}},
        {R"({"enabled": null, "text": null})", BroadcastMessage{false, QString()}},
        {R"({})", BroadcastMessage{false, QString()}},
        {R"({"enabled": false, "text": "Quiet"})", BroadcastMessage{false, QStringLiteral("Quiet")}},
        {R"({"enabled": "yes", "text": "x"})", std::nullopt},
        {R"({"enabled": true, "text": 5})", std::nullopt},
        {R"(["enabled"])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseBroadcast(Json::parse(c.answer)), c.expected) << c.answer;
}

TEST(BroadcastParsingTest, OnlyAnEnabledMessageWithTextShows)
{
    EXPECT_TRUE(broadcastVisible(BroadcastMessage{true, QStringLiteral("Hi")}));
    // The text is judged without its surrounding whitespace: two blanks and a newline count as no
    // text, just as the null string below does.
    EXPECT_FALSE(broadcastVisible(BroadcastMessage{true, QStringLiteral("  \n")}));
    EXPECT_FALSE(broadcastVisible(BroadcastMessage{true, QString()}));
    EXPECT_FALSE(broadcastVisible(BroadcastMessage{false, QStringLiteral("Hi")}));
    EXPECT_FALSE(broadcastVisible(std::nullopt));
}

TEST(HeaderConditionsTest, PatientsAndSettingsFollowLockSessionPatientsAndWidth)
{
    struct Case {
        bool locked;
        bool signedIn;
        int patients;
        double width;
        bool patientsShown;
        bool settingsShown;
        bool iconOnly;
    };
    // Each row after the second changes one condition of the open, signed-in home. Locking hides
    // both buttons, while a missing session takes away the patients button alone. The last two
    // rows pin the width limit: 699 is still icon only, 700 is already wide enough for labels.
    const std::vector<Case> cases{
        {true, true, 3, 1000, false, false, false},
        {false, true, 3, 1000, true, true, false},
        {false, false, 3, 1000, false, true, false},
        // Built-in patients count too: only an empty list hides the button.
        {false, true, 1, 1000, true, true, false},
        {false, true, 0, 1000, false, true, false},
        {false, true, 2, 699, true, true, true},
        {false, true, 2, 700, true, true, false},
    };
    for (const Case &c : cases) {
        const HeaderControls controls = headerControls(c.locked, c.signedIn, c.patients, c.width, false, false);
        EXPECT_EQ(controls.patients, c.patientsShown) << c.locked << c.signedIn << c.patients << c.width;
        EXPECT_EQ(controls.settings, c.settingsShown) << c.locked << c.signedIn << c.patients << c.width;
        EXPECT_EQ(controls.iconOnly, c.iconOnly) << c.width;
    }
    // The version label needs both trailing flags at once. It appears here on a locked, signed-out
    // home without patients, so none of those three conditions holds it back.
    EXPECT_FALSE(headerControls(true, false, 0, 900, true, false).versionLabel);
    EXPECT_TRUE(headerControls(true, false, 0, 900, true, true).versionLabel);
    EXPECT_FALSE(headerControls(true, false, 0, 900, false, true).versionLabel);
}

TEST(LockButtonMachineTest, ShortPressOnALockedHomeShowsHelpAndStaysLocked)
{
    LockButtonMachine machine;
    // The arguments are the lock state, whether a code is set and whether the help bubble is open.
    // The machine carries nothing out; it returns the actions for its caller to perform.
    EXPECT_EQ(machine.press(true, false, false), (Actions{Action::runHold}));
    EXPECT_EQ(machine.release(true, true), (Actions{Action::resetHold, Action::showHelp}));
}

TEST(LockButtonMachineTest, CompletedHoldUnlocksAndTheFollowingReleaseKeepsItOpen)
{
    LockButtonMachine machine;
    machine.press(true, false, false);
    // The completed hold toggles while the button is still down, and the machine keeps a mark that
    // this press has done its work. That mark is why the same release(false, false) call returns
    // nothing the first time and a toggle after the next press.
    EXPECT_EQ(machine.holdCompleted(true, false), (Actions{Action::toggle, Action::resetHold}));
    // The home is unlocked now; the release of the same press must not lock it again.
    EXPECT_EQ(machine.release(false, false), Actions{});
    // The next tap locks.
    EXPECT_EQ(machine.press(false, false, false), Actions{});
    EXPECT_EQ(machine.release(false, false), (Actions{Action::toggle}));
}

TEST(LockButtonMachineTest, APressThatClosesTheBubbleOpensNoNewOne)
{
    LockButtonMachine machine;
    // Closing the bubble and starting the hold both come from one press. The machine remembers
    // that this press closed the bubble, so its release resets the hold without showing the help
    // again.
    EXPECT_EQ(machine.press(true, false, true), (Actions{Action::closeHelp, Action::runHold}));
    EXPECT_EQ(machine.release(true, true), (Actions{Action::resetHold}));
    // The press after it (no bubble left) shows help again.
    machine.press(true, false, false);
    EXPECT_EQ(machine.release(true, true), (Actions{Action::resetHold, Action::showHelp}));
}

TEST(LockButtonMachineTest, WithACodeThePressAsksAtOnce)
{
    LockButtonMachine machine;
    // With a code set no hold is started, so the release has nothing to undo or to show. A cancel
    // still returns resetHold, even though no hold ran.
    EXPECT_EQ(machine.press(true, true, false), (Actions{Action::openCodeDialog}));
    EXPECT_EQ(machine.release(true, false), Actions{});
    EXPECT_EQ(machine.cancel(), (Actions{Action::resetHold}));
}

TEST(LockButtonMachineTest, CodeSetDuringAHoldIsAskedForAndOnlyARightAnswerUnlocks)
{
    LockButtonMachine machine;
    machine.press(true, false, false);
    // The second argument tells whether a code is set when the hold ends, which may differ from
    // what the press was told. Here it became true in between, so the toggle is withheld and the
    // code is asked for first.
    EXPECT_EQ(machine.holdCompleted(true, true), (Actions{Action::resetHold, Action::gateAfterHold}));
    EXPECT_EQ(machine.codeAnswered(false), Actions{});
    // The wrong answer leaves the mark unset as well as returning no action. The right answer does
    // both: it toggles and records that the hold did it.
    EXPECT_FALSE(machine.toggledByHold());
    EXPECT_EQ(machine.codeAnswered(true), (Actions{Action::toggle}));
    EXPECT_TRUE(machine.toggledByHold());
}

TEST(OpenFoldersTest, OneOpenFolderPerCollectionAndBackClosesTheLastHomeOne)
{
    const QString mine = homeCollectionKey(QStringLiteral("u1"), QStringLiteral("הלוחות שלי"));
    const QString templates = homeCollectionKey(QStringLiteral("u1"), QStringLiteral("לוחות תבנית"));
    // The key joins the account and the section name after "home:". Without an account the word
    // null takes the account's place, so the signed-out home has keys of its own.
    EXPECT_EQ(mine, QStringLiteral("home:u1:הלוחות שלי"));
    EXPECT_EQ(homeCollectionKey(std::nullopt, QStringLiteral("s")), QStringLiteral("home:null:s"));

    // withOpenFolder returns the changed collection and leaves its argument alone, so each result
    // has to be assigned back to take effect.
    OpenFolders open = withOpenFolder({}, mine, QStringLiteral("f1"));
    open = withOpenFolder(open, QStringLiteral("workspace:p1"), QStringLiteral("w1"));
    open = withOpenFolder(open, templates, QStringLiteral("t1"));
    // Another folder of the same collection replaces the first; the other collections keep theirs.
    open = withOpenFolder(open, mine, QStringLiteral("f2"));
    EXPECT_EQ(openFolderOf(open, mine), QStringLiteral("f2"));
    EXPECT_EQ(openFolderOf(open, templates), QStringLiteral("t1"));
    EXPECT_EQ(openFolderOf(open, QStringLiteral("workspace:p1")), QStringLiteral("w1"));
    // Closing removes the entry.
    EXPECT_EQ(openFolderOf(withOpenFolder(open, templates, std::nullopt), templates), std::nullopt);

    // Back closes the home folder opened last, never a workspace's or another account's.
    std::optional<OpenFolders> afterBack = closeLastHomeFolder(open, QStringLiteral("u1"));
    // The folder of "mine" closes first although that collection was also the first one opened:
    // replacing f1 with f2 made it the latest. The templates folder is still there because the
    // earlier closing check dropped its result.
    ASSERT_TRUE(afterBack);
    EXPECT_EQ(openFolderOf(*afterBack, mine), std::nullopt);
    EXPECT_EQ(openFolderOf(*afterBack, templates), QStringLiteral("t1"));
    afterBack = closeLastHomeFolder(*afterBack, QStringLiteral("u1"));
    ASSERT_TRUE(afterBack);
    EXPECT_EQ(*afterBack, (OpenFolders{{QStringLiteral("workspace:p1"), QStringLiteral("w1")}}));
    // With just the workspace entry left there is nothing for back to close, and the empty result
    // says so. The next line gets the same answer for u2 while u1 still has home folders open.
    EXPECT_EQ(closeLastHomeFolder(*afterBack, QStringLiteral("u1")), std::nullopt);
    EXPECT_EQ(closeLastHomeFolder(open, QStringLiteral("u2")), std::nullopt);
}

// Builds a result with just its counts set, which is what the summary text is made from; the list
// of dangling links stays empty.
PropagationOutcome outcome(int total, int failed)
{
    PropagationOutcome value;
    value.total = total;
    value.failed = failed;
    return value;
}

TEST(PropagationTextTest, AllSentSomeFailedAllFailed)
{
    struct Case {
        int boards;
        int patients;
        int failed;
        AppLanguage language;
        const char16_t *expected;
    };
    // The failed count picks the wording: none failed, some failed, or as many as there were
    // patients. The middle form counts successes, so 20 patients with 5 failures read as 15 of 20.
    // The expected texts give the number of boards just where nothing failed. The Arabic rows
    // cover 1, 2, 5, 11 and 100 because the noun changes its form between them.
    const std::vector<Case> cases{
        {1, 2, 0, AppLanguage::en, u"Sent one board to 2 patients"},
        {3, 1, 0, AppLanguage::en, u"Sent 3 boards to one patient"},
        {3, 1, 0, AppLanguage::he, u"נשלחו 3 לוחות ל-מטופל אחד"},
        // The boards are the subject, the patients follow a preposition: two boards and two
        // patients take different Arabic forms.
        {1, 2, 0, AppLanguage::ar, u"أُرسلت لوحة واحدة إلى متعالجَين"},
        {2, 2, 0, AppLanguage::ar, u"أُرسلت لوحتان إلى متعالجَين"},
        {3, 5, 0, AppLanguage::ar, u"أُرسلت 3 لوحات إلى 5 متعالجين"},
        {12, 11, 0, AppLanguage::ar, u"أُرسلت 12 لوحة إلى 11 متعالجًا"},
        {1, 100, 0, AppLanguage::ar, u"أُرسلت لوحة واحدة إلى 100 متعالج"},
        {2, 3, 1, AppLanguage::en, u"Boards were sent to 2 of 3 patients. Sending failed for 1."},
        {2, 3, 1, AppLanguage::he, u"נשלחו לוחות ל-2 מתוך 3 מטופלים. השליחה נכשלה עבור 1."},
        {2, 3, 1, AppLanguage::ar, u"أُرسلت لوحات إلى 2 من أصل 3 متعالجين. فشل الإرسال إلى 1."},
        {1, 2, 1, AppLanguage::ar, u"أُرسلت لوحات إلى 1 من أصل متعالجَين. فشل الإرسال إلى 1."},
        {1, 20, 5, AppLanguage::en, u"Boards were sent to 15 of 20 patients. Sending failed for 5."},
        {2, 3, 3, AppLanguage::en, u"Sending failed: the boards were not sent to any of the 3 patients."},
        {2, 3, 3, AppLanguage::he, u"השליחה נכשלה: הלוחות לא נשלחו לאף אחד מ-3 המטופלים."},
        // One patient is no group to count in.
        {1, 1, 1, AppLanguage::en, u"Sending failed: the boards were not sent to the patient."},
        {1, 1, 1, AppLanguage::he, u"השליחה נכשלה: הלוחות לא נשלחו למטופל."},
        {1, 1, 1, AppLanguage::ar, u"فشل الإرسال: لم تُرسَل اللوحات إلى المتعالج."},
    };
    for (const Case &c : cases) {
        // The patient count is passed twice, as the argument and as the outcome's total, so the
        // two agree in each row.
        const QString text =
            propagationResultText(c.boards, c.patients, outcome(c.patients, c.failed), l10nFor(c.language));
        EXPECT_EQ(text, QString::fromUtf16(c.expected));
        // Nothing retries a failed copy, so no text may promise it.
        EXPECT_FALSE(text.contains(QStringLiteral("sync"), Qt::CaseInsensitive)) << text.toStdString();
    }
}

TEST(PropagationTextTest, DanglingLinesQuoteLabelsAndNameUnnamedTiles)
{
    // The second label is blank and must come out as the unnamed tile wording, without quotation
    // marks.
    const std::vector<QString> labels{QStringLiteral("Home"), QStringLiteral("  ")};
    const AppLocalizations &en = l10nFor(AppLanguage::en);
    EXPECT_EQ(danglingNavLine(QStringLiteral("Food"), labels, en), QStringLiteral("Food: ״Home״, Unnamed tile"));
    // A missing board name and an empty one both drop the name together with its colon. The label
    // on the next line keeps its outer blanks: trimming decides whether a label is blank, not how
    // it is quoted.
    EXPECT_EQ(danglingNavLine(std::nullopt, labels, en), QStringLiteral("״Home״, Unnamed tile"));
    EXPECT_EQ(danglingNavLine(QString(), {QStringLiteral(" בית ")}, l10nFor(AppLanguage::he)),
              QStringLiteral("״ בית ״"));
    EXPECT_EQ(danglingNavLine(QStringLiteral("אוכל"), {QString()}, l10nFor(AppLanguage::ar)),
              QStringLiteral("אוכל: مربع بلا اسم"));

    // Four calls leave two entries, one for each board in the order they first appeared. The
    // repeated x under b1 is dropped, while the empty label is kept as an entry of its own.
    PropagationOutcome value;
    value.addDangling(QStringLiteral("b1"), QStringLiteral("x"));
    value.addDangling(QStringLiteral("b2"), QStringLiteral("y"));
    value.addDangling(QStringLiteral("b1"), QStringLiteral("x"));
    value.addDangling(QStringLiteral("b1"), QString());
    ASSERT_EQ(value.danglingNav.size(), 2u);
    EXPECT_EQ(value.danglingNav[0].second, (std::vector<QString>{QStringLiteral("x"), QString()}));
}

TEST(BoardGridGeometryTest, SplitsAroundTheOpenFolderRow)
{
    // 10 cards, 4 columns, 1:1 cards of 100 in a width of 8 + 4 × 100 + 3 × 16 + 8.
    const double width = 464;
    // Card 5 is in the second row (5 / 4 = 1), so the split falls after two full rows, at 2 × 4 =
    // 8. Columns and rows advance by 116, a card of 100 plus a spacing of 16.
    const BoardGridGeometry open = boardGridGeometry(width, 10, 4, 1.0, 5, 50.0, Qt::LeftToRight);
    ASSERT_EQ(open.cards.size(), 10u);
    EXPECT_EQ(open.split.splitIndex, 8);
    EXPECT_EQ(open.cards[0], QRectF(8, 8, 100, 100));
    EXPECT_EQ(open.cards[7], QRectF(8 + 3 * 116, 124, 100, 100));
    // The band follows the second row; the third grid row starts right after it.
    EXPECT_EQ(open.expansion, QRectF(8, 224, 448, 50));
    // The band starts at 224, where the second row ends, and is 50 high, so card 8 starts at 274.
    // The total adds that card's height and the bottom inset of 8, which makes 382.
    EXPECT_EQ(open.cards[8].top(), 274);
    EXPECT_EQ(open.height, 274 + 100 + 8);

    // Without a child: a gap of 16 between the grids, the spacing between rows.
    const BoardGridGeometry gap = boardGridGeometry(width, 10, 4, 1.0, 5, std::nullopt, Qt::LeftToRight);
    // The gap without a child equals the normal row spacing, so an open folder whose content is
    // not there yet moves no card: card 8 stays where the closed grid has it.
    EXPECT_EQ(gap.expansion.height(), 16);
    const BoardGridGeometry closed = boardGridGeometry(width, 10, 4, 1.0, std::nullopt, std::nullopt, Qt::LeftToRight);
    EXPECT_EQ(gap.cards[8], closed.cards[8]);

    // The open folder in the last row: the band ends the layout, no second grid.
    const BoardGridGeometry last = boardGridGeometry(width, 10, 4, 1.0, 9, std::nullopt, Qt::LeftToRight);
    // Card 9 is in the third row, whose end at 12 lies past the 10 cards, so no card is left for a
    // second grid and no gap is needed.
    EXPECT_FALSE(last.split.hasSecondGrid());
    EXPECT_EQ(last.expansion.height(), 0);
    EXPECT_EQ(last.height, last.expansion.bottom() + 8);

    // Right to left the first card sits at the right.
    const BoardGridGeometry rtl = boardGridGeometry(width, 10, 4, 1.0, std::nullopt, std::nullopt, Qt::RightToLeft);
    // The mirrored first card starts at 464 - 8 - 100 = 356, which is the place of the fourth
    // column when reading left to right.
    EXPECT_EQ(rtl.cards[0], QRectF(width - 8 - 100, 8, 100, 100));

    // No cards: only the inset.
    EXPECT_EQ(boardGridGeometry(width, 0, 4, 1.0, std::nullopt, std::nullopt, Qt::LeftToRight).height, 16);
}

} // namespace
} // namespace kivoru
