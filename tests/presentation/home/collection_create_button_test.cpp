/*
 * Covers creating a folder in a board collection, from the plain functions that build the folder
 * and the create address to the button that runs the whole flow. That flow asks for the details,
 * stores the folder, marks it as the open one for its collection, emits changed, then offers
 * boards to put in it and emits changed again. The fixture drives the dialogs with real clicks and
 * keys and reads the results back from the repository and the open-folders provider, not from the
 * button.
 */
#include "presentation/home/collection_create_button.h"

#include "data/providers/database_providers.h"
#include "home_tools_fixture.h"
#include "presentation/home/collection_color_choices.h"
#include "presentation/home/home_logic.h"
#include "presentation/router/route_state.h"
#include "presentation/widgets/snack_bar.h"
#include "support/bounded_task.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kivoru {
namespace {

// The section and recipient fields are both input and expectation. remoteRole is only expected: it
// is never passed in, and it must be "managed" whenever there is a recipient id, even if the
// address is unknown.
struct NewFolderCase {
    const char *label;
    bool isTemplate;
    std::optional<QString> recipientId;
    std::optional<QString> recipientEmail;
    std::optional<QString> remoteRole;
};

TEST(NewCollectionFolderTest, EveryFieldFollowsTheAnswerTheSectionAndTheWorkspace)
{
    // The time and the id are passed in, so the result can be compared exactly instead of with the
    // clock.
    const DateTime now = DateTime::fromFields({.year = 2024, .month = 3, .day = 9, .hour = 14, .minute = 5});
    const FolderDetails answer{.name = QStringLiteral("Toys"), .color = QStringLiteral("#00897B")};
    const std::vector<NewFolderCase> cases{
        {"own boards", false, std::nullopt, std::nullopt, std::nullopt},
        {"templates", true, std::nullopt, std::nullopt, std::nullopt},
        {"patient workspace", false, QStringLiteral("patient-7"), QStringLiteral("dana@example.org"),
         QStringLiteral("managed")},
        {"patient without a known address", false, QStringLiteral("patient-8"), std::nullopt,
         QStringLiteral("managed")},
    };
    for (const NewFolderCase &c : cases) {
        SCOPED_TRACE(c.label);
        const BoardEntity folder =
            newCollectionFolder(answer, c.isTemplate, c.recipientId, c.recipientEmail, QStringLiteral("id-1"), now);
        EXPECT_EQ(folder.id, QStringLiteral("id-1"));
        EXPECT_EQ(folder.name, QStringLiteral("Toys"));
        EXPECT_EQ(folder.folderColor, QStringLiteral("#00897B"));
        EXPECT_EQ(folder.isTemplate, c.isTemplate);
        EXPECT_EQ(folder.remoteRole, c.remoteRole);
        EXPECT_EQ(folder.remoteCounterpartUserId, c.recipientId);
        EXPECT_EQ(folder.remoteCounterpartEmail, c.recipientEmail);
        EXPECT_EQ(folder.createdAt, now);
        // A new folder counts as last changed at the moment it was created.
        EXPECT_EQ(folder.updatedAt, now);
        EXPECT_TRUE(folder.isFolder);
        EXPECT_FALSE(folder.isLocked);
        EXPECT_EQ(folder.sortOrder, 0);
        EXPECT_EQ(folder.syncMode, BoardSyncMode::synced);
        EXPECT_EQ(folder.creationMethod, QStringLiteral("unknown"));
        // The grid and look of a plain new board; the copy through JSON keeps every field.
        EXPECT_EQ(folder.gridColumns, 4);
        EXPECT_EQ(folder.gridRows, 4);
        EXPECT_EQ(folder.backgroundColor, QStringLiteral("#FAF8F5"));
        EXPECT_FALSE(folder.keepBackgroundOnNavigation);
        EXPECT_TRUE(folder.showReadingLine);
        EXPECT_EQ(folder.readingLinePosition, ReadingLinePosition::top);
        EXPECT_EQ(folder.readingLineDisplayMode, ReadingLineDisplayMode::pictureAndWord);
        EXPECT_EQ(folder.tileDisplayMode, TileDisplayMode::pictureAndWord);
        EXPECT_EQ(folder.defaultTileShape, TileShape::rounded);
        EXPECT_EQ(folder.defaultTextScale, 1.0);
        EXPECT_EQ(folder.defaultImageScale, 1.0);
        EXPECT_EQ(folder.visibleColumns, 0);
        EXPECT_EQ(folder.corePackColumns, 0);
        EXPECT_FALSE(folder.dynamicRowEnabled);
        // Each flag is worked out beside its field's name, so that a failure says which field was
        // unexpectedly set.
        for (const auto &[name, absent] : std::vector<std::pair<const char *, bool>>{
                 {"description", !folder.description},
                 {"folderId", !folder.folderId},
                 {"cardBorderColor", !folder.cardBorderColor},
                 {"dynamicRowColor", !folder.dynamicRowColor},
                 {"deletedAt", !folder.deletedAt},
                 {"lastSyncedAt", !folder.lastSyncedAt},
                 {"accountUserId", !folder.accountUserId},
                 {"serverRevisionUs", !folder.serverRevisionUs},
             })
            EXPECT_TRUE(absent) << name;
    }
}

// The location is the full expected text, so the order of the parameters counts too: workspace
// comes before email.
struct CreateLocationCase {
    const char *label;
    QString patientId;
    std::optional<QString> email;
    QString location;
};

TEST(WorkspaceCreateLocationTest, EncodesThePatientAndTheAddressWhenKnown)
{
    // In "a&b=c d" a bare ampersand would end the workspace value at "a" and start a second
    // parameter, so it must become "a%26b%3Dc%20d". A plus is written as %2B because many query
    // readers take a bare one for a space. Each Hebrew letter is two UTF-8 bytes, so the three
    // letters become six escapes.
    const std::vector<CreateLocationCase> cases{
        {"plain id", QStringLiteral("p1"), std::nullopt, QStringLiteral("/create?workspace=p1")},
        {"id and address", QStringLiteral("p1"), QStringLiteral("a+b@x.org"),
         QStringLiteral("/create?workspace=p1&email=a%2Bb%40x.org")},
        {"id that would break the query", QStringLiteral("a&b=c d"), QStringLiteral("dana@x.org"),
         QStringLiteral("/create?workspace=a%26b%3Dc%20d&email=dana%40x.org")},
        {"non-Latin address", QStringLiteral("p2"), QStringLiteral("דנה@x.org"),
         QStringLiteral("/create?workspace=p2&email=%D7%93%D7%A0%D7%94%40x.org")},
    };
    for (const CreateLocationCase &c : cases) {
        SCOPED_TRACE(c.label);
        const QString location = workspaceCreateLocation(c.patientId, c.email);
        EXPECT_EQ(location, c.location);
        // The router reads back exactly what was given.
        const std::optional<ParsedLocation> parsed = parseLocation(location);
        ASSERT_TRUE(parsed.has_value());
        QueryParameters expected{{QStringLiteral("workspace"), c.patientId}};
        // Without an address the parameter is left out altogether; an empty email entry would make
        // the comparison below fail.
        if (c.email)
            expected.emplace_back(QStringLiteral("email"), *c.email);
        EXPECT_EQ(parsed->query, expected);
    }
}

// Holds a visible window for the button under test, with helpers that read the stored boards and
// the open folders. Tests put their boards in the store first, since a button is given its list of
// boards when it is made.
class CollectionCreateButtonTest : public test::HomeToolsFixture {
protected:
    CollectionCreateButtonTest()
    {
        // A header row with the buttons at its end, as hosts place them.
        auto *column = new QVBoxLayout(&window);
        // The stretch takes the spare height and so pushes the buttons added after it to the
        // bottom.
        column->addStretch(1);
        window.show();
    }

