/*
 * Checks which boards can be selected, how the label, the offers and the bar follow the selection,
 * and how deleting and sending end selection mode. The fixture stores pickable and unpickable
 * boards and gives the controller hooks that stand in for the patient chooser and the sending.
 * Tests call the controller or click the bar, then read the result from the controller, the store,
 * the recorded pushes or the recorded sends. The hooks look at the fixture's members when they
 * run, so a test can change the answers between two sends.
 */
#include "presentation/home/home_selection.h"

#include "home_tools_fixture.h"
#include "presentation/widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace kivoru {
namespace {

using test::HomeToolsFixture;
using test::waitUntil;

class HomeSelectionTest : public HomeToolsFixture {
protected:
    void SetUp() override
    {
        add(test::namedBoard(QStringLiteral("a"), QStringLiteral("A")));
        add(test::namedBoard(QStringLiteral("b"), QStringLiteral("B")));
        add(test::namedBoard(QStringLiteral("c"), QStringLiteral("C")));
        // The folder and the pack board are stored only to be left out of the selectable ids.
        BoardEntity folder = test::namedBoard(QStringLiteral("folder"), QStringLiteral("Folder"));
        folder.isFolder = true;
        add(folder);
        add(test::namedBoard(QStringLiteral("pack"), QStringLiteral("Pack"),
                             {.description = QStringLiteral("kivoru_pack")}));
        container.read(homeLockProvider.notifier())->setState(false);
        // Five boards are stored but three are expected, as the folder and the pack do not count.
        ASSERT_TRUE(waitUntil([&] { return controller.selectableIds().size() == 3; }));
    }

    // The hooks are coroutine lambdas that reach the fixture through their closure, so the closure
    // the controller calls must outlive a running send.
    HomeBoardHooks sendingHooks()
    {
        HomeBoardHooks hooks;
        hooks.choosePatients = [this](QWidget *) -> QCoro::Task<std::vector<Patient>> {
            // A copy: co_return of a member would move it out.
            std::vector<Patient> answer = chosen;
            co_return answer;
        };
        // The patients are ignored; what matters is which boards were sent and in which order.
        hooks.propagate = [this](QWidget *, std::vector<QString> ids, std::vector<Patient>) -> QCoro::Task<bool> {
            // Recorded before the answer is given, so a send that reports failure leaves an entry
            // too.
            sent.push_back(ids);
            co_return propagationCarriedOut;
        };
        return hooks;
    }

