// The action picker: what it marks and notes for the tile's current action, the groups and the
// platform's system actions, and the answer it gives when a card is tapped or it is dismissed.

#include "core/l10n/app_localizations.h"
#include "data/services/system_actions_service.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/action_picker_dialog.h"
#include "presentation/tile_edit/tile_action_labels.h"
#include "presentation/widgets/dialog_barrier.h"
#include "support/event_loop.h"

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::waitUntil;

// Collects the marked actions in the order the dialog lists its choices, so a second mark or one
// on the wrong choice shows up in the comparison.
std::vector<TileAction> markedActions(const ActionPickerDialog &dialog)
{
    std::vector<TileAction> marked;
    for (const TileActionChoice *choice : dialog.choices())
        if (choice->isMarked())
            marked.push_back(choice->action());
    return marked;
}

class ActionPickerDialogTest : public testing::Test {
protected:
    // The English scope makes the literal texts in the tests valid, because the dialogs get this
    // window as their parent or context.
    ActionPickerDialogTest()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        window.resize(900, 800);
    }

    QWidget window;
};

// One row per kind of current action. Keyboard letters and backspace are not on offer here, so
// they give a notice and no mark; navigateAndReturn gives neither. A board name changes the
// description only together with navigate: "Zoo" appears in one row and is ignored in the other.
TEST_F(ActionPickerDialogTest, MarksAndNotesTheCurrentAction)
{
    struct Case {
        const char *name;
        TileAction current;
        std::optional<QString> boardName;
        // Empty: no notice.
        QString notice;
        std::vector<TileAction> marked;
        QString navigateDescription;
    };
    const QString generic = QStringLiteral("Tapping the tile opens a board of your choice");
    const Case cases[] = {
        {"a keyboard letter: the notice, nothing marked",
         TileAction::addLetter,
         std::nullopt,
         QStringLiteral("Add a letter (keyboard) — a keyboard-board action"),
         {},
         generic},
        {"a keyboard backspace: its own label in the notice",
         TileAction::backspace,
         std::nullopt,
         QStringLiteral("Delete the last letter — a keyboard-board action"),
         {},
         generic},
        {"navigateAndReturn marks nothing and ignores the board",
         TileAction::navigateAndReturn,
         QStringLiteral("Zoo"),
         QString(),
         {},
         generic},
        {"navigate without a board name",
         TileAction::navigate,
         std::nullopt,
         QString(),
         {TileAction::navigate},
         generic},
        {"navigate with its board",
         TileAction::navigate,
         QStringLiteral("Zoo"),
         QString(),
         {TileAction::navigate},
         QStringLiteral("Go to board: Zoo")},
        {"the default", TileAction::addWord, std::nullopt, QString(), {TileAction::addWord}, generic},
        {"a chip", TileAction::deleteLastWord, std::nullopt, QString(), {TileAction::deleteLastWord}, generic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is built without being shown, which is enough to read its labels and marks.
        // It lives on the stack and goes at the end of the round, before its parent window.
        ActionPickerDialog dialog(c.current, c.boardName, TargetPlatform::linux, &window);
        // notice() is null when there is nothing to say; turning that into an empty string lets
        // one field of the table cover both outcomes.
        EXPECT_EQ(dialog.notice() ? dialog.notice()->text() : QString(), c.notice);
        EXPECT_EQ(markedActions(dialog), c.marked);
        ASSERT_TRUE(dialog.navigateDescription());
        EXPECT_EQ(dialog.navigateDescription()->text(), c.navigateDescription);
    }
}

// Compares the dialog with the group list it is built from, and that list with the actions
// expected per platform. Phones get the camera and app actions, Android also the home screen,
// while the two desktop platforms get only the address action.
TEST_F(ActionPickerDialogTest, OffersEachActionOnceInItsGroupWithThePlatformsSystemActions)
{
    struct Case {
        const char *name;
        TargetPlatform platform;
        std::vector<TileAction> system;
    };
    const Case cases[] = {
        {"the desktop", TargetPlatform::linux, {TileAction::openUrl}},
        {"Windows", TargetPlatform::windows, {TileAction::openUrl}},
        {"iOS", TargetPlatform::iOS, {TileAction::openCamera, TileAction::openApp, TileAction::openUrl}},
        {"Android",
         TargetPlatform::android,
         {TileAction::openCamera, TileAction::openApp, TileAction::openUrl, TileAction::goToHomeScreen}},
    };
    const AppLocalizations &texts = l10nFor(AppLanguage::en);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TileActionGroup> groups = ActionPickerDialog::_actionGroups(texts, c.platform);
        // Has to stop the test on failure, because groups 0 and 3 are read by index below.
        ASSERT_EQ(groups.size(), 4u);
        EXPECT_EQ(groups[0].actions, (std::vector<TileAction>{TileAction::playReadingLine, TileAction::deleteLastWord,
                                                              TileAction::clearReadingLine}));
        EXPECT_EQ(groups[3].actions, c.system);

        ActionPickerDialog dialog(TileAction::addWord, std::nullopt, c.platform, &window);
        EXPECT_EQ(dialog.groupTitles(), (QStringList{QStringLiteral("Reading line"), QStringLiteral("Navigation"),
                                                     QStringLiteral("Games"), QStringLiteral("System actions")}));
        // The two cards first, then the chips group by group.
        std::vector<TileAction> shown;
        for (const TileActionChoice *choice : dialog.choices())
            shown.push_back(choice->action());
        // Builds the expected order from the same groups, so a chip that is missing, moved or
        // added in the dialog makes the lists differ.
        std::vector<TileAction> expected{TileAction::addWord, TileAction::navigate};
        for (const TileActionGroup &group : groups)
            expected.insert(expected.end(), group.actions.begin(), group.actions.end());
        EXPECT_EQ(shown, expected);
        // A set drops repeats, so equal sizes prove that no action is offered twice.
        const std::set<TileAction> unique(shown.begin(), shown.end());
        EXPECT_EQ(unique.size(), shown.size());
        for (const TileAction keyboardOnly :
             {TileAction::addLetter, TileAction::backspace, TileAction::navigateAndReturn})
            EXPECT_EQ(unique.count(keyboardOnly), 0u);
        // The 19 are the 2 cards, the 3 reading-line actions and 14 in the navigation and games
        // groups. The system actions come on top: 20 choices on the desktop, 23 on Android. A new
        // action in one of the fixed groups changes this number.
        EXPECT_EQ(shown.size(), 19u + c.system.size());
    }
}