    void store(BoardEntity board) { test::runWithin(boards()->createBoard(std::move(board))); }
    BoardRepository::Boards storedBoards()
    {
        BoardRepository::Boards found;
        // The repository is passed by value, so the coroutine's frame keeps it alive while it is
        // suspended. The result goes to a local by reference, which is why the task must be
        // finished before the function returns.
        test::runWithin([](std::shared_ptr<BoardRepository> repository, BoardRepository::Boards &out) -> QCoro::Task<> {
            out = co_await repository->getAllBoards();
        }(boards(), found));
        return found;
    }
    // Searches what getAllBoards returns, which leaves out the folders of a patient's workspace. A
    // null result therefore does not prove that nothing was stored; use storedById for those.
    BoardEntityPtr storedFolder(const QString &name)
    {
        for (const BoardEntityPtr &board : storedBoards()) {
            if (board->isFolder && board->name == name)
                return board;
        }
        return nullptr;
    }
    // Finds a board by its id in any scope, including the workspace folders that storedFolder
    // cannot see.
    BoardEntityPtr storedById(const QString &id)
    {
        BoardEntityPtr found;
        test::runWithin(
            [](std::shared_ptr<BoardRepository> repository, QString boardId, BoardEntityPtr &out) -> QCoro::Task<> {
                out = co_await repository->getBoardById(boardId);
            }(boards(), id, found));
        return found;
    }
    // Gives the ids in the order the repository lists them; a board outside any folder holds no
    // folder id and matches none.
    std::vector<QString> membersOf(const QString &folderId)
    {
        std::vector<QString> ids;
        for (const BoardEntityPtr &board : storedBoards()) {
            if (board->folderId == folderId)
                ids.push_back(board->id);
        }
        return ids;
    }
    OpenFolders openFolders() { return container.read(openCollectionFoldersProvider); }
    // Replaces the entries of all collections at once, so a test that needs several keys must pass
    // them together.
    void setOpenFolders(OpenFolders open) { container.read(openCollectionFoldersProvider.notifier())->setState(open); }
    // The store refuses every new board from now on.
    void refuseNewBoards()
    {
        // The trigger aborts inserts into the boards table with the text "refused", which the
        // error message is later searched for. Boards a test needs have to be stored before this
        // call.
        test::runWithin([](std::shared_ptr<AppDatabase> database) -> QCoro::Task<> {
            co_await database->execute(QStringLiteral("CREATE TRIGGER refuse_new_boards BEFORE INSERT ON boards "
                                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }(container.read(databaseProvider)));
    }
    // The window owns the button, so a test may leave it there; those that make several in a loop
    // delete each one themselves. The button is also the connection's context, which ends the
    // counting when it is deleted.
    CollectionCreateButton *makeButton(CollectionCreateButton::Options options)
    {
        auto *made = new CollectionCreateButton(container, std::move(options), &window);
        QObject::connect(made, &CollectionCreateButton::changed, made, [this] { ++changes; });
        window.layout()->addWidget(made);
        made->show();
        return made;
    }
    // Null both when no dialog is open and when a different one is, so it can be polled while the
    // details dialog gives way to the add-boards dialog.
    static QWidget *addBoardsDialog()
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<QWidget *>(QStringLiteral("add-boards-dialog")) : nullptr;
    }
    // Null in the same two cases, which lets it serve as the sign that the details dialog is open.
    static QLineEdit *folderNameField()
    {
        DialogBarrier *dialog = openDialog();
        return dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("folder-name")) : nullptr;
    }

