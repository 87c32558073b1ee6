/*
 * Checks the menu of a board's card: which entries a board offers, in which order, and what
 * choosing one does. The first two suites compare plain values, from a board to its kind and from
 * kind and facts to the entries. The others run BoardCardActions on the fixture's container, with
 * menus that are built or really opened, and read the effects from the stored boards, the pushed
 * ids, the snack bar and the captured events. Actions are coroutines: runTask() carries one
 * through to its end, but a test that must answer a dialog starts the coroutine itself and waits
 * for a flag.
 */
#include "presentation/home/board_card_menus.h"

#include "home_tools_fixture.h"
#include "presentation/home/collection_board_actions.h"
#include "presentation/widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace kivoru {
namespace {

using E = BoardMenuEntry;
using test::HomeToolsFixture;
using test::runTask;
using test::waitUntil;

// One row of the table. Facts that a row does not name keep their defaults, and the expected
// entries are compared in order.
struct EntriesCase {
    // Becomes part of the test's name, where GoogleTest takes letters, digits and underscores, and
    // it must differ from row to row.
    const char *name;
    BoardMenuKind kind;
    BoardMenuFacts facts;
    std::vector<BoardMenuEntry> expected;
};

class BoardMenuEntriesTest : public testing::TestWithParam<EntriesCase> {};

TEST_P(BoardMenuEntriesTest, OffersTheEntriesOfItsKindInOrder)
{
    EXPECT_EQ(boardMenuEntries(GetParam().kind, GetParam().facts), GetParam().expected);
}

// A plain own board has five entries. With all four facts set, setOpeningBoard turns into
// removeOpeningBoard and three entries join, collectionEntries, sendToPatients and exportJson,
// which makes eight. The pack, special and received rows set facts too, but those add nothing to
// their menus.
INSTANTIATE_TEST_SUITE_P(
    ByKind, BoardMenuEntriesTest,
    testing::Values(
        EntriesCase{"ownPlain",
                    BoardMenuKind::own,
                    {},
                    {E::openBoard, E::rename, E::setOpeningBoard, E::duplicate, E::deleteBoard}},
        EntriesCase{
            "ownWithEverything",
            BoardMenuKind::own,
            {.isOpeningBoard = true, .canSendToPatients = true, .hasCollectionActions = true, .developerMode = true},
            {E::openBoard, E::rename, E::removeOpeningBoard, E::collectionEntries, E::duplicate, E::sendToPatients,
             E::exportJson, E::deleteBoard}},
        // A template offers neither a copy nor sending, whatever else holds.
        EntriesCase{"template",
                    BoardMenuKind::own,
                    {.isTemplate = true, .canSendToPatients = true, .developerMode = true},
                    {E::openBoard, E::rename, E::setOpeningBoard, E::exportJson, E::deleteBoard}},
        EntriesCase{"pack",
                    BoardMenuKind::pack,
                    {.canSendToPatients = true, .developerMode = true},
                    {E::openBoard, E::duplicateToMyBoards, E::boardSettings}},
        EntriesCase{"special", BoardMenuKind::special, {.developerMode = true}, {E::openBoard, E::boardSettings}},
        EntriesCase{"received",
                    BoardMenuKind::received,
                    {.canSendToPatients = true},
                    {E::openBoard, E::duplicateToMyBoards, E::boardSettings}}),
    [](const testing::TestParamInfo<EntriesCase> &info) { return std::string(info.param.name); });

// A board can fit several kinds at once, so the order of the checks decides which menu it gets.
TEST(BoardMenuKindTest, TheLockComesFirstThenThePack)
{
    const BoardEntity plain{.id = QStringLiteral("b"), .name = QStringLiteral("Food")};
    EXPECT_EQ(boardMenuKindOf(plain), BoardMenuKind::own);
    // The flag alone is enough: the board itself carries no mark of a pack.
    EXPECT_EQ(boardMenuKindOf(plain, true), BoardMenuKind::pack);
    EXPECT_EQ(boardMenuKindOf(plain.copyWith({.description = QStringLiteral("kivoru_pack")})), BoardMenuKind::pack);
    EXPECT_EQ(boardMenuKindOf(plain.copyWith({.remoteRole = QStringLiteral("builtin")})), BoardMenuKind::pack);
    // Locked and marked as a pack at the same time; the lock wins, so the board is special.
    EXPECT_EQ(boardMenuKindOf(plain.copyWith({.description = QStringLiteral("kivoru_pack"), .isLocked = true})),
              BoardMenuKind::special);
    EXPECT_EQ(boardMenuKindOf(plain.copyWith({.remoteRole = QStringLiteral("received")})), BoardMenuKind::received);
}

class BoardCardActionsTest : public HomeToolsFixture {
protected:
    // Builds the menu without opening it and returns the texts in order, leaving out the dividers.
    std::vector<QString> menuTexts(const BoardEntityPtr &card, bool packSection = false)
    {
        // The menu is made with the window as its parent. Deleting it here also takes it off the
        // window, so menus do not pile up from call to call.
        std::unique_ptr<BoardMenuSheet> menu(actions.buildMenu(&window, card, packSection));
        std::vector<QString> texts;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts.push_back(action->text());
        }
        return texts;
    }

