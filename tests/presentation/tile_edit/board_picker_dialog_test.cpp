// The target board picker: which boards its sections and a patient's workspace list, the
// controllers' order and titles, the records it reports, and the new board it makes (copied
// settings, a blank name, a failing store, a patient's workspace).

#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"
#include "data/repositories/board_repository_impl.h"
#include "presentation/home/home_providers.h"
#include "presentation/home/remote_controller_label_notifier.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/board_picker_dialog.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/toggle_switch.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::sharedBoard;
using test::waitUntil;

// Keeps the order of the boards, so a comparison with its result checks the order as well as the
// selection.
QStringList namesOf(const PickerBoards &boards)
{
    QStringList names;
    for (const BoardEntityPtr &board : boards)
        names.append(board->name);
    return names;
}

// Takes the changes by value so that it can write the name into them; a name already set in
// `changes` is replaced by `name`.
BoardEntityPtr named(const QString &id, const QString &name, BoardEntityChanges changes = {})
{
    changes.name = name;
    return sharedBoard(id, changes);
}

// The folder flag is set on a plain value first, because the shared pointer handed out points to a
// const board and can't be altered afterwards.
BoardEntityPtr folder(const QString &id, const QString &name)
{
    BoardEntity value = test::boardValue(id, {.name = name});
    value.isFolder = true;
    return std::make_shared<const BoardEntity>(value);
}

// Titles and names of the sections, "title: a, b".
QStringList shown(const std::vector<BoardPickerSection> &sections)
{
    // A section without boards would still give a line with its title and colon. An expected empty
    // list therefore means that the section itself was left out, not just its boards.
    QStringList lines;
    for (const BoardPickerSection &section : sections)
        lines.append(section.title + QStringLiteral(": ") + namesOf(section.boards).join(QStringLiteral(", ")));
    return lines;
}