    // Counts the changed signals. A completed flow gives two: one when the folder is stored and
    // one when the add-boards dialog is closed, even by cancelling.
    int changes = 0;
};

// One way of leaving the add-boards dialog, with the ids that should be in the folder afterwards.
struct AddBoardsAnswer {
    const char *label;
    bool confirm;
    std::vector<QString> members;
};

TEST_F(CollectionCreateButtonTest, CreateFolderStoresOpensFirstAndOffersToFillIt)
{
    // The open-folder state is kept per collection under such a key, so the button must change the
    // entry of its own key and no other.
    const QString key = QStringLiteral("home:null:own");
    const std::vector<AddBoardsAnswer> answers{
        {"add-boards cancelled", false, {}},
        {"one board added", true, {QStringLiteral("a")}},
    };
    store(test::namedBoard(QStringLiteral("a"), QStringLiteral("Apples")));
    store(test::namedBoard(QStringLiteral("b"), QStringLiteral("Balls")));
    // Another scope: its larger order does not count for a folder of own boards.
    store(test::namedBoard(QStringLiteral("t"), QStringLiteral("Template"), {.isTemplate = true, .sortOrder = 50}));
    // The second round works on the store the first one left, including its folder, so the highest
    // order is worked out afresh each time.
    for (const AddBoardsAnswer &answer : answers) {
        SCOPED_TRACE(answer.label);
        changes = 0;
        const QString name = QString::fromLatin1(answer.label);
        // Starts with another folder open in this collection, which the new one must replace, and
        // with an entry of a workspace, which must survive.
        setOpenFolders({{key, QStringLiteral("older")}, {QStringLiteral("workspace:p"), QStringLiteral("x")}});
        // Mirrors the numbering rule by taking the highest order among the boards that are not
        // templates. The template's 50 is skipped, so the new folder must not become 51.
        int ownMax = 0;
        for (const BoardEntityPtr &board : storedBoards())
            ownMax = board->isTemplate ? ownMax : std::max(ownMax, board->sortOrder);
        // The list is read after all the boards are stored, because it is what the add-boards
        // dialog will offer.
        CollectionCreateButton *button = makeButton({.boards = storedBoards(), .collectionKey = key});

        QTest::mouseClick(button->findChild<QPushButton *>(QStringLiteral("collection-create-folder")), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return folderNameField() != nullptr; }));
        QTest::keyClicks(folderNameField(), name);
        auto *choices = openDialog()->findChild<CollectionColorChoices *>();
        ASSERT_TRUE(choices);
        QTest::mouseClick(choices->swatches()[2], Qt::LeftButton);
        // Lets anything the colour click has queued run before Save is pressed.
        test::processPendingEvents();
        QTest::mouseClick(dialogButton(QStringLiteral("save")), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return addBoardsDialog() != nullptr; }));

        // While the add-boards dialog is open the folder is stored, open and announced once.
        const BoardEntityPtr folder = storedFolder(name);
        ASSERT_TRUE(folder);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(folder->folderColor, QStringLiteral("#00897B"));
        EXPECT_EQ(folder->gridColumns, 4);
        EXPECT_EQ(folder->gridRows, 4);
        EXPECT_EQ(folder->backgroundColor, QStringLiteral("#FAF8F5"));
        EXPECT_EQ(folder->syncMode, BoardSyncMode::synced);
        EXPECT_FALSE(folder->isTemplate);
        // One above the highest order in use in its own scope.
        EXPECT_EQ(folder->sortOrder, ownMax + 1);
        EXPECT_EQ(openFolderOf(openFolders(), key), folder->id);
        EXPECT_EQ(openFolderOf(openFolders(), QStringLiteral("workspace:p")), QStringLiteral("x"));
        // The collection's boards are offered; the folder itself is not.
        EXPECT_NE(addBoardsDialog()->findChild<QWidget *>(QStringLiteral("add-board-a")), nullptr);
        // The new folder's id is made during the flow, so the name of the row to look for is built
        // from the stored folder.
        EXPECT_EQ(addBoardsDialog()->findChild<QWidget *>(QStringLiteral("add-board-") + folder->id), nullptr);

        if (answer.confirm)
            QTest::mouseClick(addBoardsDialog()->findChild<QWidget *>(QStringLiteral("add-board-a")), Qt::LeftButton);
        QTest::mouseClick(dialogButton(answer.confirm ? QStringLiteral("add") : QStringLiteral("cancel")),
                          Qt::LeftButton);
        // A click gives the test no task to wait for. The second signal comes after either answer,
        // so it marks the end of the flow in both rounds.
        ASSERT_TRUE(test::waitUntil([&] { return changes == 2; }));
        // Cancelling leaves the folder empty but stored; confirming moves in board "a" alone, as
        // "b" was not ticked.
        EXPECT_EQ(membersOf(folder->id), answer.members);
        EXPECT_EQ(openFolderOf(openFolders(), key), folder->id);
        EXPECT_EQ(SnackBar::current(&window), nullptr);
        // Removes the button so that the next round starts with a single one in the window.
        delete button;
    }
}