    // Sets both hooks, so that these actions count as wired for sending. The answers are neutral:
    // no patient chosen, and a sending that succeeds.
    HomeBoardHooks hooks()
    {
        HomeBoardHooks result;
        result.choosePatients = [](QWidget *) -> QCoro::Task<std::vector<Patient>> {
            co_return std::vector<Patient>{};
        };
        result.propagate = [](QWidget *, std::vector<QString>, std::vector<Patient>) -> QCoro::Task<bool> {
            co_return true;
        };
        return result;
    }

    // Calling hooks() from this initialiser is fine because it reads no member, and the container
    // it goes with belongs to the base class, which is built first.
    BoardCardActions actions{container, hooks()};
};

// The collection's entries stand, after a divider, in their place of an own board's menu, and
// only there; "Remove from folder" only for a board that can leave a folder.
TEST_F(BoardCardActionsTest, CollectionEntriesStandInTheirPlaceOfAnOwnBoardsMenu)
{
    const BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    const BoardEntityPtr pack = add(
        test::namedBoard(QStringLiteral("pk"), QStringLiteral("Pack"), {.description = QStringLiteral("kivoru_pack")}));
    // An action that is left unset is not offered: `loose` has no removeFromFolder, so its menu
    // lacks "Remove from folder".
    const CollectionBoardActions loose{.moveToFolder = [] {}, .editBorder = [] {}};
    const CollectionBoardActions inFolder{.moveToFolder = [] {}, .editBorder = [] {}, .removeFromFolder = [] {}};
    struct Case {
        const char *name;
        BoardEntityPtr card;
        const CollectionBoardActions *collection;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"own board in a folder",
         food,
         &inFolder,
         {"Open board", "Rename", "Set as opening board", "", "Remove from folder", "Move to folder", "Board border",
          "Duplicate", "Delete"}},
        {"own board outside folders",
         food,
         &loose,
         {"Open board", "Rename", "Set as opening board", "", "Move to folder", "Board border", "Duplicate", "Delete"}},
        {"own board without a collection",
         food,
         nullptr,
         {"Open board", "Rename", "Set as opening board", "Duplicate", "Delete"}},
        {"pack board in a folder", pack, &inFolder, {"Open board", "Duplicate to my boards", "Board settings"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument carries the collection's actions. Null leaves out their entries and
        // the divider, and a pack board ignores them even when they are given.
        std::unique_ptr<BoardMenuSheet> menu(actions.buildMenu(&window, c.card, false, c.collection));
        std::vector<QString> texts;
        // Keeps each divider as an empty text, which menuTexts() would drop, so that the expected
        // lists also fix where the divider stands.
        for (QAction *action : menu->actions())
            texts.push_back(action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(texts, c.texts);
    }
}

// Choosing a collection entry on the open sheet closes the sheet, then runs that entry's action
// and no other.
TEST_F(BoardCardActionsTest, ACollectionEntryRunsItsActionAfterTheSheetClosed)
{
    window.show();
    const BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    // What one run of an action saw: which action it was, and whether the sheet had closed by
    // then.
    struct Ran {
        QString action;
        bool sheetClosed = false;
    };
    std::vector<Ran> ran;
    // Turns null by itself when the sheet is deleted, so it can still be tested after the sheet
    // has gone.
    QPointer<DialogBarrier> sheet;
    // The returned action reads `sheet` when it runs, not when it is made, as no sheet is open yet
    // at that point. A finished sheet and a deleted one both count as closed.
    const auto record = [&](const char *action) {
        return [&ran, &sheet, action] { ran.push_back({action, !sheet || sheet->isFinished()}); };
    };
    const CollectionBoardActions collection{
        .moveToFolder = record("move"), .editBorder = record("border"), .removeFromFolder = record("remove")};
    for (const auto &[entry, expected] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("Move to folder"), QStringLiteral("move")},
                                                  {QStringLiteral("Board border"), QStringLiteral("border")},
                                                  {QStringLiteral("Remove from folder"), QStringLiteral("remove")}}) {
        SCOPED_TRACE(entry.toStdString());
        // Starts each round empty, so that a single record proves that no other action ran.
        ran.clear();
        actions.showMenu(&window, food, {}, false, &collection);
        sheet = actions.openSheet();
        ASSERT_TRUE(sheet);
        auto *menu = qobject_cast<BoardMenuSheet *>(sheet->content());
        ASSERT_TRUE(menu);
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry)
                chosen = action;
        }
        ASSERT_TRUE(chosen && menu->rowOf(chosen));
        // Clicks the row in the sheet instead of triggering the action directly, because the
        // closing of the sheet is part of what is tested.
        menu->rowOf(chosen)->click();
        // Checked without a wait, so the sheet must close and the action must run within the click
        // itself.
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran.front().action, expected);
        EXPECT_TRUE(ran.front().sheetClosed);
        // Waits until the old sheet is deleted before the next round opens another.
        EXPECT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
    }
}