TEST(BoardPickerListTest, SectionsListTheBoardsThatCanBeATarget)
{
    // The edited board and the folder both sit among the user's boards, and the folder's name
    // contains "Zoo", so a filter that looked at names alone would let it through.
    BoardPickerLists lists;
    lists.userBoards = {named("edited", "Edited"), named("b1", "Zoo"), folder("f1", "Zoo folder"), named("b2", "Food")};
    lists.packBoards = {named("p1", "Animals")};
    lists.specialBoards = {named("k1", "Keyboard")};
    lists.templateBoards = {named("t1", "Zoo template")};
    struct Case {
        const char *name;
        QString search;
        // What the board search found by the boards' tile words.
        QSet<QString> matches;
        QStringList sections;
    };
    // The search text is trimmed before its length counts: " z " is one character, so everything
    // is listed and the match on b2 has no effect. "ZO" is long enough: Zoo and Zoo template match
    // by name, Food comes in because b2 is in `matches`, and the sections for Animals and Keyboard
    // disappear. The last two cases put the excluded id into `matches` itself, so a tile match
    // must not bring back a folder or the edited board.
    const Case cases[] = {
        {"no search: every section, never the edited board or a folder",
         QString(),
         {},
         {"My boards: Zoo, Food", "Kivoru boards: Animals", "Special boards: Keyboard",
          "Template boards: Zoo template"}},
        {"one character shows everything",
         QStringLiteral(" z "),
         {QStringLiteral("b2")},
         {"My boards: Zoo, Food", "Kivoru boards: Animals", "Special boards: Keyboard",
          "Template boards: Zoo template"}},
        {"by name in any case, and a tile word's match",
         QStringLiteral("ZO"),
         {QStringLiteral("b2")},
         {"My boards: Zoo, Food", "Template boards: Zoo template"}},
        {"a folder never, even found by its tiles", QStringLiteral("folder"), {QStringLiteral("f1")}, {}},
        {"the edited board never", QStringLiteral("edited"), {QStringLiteral("edited")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the matches change from case to case; the boards stay the same, so each difference
        // in the result comes from the search.
        lists.searchMatches = c.matches;
        EXPECT_EQ(shown(_buildSectionedList(l10nFor(AppLanguage::en), lists, QStringLiteral("edited"), c.search)),
                  c.sections);
    }
}

TEST(BoardPickerListTest, ControllersAreOrderedByEmailAndTitledByLabelOrSender)
{
    BoardPickerLists lists;
    // The controllers are given out of order, one has no known email and one has sent no boards.
    // The last must produce no section at all.
    lists.received = {{QStringLiteral("c-zed"), {named("r1", "From Zed")}},
                      {QStringLiteral("c-bob"), {named("r2", "From Bob")}},
                      {QStringLiteral("c-amy"), {named("r3", "From Amy")}},
                      {QStringLiteral("b-unknown"), {named("r4", "Shared")}},
                      {QStringLiteral("c-empty"), {}}};
    lists.controllerEmails = {{QStringLiteral("c-zed"), QStringLiteral("Zed@x.org")},
                              {QStringLiteral("c-bob"), QStringLiteral("bob@y.org")},
                              {QStringLiteral("c-amy"), QStringLiteral("AMY@z.org")}};
    // A label becomes the whole title, without the "Boards from" wording, and is the same in both
    // languages below.
    lists.controllerLabels = {{QStringLiteral("c-bob"), QStringLiteral("Grandma")}};
    struct Case {
        AppLanguage language;
        QStringList sections;
    };
    // b-unknown has no email, so it gets the general title and lands between AMY and bob, which is
    // where its own id sorts. The order is the same in both languages; only the titles change.
    const Case cases[] = {
        {AppLanguage::en,
         {"Boards from AMY: From Amy", "Received boards: Shared", "Grandma: From Bob", "Boards from Zed: From Zed"}},
        {AppLanguage::he,
         {QString::fromUtf8("לוחות מ-AMY: From Amy"), QString::fromUtf8("לוחות שהתקבלו: Shared"),
          QStringLiteral("Grandma: From Bob"), QString::fromUtf8("לוחות מ-Zed: From Zed")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(_buildSectionedList(l10nFor(c.language), lists, QStringLiteral("edited"), QString())),
                  c.sections);
    // The built-in boards keep their own name in Hebrew and Arabic.
    lists.packBoards = {named("p1", "Animals")};
    // Index 4 is the first place after the four received sections at 0 to 3. This also fixes that
    // received boards come before the built-in ones and that the controller without boards takes
    // up no place.
    EXPECT_EQ(_buildSectionedList(l10nFor(AppLanguage::ar), lists, QString(), QString()).at(4).title,
              QString::fromUtf8("לוחות קיבו-רו"));
}

TEST(BoardPickerListTest, AWorkspaceListsThePatientsBoardsByName)
{
    // The template stands first here on purpose: it tells the rearranged list apart from the order
    // in which the boards were supplied.
    const PickerBoards boards{named("t1", "Zoo template", {.isTemplate = true}),
                              named("edited", "Edited"),
                              named("b1", "Zoo"),
                              folder("f1", "Folder"),
                              named("b2", "Food"),
                              named("b3", "Fruit")};
    struct Case {
        const char *name;
        QString search;
        std::optional<QString> selected;
        QStringList listed;
    };
    // Without a search the selected board moves to the front and templates go to the end. A search
    // of two or more characters, blanks included, turns that off: with "  " and b3 selected, Fruit
    // stays last and Zoo template first. Length is counted before trimming here, unlike in the
    // sections, where " z " counts as one character. The edited board and the folder are missing
    // in every case, even when two blanks match all names.
    const Case cases[] = {
        {"boards before templates", QString(), std::nullopt, {"Zoo", "Food", "Fruit", "Zoo template"}},
        {"the selected board first", QString(), QStringLiteral("b3"), {"Fruit", "Zoo", "Food", "Zoo template"}},
        {"one character is no search", QStringLiteral("q"), std::nullopt, {"Zoo", "Food", "Fruit", "Zoo template"}},
        {"two blanks match all, in the provider's order",
         QStringLiteral("  "),
         QStringLiteral("b3"),
         {"Zoo template", "Zoo", "Food", "Fruit"}},
        {"names only", QStringLiteral("ZO"), std::nullopt, {"Zoo template", "Zoo"}},
        {"nothing found", QStringLiteral("xyz"), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(workspaceBoardList(boards, QStringLiteral("edited"), c.search, c.selected)), c.listed);
    }
}

TEST(BoardPickerListTest, ANewBoardCopiesTheEditedBoardsSettings)
{
    const DateTime now = DateTime::fromSecondsSinceEpoch(500);
    // The values differ from those expected of a board made without a model further down, such as
    // 6 by 5 instead of 5 by 4, so a copied setting can't be mistaken for a default.
    BoardEntity value = test::boardValue(QStringLiteral("edited"), {.gridColumns = 6,
                                                                    .gridRows = 5,
                                                                    .backgroundColor = QStringLiteral("#112233"),
                                                                    .keepBackgroundOnNavigation = true,
                                                                    .showReadingLine = false,
                                                                    .readingLinePosition = ReadingLinePosition::bottom,
                                                                    .defaultTileShape = TileShape::circle,
                                                                    .defaultTextScale = 1.5,
                                                                    .dynamicRowEnabled = true,
                                                                    .isTemplate = true});
    // Set before the value is wrapped, since `edited` points to a const board.
    value.corePackColumns = 3;
    const BoardEntityPtr edited = std::make_shared<const BoardEntity>(value);
    const BoardEntity copied = newTargetBoard(edited, QStringLiteral("Zoo"), QStringLiteral("new"), now);
    EXPECT_EQ(copied.name, QStringLiteral("Zoo"));
    EXPECT_EQ(copied.gridColumns, 6);
    EXPECT_EQ(copied.gridRows, 5);
    EXPECT_EQ(copied.backgroundColor, QStringLiteral("#112233"));
    // Not every setting is carried over. This flag is true on the edited board and must be false
    // on the new one.
    EXPECT_FALSE(copied.keepBackgroundOnNavigation);
    EXPECT_FALSE(copied.showReadingLine);
    EXPECT_EQ(copied.readingLinePosition, ReadingLinePosition::bottom);
    EXPECT_EQ(copied.defaultTileShape, TileShape::circle);
    // The text scale also starts over: 1.5 on the edited board becomes 1.0.
    EXPECT_EQ(copied.defaultTextScale, 1.0);
    EXPECT_EQ(copied.corePackColumns, 3);
    // A board made from a template with a dynamic row is neither a template nor has that row, so
    // it is listed among the ordinary boards.
    EXPECT_FALSE(copied.dynamicRowEnabled);
    EXPECT_FALSE(copied.isTemplate);
    EXPECT_EQ(copied.creationMethod, QStringLiteral("scratch"));
    EXPECT_EQ(copied.createdAt, now);

    // Without an edited board there is nothing to copy, and the new board gets 5 columns, 4 rows,
    // a reading line at the top and one core pack column.
    const BoardEntity plain = newTargetBoard(nullptr, QStringLiteral("Zoo"), QStringLiteral("new"), now);
    EXPECT_EQ(plain.gridColumns, 5);
    EXPECT_EQ(plain.gridRows, 4);
    EXPECT_EQ(plain.backgroundColor, QString());
    EXPECT_TRUE(plain.showReadingLine);
    EXPECT_EQ(plain.readingLinePosition, ReadingLinePosition::top);
    EXPECT_EQ(plain.corePackColumns, 1);
}

// Stores nothing: every new board fails.
class FailingCreateRepository : public BoardRepositoryImpl {
public:
    using BoardRepositoryImpl::BoardRepositoryImpl;
    QCoro::Task<> createBoard(BoardEntity) override
    {
        throw std::runtime_error("disk full");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // task and rises where the task is awaited, as with a real storage error, instead of being
        // thrown straight at the caller.
        co_return;
    }
};

// Runs the dialog in a shown window with fixed lists from the providers, while boards are created
// and read through the real repository. A test calls `open`, acts through `tapBoard` or
// `createBoardNamed`, and then looks at `reports`, `finished` and the store.
class BoardPickerDialogTest : public testing::Test {
protected:
    BoardPickerDialogTest()
    {
        // The tests compare English texts such as "No boards found", so the language must not
        // depend on the machine.
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        window.resize(900, 800);
        window.show();
        // Stores the board that `open` names as the edited one. Its 6 columns, 5 rows and bottom
        // reading line are what a newly created board is expected to copy.
        runTask(repository()->createBoard(
            test::boardValue(QStringLiteral("edited"),
                             {.gridColumns = 6, .gridRows = 5, .readingLinePosition = ReadingLinePosition::bottom})));
    }
    ~BoardPickerDialogTest() override
    {
        // The dialog was built on the container, so it has to go before the members are destroyed.
        // If it is already gone, the pointer is null and the delete does nothing.
        delete dialog;
        processPendingEvents();
    }

    std::vector<Override> overrides()
    {
        using Boards = AsyncValue<BoardList>;
        // These lists are fixed values, so a board created during a test appears in the store and
        // in the reports, not among the picker's rows. The edited board is only in the store.
        std::vector<Override> made{
            userBoardsProvider.overrideWithValue(Boards::data({named("b1", "Zoo"), named("b2", "Fruit")})),
            kivoruPackBoardsProvider.overrideWithValue(Boards::data({})),
            specialBoardsProvider.overrideWithValue(Boards::data({})),
            templateBoardsProvider.overrideWithValue(Boards::data({})),
            receivedBoardsByControllerProvider.overrideWithValue(AsyncValue<ReceivedBoardsByController>::data({})),
            receivedControllerEmailsProvider.overrideWithValue({}),
            remoteControllerLabelProvider.overrideWith([](Ref &) {
                // In-memory preferences keep the labels of the machine's own settings out of the
                // tests.
                return std::make_shared<RemoteControllerLabelNotifier>(std::make_shared<test::InMemoryPreferences>());
            }),
            // A tile of "Fruit" holds the word "apple".
            boardSearchResultsByQueryProvider.overrideWith([](Ref &, const QString &text) {
                return detail::readyTask<BoardList>(
                    text.contains(QStringLiteral("apple")) ? BoardList{named("b2", "Fruit")} : BoardList{});
            }),
            managedBoardsProvider(QStringLiteral("p1"))
                .overrideWithValue(AsyncValue<BoardRepository::Boards>::data({named("m1", "Patient's board")})),
            patientsProvider.overrideWithValue(std::vector<Patient>{
                Patient{.recipientId = QStringLiteral("p1"), .recipientEmail = QStringLiteral("p@x.org")}}),
        };
        // Read when the overrides are made, not later: a test that sets the flag must then build a
        // new container for it to have an effect.
        if (failCreate)
            made.push_back(boardRepositoryProvider.overrideWith([](Ref &ref) -> std::shared_ptr<BoardRepository> {
                // Uses the same data access objects as the normal repository; only `createBoard`
                // differs, so reading boards still works.
                return std::make_shared<FailingCreateRepository>(ref.watch(boardDaoProvider),
                                                                 ref.watch(tileDaoProvider));
            }));
        return made;
    }
    // Asks the current container each time, so it stays right after a test has replaced the
    // container.
    std::shared_ptr<BoardRepository> repository() { return container->read(boardRepositoryProvider); }

    // May be called repeatedly in one test. Each call replaces the dialog and clears what was
    // recorded, so the counts belong to the latest dialog alone.
    BoardPickerDialog &open(BoardPickerInputs inputs)
    {
        delete dialog;
        reports.clear();
        finished = 0;
        inputs.boardId = QStringLiteral("edited");
        dialog = new BoardPickerDialog(*container, std::move(inputs), &window);
        // The dialog is also the context object of the connection, so the handler goes away with
        // it and an old dialog can't add to `reports`.
        QObject::connect(dialog, &BoardPickerDialog::changed, dialog,
                         [this](const BoardPickerSelection &selection) { reports.push_back(selection); });
        QObject::connect(dialog, &BoardPickerDialog::finished, dialog, [this] { ++finished; });
        dialog->resize(440, 600);
        // The qualified name calls QWidget's own `show`, whatever the dialog class declares under
        // that name.
        dialog->QWidget::show();
        processPendingEvents();
        return *dialog;
    }
    void tapBoard(const QString &name)
    {
        BoardPickerList *list = dialog->list();
        for (int i = 0; i < static_cast<int>(list->items().size()); ++i) {
            // The kind is tested before `board` is dereferenced, because the list also holds rows
            // that aren't boards, such as the one for creating a board.
            const BoardPickerItem &item = list->items()[static_cast<std::size_t>(i)];
            if (item.kind == BoardPickerItem::Kind::board && item.board->name == name) {
                QTest::mouseClick(list, Qt::LeftButton, {}, list->itemRect(i).center());
                return;
            }
        }
        // Records a failure without stopping, so the calling test goes on to its own checks.
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    // Taps "Create a new board", types `name` into the name dialog and taps "Create".
    void createBoardNamed(const QString &name)
    {
        BoardPickerList *list = dialog->list();
        // Relies on the row for a new board being the last one, which the search test checks for
        // each of its cases.
        QTest::mouseClick(list, Qt::LeftButton, {},
                          list->itemRect(static_cast<int>(list->items().size()) - 1).center());
        processPendingEvents();
        QWidget *naming = nullptr;
        // The name dialog is looked up among all widgets of the application. One from an earlier
        // call may still exist, so those whose barrier has finished are passed over.
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->objectName() == QStringLiteral("create-board-name") && DialogBarrier::of(widget) &&
                !DialogBarrier::of(widget)->isFinished())
                naming = widget;
        // A fatal check leaves this helper only, not the test that called it.
        ASSERT_TRUE(naming);
        naming->findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
        QTest::mouseClick(naming->findChild<QPushButton *>(QStringLiteral("create")), Qt::LeftButton);
        // Creating a board goes on after the click. The blank name gives no signal to wait for, so
        // a few rounds of events give a wrongly made board the time to show up.
        for (int turn = 0; turn < 5; ++turn)
            processPendingEvents();
    }
    BoardEntityPtr stored(const QString &id)
    {
        BoardEntityPtr found;
        // The lambda captures nothing; its values are parameters and thus live in the coroutine's
        // own frame. `out` refers to the local `found`, so the task must be finished before this
        // function returns.
        runTask([](std::shared_ptr<BoardRepository> boards, QString boardId, BoardEntityPtr &out) -> QCoro::Task<> {
            out = co_await boards->getBoardById(boardId);
        }(repository(), id, found));
        return found;
    }
    // Counts everything in the store, the edited board included, so one board means that nothing
    // was added.
    BoardRepository::Boards storedBoards()
    {
        BoardRepository::Boards found;
        runTask([](std::shared_ptr<BoardRepository> boards, BoardRepository::Boards &out) -> QCoro::Task<> {
            out = co_await boards->getAllBoards();
        }(repository(), found));
        return found;
    }

    // Declared first and therefore destroyed last, after the container whose database works in it.
    ScopedDataDirectory dataDirectory;
    // Must stay above `container`, whose initializer calls `overrides` and reads this flag.
    bool failCreate = false;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(overrides());
    QWidget window;
    // Becomes null by itself when the dialog is deleted, which makes the repeated deletes in
    // `open` and the destructor harmless.
    QPointer<BoardPickerDialog> dialog;
    std::vector<BoardPickerSelection> reports;
    int finished = 0;
};

TEST_F(BoardPickerDialogTest, ReportsTheOptionsAtOnceAndTheBoardWhenChosen)
{
    open({.selectedBoardId = std::nullopt, .speakOnNavigate = true, .showNavigationOptions = true});
    ASSERT_TRUE(dialog->returnSwitch());
    EXPECT_TRUE(dialog->speakSwitch()->isChecked());
    QTest::mouseClick(dialog->returnSwitch(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    // A switch reports at once, before a board is chosen: id and name are empty, and the options
    // hold the new value of one switch and the untouched value of the other. The picker stays
    // open.
    EXPECT_EQ(reports[0], (BoardPickerSelection{std::nullopt, std::nullopt, true, true}));
    EXPECT_EQ(finished, 0);
    tapBoard(QStringLiteral("Fruit"));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (BoardPickerSelection{QStringLiteral("b2"), QStringLiteral("Fruit"), true, true}));
    EXPECT_EQ(finished, 1);
}

TEST_F(BoardPickerDialogTest, ADynamicRowTileHasNoOptionsAndReportsThemOff)
{
    open({.speakOnNavigate = true, .returnAfterTap = true, .showNavigationOptions = false});
    EXPECT_FALSE(dialog->speakSwitch());
    EXPECT_FALSE(dialog->returnSwitch());
    tapBoard(QStringLiteral("Zoo"));
    ASSERT_EQ(reports.size(), 1u);
    // Both options were passed in as true, yet the report has them off, because the dialog offers
    // no switches for them.
    EXPECT_EQ(reports[0], (BoardPickerSelection{QStringLiteral("b1"), QStringLiteral("Zoo"), false, false}));
}

TEST_F(BoardPickerDialogTest, TheSearchFindsTileWordsOutsideAWorkspaceOnly)
{
    struct Case {
        const char *name;
        std::optional<QString> workspace;
        QString search;
        QStringList listed;
        bool noneFound;
    };
    const Case cases[] = {
        {"a tile word", std::nullopt, QStringLiteral("apple"), {"Fruit"}, false},
        {"one character", std::nullopt, QStringLiteral("q"), {"Zoo", "Fruit"}, false},
        {"nothing", std::nullopt, QStringLiteral("qq"), {}, true},
        {"a workspace: names only", QStringLiteral("p1"), QStringLiteral("apple"), {}, true},
        {"a workspace: its own boards", QStringLiteral("p1"), QString(), {"Patient's board"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open({.workspace = c.workspace});
        dialog->searchField()->setText(c.search);
        // The search result may arrive after the text is set, so the list is polled until it
        // matches instead of being read once.
        ASSERT_TRUE(waitUntil([&] { return dialog->list()->boardNames() == c.listed; }))
            << dialog->list()->boardNames().join(u',').toStdString();
        const bool noneFound = std::any_of(
            dialog->list()->items().begin(), dialog->list()->items().end(), [](const BoardPickerItem &item) {
                return item.kind == BoardPickerItem::Kind::noBoards && item.text == QStringLiteral("No boards found");
            });
        EXPECT_EQ(noneFound, c.noneFound);
        // "Create a new board" always closes the list.
        EXPECT_EQ(dialog->list()->items().back().kind, BoardPickerItem::Kind::createBoard);
    }
}

TEST_F(BoardPickerDialogTest, CreatesANamedBoardLikeTheEditedOneAndChoosesIt)
{
    open({.showNavigationOptions = true});
    createBoardNamed(QStringLiteral("   "));
    // The single board is the edited one: a name of blanks stores nothing, reports nothing and
    // leaves the picker open.
    EXPECT_EQ(storedBoards().size(), 1u);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(finished, 0);

    createBoardNamed(QStringLiteral("  Zoo trip "));
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].boardId);
    EXPECT_EQ(reports[0].boardName, QStringLiteral("Zoo trip"));
    // Read back from the store by the reported id, so the report must name a board that was really
    // saved.
    const BoardEntityPtr made = stored(*reports[0].boardId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, QStringLiteral("Zoo trip"));
    EXPECT_EQ(made->gridColumns, 6);
    EXPECT_EQ(made->gridRows, 5);
    EXPECT_EQ(made->readingLinePosition, ReadingLinePosition::bottom);
    EXPECT_FALSE(made->remoteRole);
}

TEST_F(BoardPickerDialogTest, InAWorkspaceTheNewBoardIsThePatients)
{
    open({.workspace = QStringLiteral("p1")});
    createBoardNamed(QStringLiteral("Park"));
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    ASSERT_EQ(reports.size(), 1u);
    const BoardEntityPtr made = stored(reports[0].boardId.value_or(QString()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, QStringLiteral("Park"));
    // The id comes from the workspace, and the email is the one the patients' list holds for p1.
    EXPECT_EQ(made->remoteRole, QStringLiteral("managed"));
    EXPECT_EQ(made->remoteCounterpartUserId, QStringLiteral("p1"));
    EXPECT_EQ(made->remoteCounterpartEmail, QStringLiteral("p@x.org"));
}

TEST_F(BoardPickerDialogTest, AFailedCreateIsShownAndThePickerStays)
{
    // The old dialog has to go before its container is replaced, and the flag must be set before
    // `overrides` runs again.
    delete dialog;
    failCreate = true;
    container = std::make_unique<ProviderContainer>(overrides());
    open({});
    createBoardNamed(QStringLiteral("Zoo trip"));
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(dialog) != nullptr; }));
    EXPECT_TRUE(SnackBar::current(dialog)->isError());
    EXPECT_EQ(SnackBar::current(dialog)->message(), QStringLiteral("The change could not be saved. Please try again."));
    EXPECT_TRUE(reports.empty());
    // Neither a report nor a finish follows the error, so the user can try again in the same
    // dialog.
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
} // namespace kivoru