TEST_F(CollectionCreateButtonTest, AWorkspaceFolderIsNumberedAmongThePatientsBoards)
{
    // The patient's board has order 7 and the own board below has 40, so the folder's number shows
    // which group was counted: 8 for the patient's, 41 for the own boards.
    store(test::namedBoard(
        QStringLiteral("m"), QStringLiteral("Managed"),
        {.sortOrder = 7, .remoteRole = QStringLiteral("managed"), .remoteCounterpartUserId = QStringLiteral("p1")}));
    store(test::namedBoard(QStringLiteral("own"), QStringLiteral("Own"), {.sortOrder = 40}));
    // No boards are passed here, so the patient's order 7 has to come from the store.
    CollectionCreateButton *button = makeButton({.recipientId = QStringLiteral("p1"),
                                                 .recipientEmail = QStringLiteral("dana@example.org"),
                                                 .collectionKey = QStringLiteral("workspace:p1")});
    // create() is called directly and its task kept, so the test can wait for the real end of the
    // flow. A QCoro task starts running at the call, which is why the details dialog is expected
    // without waiting.
    QCoro::Task<> creating = button->create();
    ASSERT_NE(folderNameField(), nullptr);
    QTest::keyClicks(folderNameField(), QStringLiteral("Games"));
    QTest::mouseClick(dialogButton(QStringLiteral("save")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return addBoardsDialog() != nullptr; }));
    QTest::mouseClick(dialogButton(QStringLiteral("cancel")), Qt::LeftButton);
    // Runs the rest of the flow to its end, so what follows reads finished writes.
    test::runWithin(std::move(creating));

    // The workspace's folders are not among the own boards; the open entry leads to it.
    EXPECT_EQ(storedFolder(QStringLiteral("Games")), nullptr);
    const std::optional<QString> opened = openFolderOf(openFolders(), QStringLiteral("workspace:p1"));
    // Both this and the folder lookup are assertions because the lines after them dereference the
    // results.
    ASSERT_TRUE(opened.has_value());
    const BoardEntityPtr folder = storedById(*opened);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, QStringLiteral("Games"));
    EXPECT_TRUE(folder->isFolder);
    EXPECT_EQ(folder->remoteRole, QStringLiteral("managed"));
    EXPECT_EQ(folder->remoteCounterpartUserId, QStringLiteral("p1"));
    EXPECT_EQ(folder->remoteCounterpartEmail, QStringLiteral("dana@example.org"));
    // Follows the patient's 7, and not the 40 of the own board.
    EXPECT_EQ(folder->sortOrder, 8);
    EXPECT_EQ(changes, 2);
}