TEST_F(BoardCardActionsTest, TheMenuReadsDeveloperModePatientsAndTheOpeningBoardWhenItOpens)
{
    const BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    // Before the patient list has loaded, and with built-in patients only, nobody can be sent to.
    EXPECT_EQ(menuTexts(food),
              (std::vector<QString>{"Open board", "Rename", "Set as opening board", "Duplicate", "Delete"}));
    patients = {Patient{.recipientId = QStringLiteral("bi"), .isBuiltin = true}};
    // The provider keeps the list it has loaded; the fixture's changed list is read after this.
    container.invalidate(patientsProvider);
    ASSERT_TRUE(waitUntil([&] { return container.read(patientsProvider).hasValue(); }));
    // The one known patient is built in, and such a patient cannot be sent to.
    EXPECT_FALSE(actions.factsFor(*food).canSendToPatients);

    patients.push_back(Patient{.recipientId = QStringLiteral("p1"), .recipientEmail = QStringLiteral("p@x")});
    container.invalidate(patientsProvider);
    // Waits for the size of 2, since a value could also be the earlier list with its single
    // patient.
    ASSERT_TRUE(waitUntil([&] { return container.read(patientsProvider).valueOr({}).size() == 2; }));
    container.read(devModeProvider.notifier())->setState(true);
    setOpeningBoard(QStringLiteral("food"));
    // The same card and the same actions as at the start, now with seven entries in place of five:
    // the facts are gathered when the menu is built, not when the actions are made.
    EXPECT_EQ(menuTexts(food), (std::vector<QString>{"Open board", "Rename", "Remove opening board", "Duplicate",
                                                     "Send to patients", "Export JSON", "Delete"}));
    // Without the sending wired in, a known patient does not make the entry appear.
    BoardCardActions unwired(container);
    EXPECT_FALSE(unwired.factsFor(*food).canSendToPatients);

    language = AppLanguage::he;
    container.invalidate(appLanguageProvider);
    const BoardEntityPtr keyboard =
        add(test::namedBoard(QStringLiteral("kb"), QStringLiteral("מקלדת"), {.isLocked = true}));
    // Developer mode and the patient from above still hold, yet the locked board offers just its
    // two entries, now in Hebrew.
    EXPECT_EQ(menuTexts(keyboard), (std::vector<QString>{"כניסה ללוח", "הגדרות לוח"}));
}