    // Empty stands for a chooser that was dismissed.
    std::vector<Patient> chosen;
    // One entry for each call of the propagate hook, with the ids in the order received.
    std::vector<std::vector<QString>> sent;
    bool propagationCarriedOut = true;
    // Declared last because its hooks use the members above; it is also destroyed before them.
    HomeSelectionController controller{container, &window, sendingHooks()};
};

TEST_F(HomeSelectionTest, OnlyOwnUnlockedBoardsOutsideTemplatesArePickable)
{
    // An ordinary board of one's own; the cases below each change one condition of the single
    // pickable one.
    const BoardEntity plain{.id = QStringLiteral("x")};
    struct Case {
        BoardEntity board;
        // In order: the templates flag, the home's lock, selection mode, and the expected answer.
        // The home's lock is separate from a board's own isLocked, which has its own case.
        bool templates, locked, mode, expected;
    };
    for (const Case &c : std::vector<Case>{
             {plain, false, false, true, true},
             {plain, false, false, false, false},
             {plain, false, true, true, false},
             {plain, true, false, true, false},
             {plain.copyWith({.isLocked = true}), false, false, true, false},
             {plain.copyWith({.description = QStringLiteral("kivoru_pack")}), false, false, true, false},
             {plain.copyWith({.remoteRole = QStringLiteral("received")}), false, false, true, false},
         })
        EXPECT_EQ(HomeSelectionController::isSelectable(c.board, c.templates, c.locked, c.mode), c.expected);
}

TEST_F(HomeSelectionTest, SelectAllKeepsOnlyTheOwnNonFolderBoardsAndClearKeepsTheMode)
{
    controller.enterSelectionMode();
    EXPECT_TRUE(controller.barVisible());
    // With nothing selected the label is a prompt and not a count of 0.
    EXPECT_EQ(controller.label(), QStringLiteral("Select boards"));
    EXPECT_FALSE(controller.offersClearSelection());
    EXPECT_FALSE(controller.deleteEnabled());
    EXPECT_FALSE(controller.sendEnabled());

    // No stored board has this id, yet toggle takes it and it counts towards "2 selected". That
    // makes it possible to see below that selectAll replaces the selection instead of adding to
    // it.
    controller.toggle(QStringLiteral("received-board"));
    controller.toggle(QStringLiteral("b"));
    EXPECT_EQ(controller.label(), QStringLiteral("2 selected"));
    EXPECT_TRUE(controller.offersSelectAll());
    controller.selectAll();
    std::vector<QString> selected = controller.selectedIds();
    EXPECT_EQ(selected, controller.selectableIds());
    // The order of selectableIds is not fixed by this test, so a sorted copy is compared with the
    // expected ids.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<QString>{"a", "b", "c"}));
    EXPECT_FALSE(controller.offersSelectAll());
    controller.toggle(QStringLiteral("b"));
    EXPECT_EQ(controller.selectedIds().size(), 2u);
    EXPECT_FALSE(controller.isSelected(QStringLiteral("b")));

    controller.clearSelection();
    EXPECT_TRUE(controller.selectedIds().empty());
    EXPECT_TRUE(controller.selectionMode());
    // Something is selected again first, so that the empty selection after leaving the mode is the
    // work of exitSelectionMode.
    controller.toggle(QStringLiteral("a"));
    controller.exitSelectionMode();
    EXPECT_FALSE(controller.selectionMode());
    EXPECT_TRUE(controller.selectedIds().empty());
}

TEST_F(HomeSelectionTest, TheBarFollowsTheControllerAndHidesWhileLocked)
{
    HomeSelectionBar bar(controller, &window);
    // A child widget reports itself visible only when its window is shown, so without this the
    // checks for a visible bar could not pass.
    window.show();
    EXPECT_FALSE(bar.isVisible());
    controller.enterSelectionMode();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.findChild<QToolButton *>(QStringLiteral("deleteBtn"))->isEnabled());
    EXPECT_FALSE(bar.findChild<QPushButton *>(QStringLiteral("clearSelection"))->isVisible());
    // Only built-in patients: nobody to send to.
    EXPECT_FALSE(bar.findChild<QPushButton *>(QStringLiteral("send"))->isVisible());
    bar.findChild<QPushButton *>(QStringLiteral("selectAll"))->click();
    EXPECT_EQ(bar.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("3 selected"));
    EXPECT_TRUE(bar.findChild<QToolButton *>(QStringLiteral("deleteBtn"))->isEnabled());
    // Selection mode is not left first: the lock alone has to hide the bar.
    container.read(homeLockProvider.notifier())->setState(true);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(HomeSelectionTest, DeletingThreeAsksWithTheCountDeletesReportsAndLeavesSelectionMode)
{
    window.show();
    // One of the boards to be deleted, so the setting must be empty at the end.
    setOpeningBoard(QStringLiteral("b"));
    controller.enterSelectionMode();
    controller.selectAll();
    const std::vector<QString> order = controller.selectedIds();
    ASSERT_EQ(order.size(), 3u);
    // Cancelling comes first, so the confirmed round also proves that the selection survived a
    // cancelled question.
    for (const bool confirm : {false, true}) {
        controller.deleteSelected();
        // Checked without waiting: the question has to be open when deleteSelected returns.
        ASSERT_TRUE(openDialog());
        EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("text"))->text(),
                  QStringLiteral("Delete 3 boards?"));
        dialogButton(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel"))->click();
        // A confirmed run ends with its message; a cancelled one with the question gone.
        ASSERT_TRUE(
            waitUntil([&] { return confirm ? SnackBar::current(&window) != nullptr : openDialog() == nullptr; }));
        if (!confirm) {
            // Gives a deletion started by mistake the chance to run before the boards are checked.
            test::processPendingEvents();
            EXPECT_EQ(controller.selectedIds().size(), 3u);
            EXPECT_TRUE(stored(QStringLiteral("a")));
        }
    }
    for (const char *id : {"a", "b", "c"})
        EXPECT_FALSE(stored(QString::fromLatin1(id)));
    // Deleted and pushed one after the other, in the order of the selection.
    EXPECT_EQ(sync->pushed, order);
    EXPECT_FALSE(controller.selectionMode());
    EXPECT_TRUE(controller.selectedIds().empty());
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("3 boards deleted"));
    // Waits because the setting may be cleared only after the message has appeared.
    ASSERT_TRUE(waitUntil([&] { return container.read(defaultBoardIdProvider) == std::nullopt; }));
}

TEST_F(HomeSelectionTest, SendingLeavesSelectionModeOnlyWhenTheBoardsWent)
{
    // The built-in patient alone would not make sending available; "p1" does.
    patients = {Patient{.recipientId = QStringLiteral("bi"), .isBuiltin = true},
                Patient{.recipientId = QStringLiteral("p1")}};
    // The provider reads the patients member when it is built, so it has to be built again to see
    // the new list.
    container.invalidate(patientsProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.offersSend(); }));
    controller.enterSelectionMode();
    EXPECT_FALSE(controller.sendEnabled());
    // Selected against the alphabet, so that the ids sent show the order of selection.
    controller.toggle(QStringLiteral("c"));
    controller.toggle(QStringLiteral("a"));
    EXPECT_TRUE(controller.sendEnabled());

    // A dismissed chooser sends nothing.
    controller.sendSelected();
    test::processPendingEvents();
    EXPECT_TRUE(sent.empty());
    chosen = {patients.back()};
    propagationCarriedOut = false;
    controller.sendSelected();
    ASSERT_TRUE(waitUntil([&] { return sent.size() == 1; }));
    // The ids are recorded before the hook's answer gets back to the controller; the pending
    // events let it act on the refusal before the mode is checked.
    test::processPendingEvents();
    EXPECT_TRUE(controller.selectionMode());
    propagationCarriedOut = true;
    controller.sendSelected();
    ASSERT_TRUE(waitUntil([&] { return !controller.selectionMode(); }));
    // Two equal entries: the refused send and the one carried out. The dismissed chooser added
    // none, and the refusal left the selection as it was.
    EXPECT_EQ(sent, (std::vector<std::vector<QString>>(2, {"c", "a"})));
    EXPECT_FALSE(controller.selectionMode());
}

} // namespace
} // namespace kivoru