TEST_F(CollectionCreateButtonTest, CancellingTheDetailsWritesNothingAndCallsNothing)
{
    store(test::namedBoard(QStringLiteral("a"), QStringLiteral("Apples")));
    // A folder that is already open makes the comparison meaningful: an empty state could not show
    // whether cancelling had cleared it.
    const OpenFolders before{{QStringLiteral("home:null:own"), QStringLiteral("older")}};
    setOpenFolders(before);
    CollectionCreateButton *button =
        makeButton({.boards = storedBoards(), .collectionKey = QStringLiteral("home:null:own")});
    QCoro::Task<> creating = button->create();
    ASSERT_NE(folderNameField(), nullptr);
    // A name is typed before cancelling, to show that a filled-in form is dropped as well.
    QTest::keyClicks(folderNameField(), QStringLiteral("Never"));
    QTest::mouseClick(dialogButton(QStringLiteral("cancel")), Qt::LeftButton);
    test::runWithin(std::move(creating));

    // The one board left is the one stored at the start.
    EXPECT_EQ(storedBoards().size(), 1u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(openFolders(), before);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(CollectionCreateButtonTest, ARefusedFolderShowsTheErrorAndOpensNothing)
{
    store(test::namedBoard(QStringLiteral("a"), QStringLiteral("Apples")));
    // Comes after the store above, since the trigger would refuse that board too.
    refuseNewBoards();
    CollectionCreateButton *button =
        makeButton({.boards = storedBoards(), .collectionKey = QStringLiteral("home:null:own")});
    QCoro::Task<> creating = button->create();
    ASSERT_NE(folderNameField(), nullptr);
    QTest::keyClicks(folderNameField(), QStringLiteral("Toys"));
    QTest::mouseClick(dialogButton(QStringLiteral("save")), Qt::LeftButton);
    // The failure ends in the snack bar, not in the caller.
    EXPECT_NO_THROW(test::runWithin(std::move(creating)));

    SnackBar *bar = SnackBar::current(&window);
    ASSERT_NE(bar, nullptr);
    // Only the prefix and the trigger's own text are checked, so the database layer may put words
    // of its own around them.
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Error: "))) << bar->message().toStdString();
    EXPECT_TRUE(bar->message().contains(QStringLiteral("refused"))) << bar->message().toStdString();
    EXPECT_EQ(storedFolder(QStringLiteral("Toys")), nullptr);
    // Nothing was open before in this test, so an entry here could only be the folder that was
    // refused.
    EXPECT_TRUE(openFolders().empty());
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(changes, 0);
}

// For one window size, whether each of the two buttons shows its text or only its icon.
struct ButtonLookCase {
    const char *label;
    QSize window;
    bool isTemplate;
    bool folderLabelled;
    bool boardLabelled;
};

TEST_F(CollectionCreateButtonTest, OnAPhoneTheButtonsShowOnlyIconsExceptTheBoardButtonInLandscape)
{
    // The same 390 by 844 phone turned on its side gets the board label back but not the folder
    // label, while the desktop and tablet sizes keep both.
    const std::vector<ButtonLookCase> cases{
        {"desktop", QSize(900, 700), false, true, true},
        {"phone portrait", QSize(390, 844), false, false, false},
        {"phone landscape", QSize(844, 390), false, false, true},
        {"tablet", QSize(1024, 768), true, true, true},
        {"phone portrait, templates", QSize(390, 844), true, false, false},
    };
    for (const ButtonLookCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the button and captured by reference; the button is deleted before the
        // round ends, so the handler cannot outlive the counter.
        int newBoards = 0;
        CollectionCreateButton *button = makeButton({.offersNewBoard = true, .isTemplate = c.isTemplate});
        QObject::connect(button, &CollectionCreateButton::newBoardRequested, button, [&newBoards] { ++newBoards; });
        // The window changes size while the buttons are shown: they follow it.
        window.resize(c.window);
        const QString boardText = c.isTemplate ? QStringLiteral("New template") : QStringLiteral("New board");
        const std::vector<std::tuple<QString, QString, bool>> expected{
            {QStringLiteral("collection-create-folder"), QStringLiteral("Create folder"), c.folderLabelled},
            {QStringLiteral("collection-create-board"), boardText, c.boardLabelled},
        };
        for (const auto &[key, text, labelled] : expected) {
            SCOPED_TRACE(key.toStdString());
            auto *shown = button->findChild<QPushButton *>(key);
            ASSERT_NE(shown, nullptr);
            // True once the button is in the wanted look: a labelled one needs isEmpty() to be
            // false and an icon-only one needs it to be true, so in both cases the two values
            // differ. It is polled because the button follows the resize through events.
            ASSERT_TRUE(test::waitUntil([&] { return shown->text().isEmpty() != labelled; }))
                << shown->text().toStdString();
            EXPECT_EQ(shown->text(), labelled ? text : QString());
            // The tooltip stands in for the text only when that is not shown, while the accessible
            // name is there in both looks.
            EXPECT_EQ(shown->toolTip(), labelled ? QString() : text);
            EXPECT_EQ(shown->accessibleName(), text);
            EXPECT_FALSE(shown->icon().isNull());
            // Without its text a button must still be at least 40 by 40, so that it does not
            // shrink to the size of its icon.
            if (!labelled) {
                EXPECT_GE(shown->width(), 40);
                EXPECT_GE(shown->height(), 40);
            }
        }
        QTest::mouseClick(button->findChild<QPushButton *>(QStringLiteral("collection-create-board")), Qt::LeftButton);
        EXPECT_EQ(newBoards, 1);
        // Asking for a new board only emits the signal here; what happens next is left to whoever
        // is connected.
        EXPECT_EQ(openDialog(), nullptr);
        delete button;
    }
}

TEST_F(CollectionCreateButtonTest, WithoutANewBoardActionOnlyTheFolderButtonIsShown)
{
    // With default options offersNewBoard is off, so the board button is not created at all,
    // rather than created and hidden.
    CollectionCreateButton *button = makeButton({});
    EXPECT_NE(button->findChild<QPushButton *>(QStringLiteral("collection-create-folder")), nullptr);
    EXPECT_EQ(button->findChild<QPushButton *>(QStringLiteral("collection-create-board")), nullptr);
}

} // namespace
} // namespace kivoru