TEST_F(BoardCardActionsTest, ACopyIsNamedInTheInterfaceLanguageAndPushed)
{
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("אוכל")));
    // The board's name is Hebrew in both rounds, so the ending can follow nothing but the
    // interface language.
    for (const auto &[interface, expected] : std::vector<std::pair<AppLanguage, QString>>{
             {AppLanguage::en, QStringLiteral("אוכל (copy)")}, {AppLanguage::he, QStringLiteral("אוכל (עותק)")}}) {
        language = interface;
        container.invalidate(appLanguageProvider);
        std::optional<QString> copyId;
        // The task itself returns nothing, so the copy's id comes out through a reference
        // parameter.
        runTask([](BoardCardActions &a, QWidget *w, std::optional<QString> &out) -> QCoro::Task<> {
            out = co_await a.duplicate(w, QStringLiteral("food"), false);
        }(actions, &window, copyId));
        ASSERT_TRUE(copyId);
        const BoardEntityPtr copy = stored(*copyId);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->name, expected);
        // The pushed ids add up over the rounds, so the latest one is compared.
        EXPECT_EQ(sync->pushed.back(), *copyId);
    }
    // The events can arrive after the task has ended, so they are waited for: two, one for each
    // copy.
    EXPECT_TRUE(waitUntil([&] { return captured(QStringLiteral("board_duplicated")) == 2; }));
}

TEST_F(BoardCardActionsTest, DuplicatingABoardThatHasGoneSaysSoAndPushesNothing)
{
    add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    runTask(boards()->deleteBoard(QStringLiteral("food")));
    // Counted after the deletion, so that one more board could come from nothing but a copy.
    const std::size_t before = allBoards().size();
    // Starts with a value, so that the empty answer below must have come from duplicate().
    std::optional<QString> copyId = QStringLiteral("unset");
    runTask([](BoardCardActions &a, QWidget *w, std::optional<QString> &out) -> QCoro::Task<> {
        out = co_await a.duplicate(w, QStringLiteral("food"), true);
    }(actions, &window, copyId));
    EXPECT_EQ(copyId, std::nullopt);
    EXPECT_TRUE(sync->pushed.empty());
    EXPECT_EQ(allBoards().size(), before);
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("This board no longer exists."));
}

TEST_F(BoardCardActionsTest, AReceivedBoardsCopyIsConfirmed)
{
    add(test::namedBoard(QStringLiteral("got"), QStringLiteral("Sent to me"),
                         {.remoteRole = QStringLiteral("received")}));
    runTask(actions.run(BoardMenuEntry::duplicateToMyBoards, &window, stored(QStringLiteral("got"))));
    ASSERT_EQ(sync->pushed.size(), 1u);
    // A copy that kept the role would be classed as received again by boardMenuKindOf() and not as
    // the user's own.
    EXPECT_FALSE(stored(sync->pushed.front())->remoteRole);
    ASSERT_TRUE(SnackBar::current(&window));
    EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("The board was duplicated to your boards"));
}

TEST_F(BoardCardActionsTest, RenameStoresTheTrimmedNameAndIgnoresBlankOrUnchangedNames)
{
    BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    // Returns what saveName() answers: true when a new name was stored, false when there was
    // nothing to save.
    const auto save = [&](const QString &typed) {
        // Hides the fixture's stored() within this lambda; the checks outside it still call the
        // fixture's.
        bool stored = false;
        runTask([](BoardCardActions &a, BoardEntityPtr b, QString t, bool &out) -> QCoro::Task<> {
            out = co_await a.saveName(b, t);
        }(actions, food, typed, stored));
        return stored;
    };
    EXPECT_FALSE(save(QStringLiteral("   ")));
    // Trimmed, this is the name the board already has, so it counts as unchanged.
    EXPECT_FALSE(save(QStringLiteral(" Food ")));
    // Gives an event sent by mistake the time to arrive before the count is expected to be zero.
    test::processPendingEvents();
    EXPECT_EQ(captured(QStringLiteral("board_settings_changed")), 0u);
    EXPECT_TRUE(save(QStringLiteral("  Snacks ")));
    EXPECT_EQ(stored(QStringLiteral("food"))->name, QStringLiteral("Snacks"));
    EXPECT_TRUE(waitUntil([&] { return captured(QStringLiteral("board_settings_changed")) == 1; }));
}