// The dialog is modal over the window: a tap gives that action, even the current one; a
// dismissal gives nothing.
TEST_F(ActionPickerDialogTest, AnswersTheTappedActionOrNothing)
{
    struct Case {
        const char *name;
        TileAction current;
        // None: dismissed.
        std::optional<TileAction> tapped;
    };
    const Case cases[] = {
        {"a chip", TileAction::addWord, TileAction::confetti},
        {"the navigate card", TileAction::addWord, TileAction::navigate},
        {"the current action again", TileAction::openUrl, TileAction::openUrl},
        {"from a keyboard tile", TileAction::addLetter, TileAction::addWord},
        {"dismissed", TileAction::goHome, std::nullopt},
    };
    // Shown before the dialogs open over it, since the test sends real mouse and key events to
    // them.
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells whether show() has answered at all, the inner one what it
        // answered. After a dismissal the outer one holds a value and the inner one is empty,
        // which a single optional could not tell apart from still waiting.
        std::optional<std::optional<TileAction>> answer;
        // The values are passed as parameters instead of captures: the lambda object is gone after
        // this statement while its coroutine is still suspended, and captures would go with it.
        // The reference to answer stays good because the loop waits for the result before the
        // round ends.
        QCoro::Task<> asking = [](QWidget *context, TileAction current,
                                  std::optional<std::optional<TileAction>> &out) -> QCoro::Task<> {
            out = co_await ActionPickerDialog::show(context, current, std::nullopt);
        }(&window, c.current, answer);
        // Gives the dialog the chance to open before it is searched for under the window.
        processPendingEvents();
        auto *dialog = window.findChild<ActionPickerDialog *>();
        ASSERT_TRUE(dialog);
        if (c.tapped) {
            TileActionChoice *choice = nullptr;
            for (TileActionChoice *candidate : dialog->choices())
                if (candidate->action() == *c.tapped)
                    choice = candidate;
            ASSERT_TRUE(choice);
            QTest::mouseClick(choice, Qt::LeftButton);
        } else {
            // Escape is sent to the barrier around the dialog, not to the dialog itself.
            QTest::keyClick(DialogBarrier::of(dialog), Qt::Key_Escape);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.tapped);
        // Lets the finished dialog be cleaned up, so that findChild in the next round does not
        // come upon the old one.
        processPendingEvents();
    }
}

} // namespace
} // namespace kivoru