TEST_F(BoardCardActionsTest, TheRenameDialogSavesWhatWasTyped)
{
    window.show();
    BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    bool done = false;
    // Started without runTask(), because the dialog has to be answered while the coroutine waits.
    // The lambda has parameters and no captures: it is a temporary that is gone after this
    // statement, and captures would go with it while the coroutine goes on.
    auto renaming = [](BoardCardActions &a, QWidget *w, BoardEntityPtr b, bool &finished) -> QCoro::Task<> {
        co_await a.rename(w, b);
        finished = true;
    }(actions, &window, food, done);
    // No wait is needed, since a QCoro task starts running when it is called and here gets as far
    // as opening the dialog.
    ASSERT_TRUE(openDialog());
    auto *field = openDialog()->findChild<QLineEdit *>(QStringLiteral("name"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Food"));
    field->setText(QStringLiteral("Drinks"));
    dialogButton(QStringLiteral("save"))->click();
    // The board is read after the coroutine has ended, because the click alone does not mean that
    // the name is stored.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(stored(QStringLiteral("food"))->name, QStringLiteral("Drinks"));
}

TEST_F(BoardCardActionsTest, DeleteAsksThenDeletesPushesAndClearsTheOpeningBoard)
{
    window.show();
    BoardEntityPtr food = add(test::namedBoard(QStringLiteral("food"), QStringLiteral("Food")));
    setOpeningBoard(QStringLiteral("food"));
    // The first round cancels and the second confirms, both on the same board, so the cancelled
    // round must leave it in place.
    for (const bool confirm : {false, true}) {
        bool done = false;
        // Takes parameters instead of captures, as in the rename test, because it outlives this
        // statement.
        auto deleting = [](BoardCardActions &a, QWidget *w, BoardEntityPtr b, bool &finished) -> QCoro::Task<> {
            co_await a.confirmDelete(w, b);
            finished = true;
        }(actions, &window, food, done);
        ASSERT_TRUE(openDialog());
        EXPECT_EQ(openDialog()->findChild<QLabel *>(QStringLiteral("text"))->text(),
                  QStringLiteral("Delete \"Food\"?"));
        dialogButton(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // True both ways: the board is gone exactly when the deletion was confirmed.
        EXPECT_EQ(stored(QStringLiteral("food")) == nullptr, confirm);
    }
    // One id in all, so the cancelled round pushed nothing and the deletion was pushed once.
    EXPECT_EQ(sync->pushed, std::vector<QString>{QStringLiteral("food")});
    // A deleted board must not stay the opening board; the setting is cleared a little later,
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return container.read(defaultBoardIdProvider) == std::nullopt; }));
}

TEST_F(BoardCardActionsTest, BoardSettingsRecordsTheBoardForThePanel)
{
    const BoardEntityPtr keyboard =
        add(test::namedBoard(QStringLiteral("kb"), QStringLiteral("Keys"), {.isLocked = true}));
    // Through the built menu, as the card's tap does.
    std::unique_ptr<BoardMenuSheet> menu(actions.buildMenu(&window, keyboard));
    QAction *settingsEntry = nullptr;
    for (QAction *action : menu->actions()) {
        // Found by the entry stored in the action and not by its text, so the search does not
        // depend on the interface language.
        if (action->data().toInt() == static_cast<int>(BoardMenuEntry::boardSettings))
            settingsEntry = action;
    }
    ASSERT_TRUE(settingsEntry);
    settingsEntry->trigger();
    // Choosing the entry records the board's id in this provider; no panel has to be open for
    // that.
    EXPECT_TRUE(waitUntil([&] { return container.read(homeBoardSettingsProvider) == QStringLiteral("kb"); }));
}

TEST_F(BoardCardActionsTest, SendingAskedOnlyForChosenPatients)
{
    std::vector<std::vector<QString>> sent;
    // The hook reads this when it runs, so filling it between the two sends changes the answer
    // from nobody to one patient.
    std::vector<Patient> chosen;
    HomeBoardHooks wired;
    wired.choosePatients = [&chosen](QWidget *) -> QCoro::Task<std::vector<Patient>> {
        std::vector<Patient> answer = chosen;
        co_return answer;
    };
    wired.propagate = [&sent](QWidget *, std::vector<QString> ids, std::vector<Patient>) -> QCoro::Task<bool> {
        sent.push_back(ids);
        co_return true;
    };
    // Separate from the fixture's actions, whose hook always answers with an empty choice and so
    // could not reach the sending.
    BoardCardActions sending(container, wired);
    runTask(sending.sendToPatients(&window, QStringLiteral("food")));
    // With nobody chosen, the sending stops before propagate is called.
    EXPECT_TRUE(sent.empty());
    chosen = {Patient{.recipientId = QStringLiteral("p1")}};
    runTask(sending.sendToPatients(&window, QStringLiteral("food")));
    // Exactly one call, with the one board, so the first attempt left nothing behind.
    EXPECT_EQ(sent, (std::vector<std::vector<QString>>{{QStringLiteral("food")}}));
}

} // namespace
} // namespace kivoru
