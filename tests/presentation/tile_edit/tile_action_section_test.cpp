// The tile editor's action section: the action button's text, and what the picked action, board
// and app do to the edited tile, with scripted dialogs in place of the real ones.

#include "presentation/home/home_tools_fixture.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/action_picker_dialog.h"
#include "presentation/tile_edit/board_picker_dialog.h"
#include "presentation/tile_edit/tile_action_section.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/widgets/snack_bar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::processPendingEvents;

TEST(TileActionLabelTest, TheButtonNamesTheActionOrItsBoard)
{
    struct Case {
        const char *name;
        TileAction action;
        std::optional<QString> boardName;
        QString text;
    };
    // "Animals at the zoo" has exactly 18 characters and passes whole. With the exclamation mark
    // it has 19, so the first 18 are kept and three dots added.
    const Case cases[] = {
        {"18 characters are shown whole", TileAction::navigate, QStringLiteral("Animals at the zoo"),
         QStringLiteral("Go to board: Animals at the zoo")},
        {"19 are cut to 18", TileAction::navigate, QStringLiteral("Animals at the zoo!"),
         QStringLiteral("Go to board: Animals at the zoo...")},
        {"the dynamic row", TileAction::loadDynamicRow, QStringLiteral("Fruit"), QStringLiteral("Show in row: Fruit")},
        {"a target that is gone", TileAction::navigate, std::nullopt, QStringLiteral("Go to another board")},
        {"no board target", TileAction::openUrl, QStringLiteral("Fruit"), QStringLiteral("Open website")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TileEditState state;
        // The state is filled by hand with only the two values the label depends on here. The last
        // case has a board name too, which an action without a board target must ignore.
        state.tileAction = c.action;
        state.navigationBoardName = c.boardName;
        EXPECT_EQ(_actionDisplayLabel(l10nFor(AppLanguage::en), state), c.text);
    }
}

// What the scripted dialogs answer and what they were asked.
struct ScriptedDialogs {
    // None stands for a picker that was dismissed; the same holds for the app below.
    std::optional<TileAction> action;
    std::optional<PickedAppTarget> app;
    // Reported one after another during a single run of the board picker. An empty list is a
    // picker closed without any choice.
    std::vector<BoardPickerSelection> boardReports;
    int actionCalls = 0;
    int appCalls = 0;
    int boardCalls = 0;
    // The name handed to the action picker, kept to show that the section passes on the board it
    // holds.
    std::optional<QString> askedBoardName;
    BoardPickerInputs boardInputs;
};

// The value is a parameter, so it lives in the coroutine's own frame. The lambdas below call this
// function instead of being coroutines themselves, whose captures could be gone before the task
// ends.
template <typename T> QCoro::Task<T> answerWith(T value)
{
    co_return value;
}

// The list and the callback are taken by value for the same reason as in answerWith. Every report
// is delivered before the task completes, so the section sees all of them before it learns that
// the picker has closed.
QCoro::Task<> reportAll(std::vector<BoardPickerSelection> reports,
                        std::function<void(const BoardPickerSelection &)> onChanged)
{
    for (const BoardPickerSelection &report : reports)
        onChanged(report);
    co_return;
}

// The closures share the script, so a test can change the answers after the editor is open. They
// hold on to the object they were given: putting another script in the fixture takes effect only
// at the next open().
TileActionDialogs scripted(const std::shared_ptr<ScriptedDialogs> &script)
{
    return {
        .pickAction =
            [script](QWidget *, TileAction, std::optional<QString> boardName) {
                ++script->actionCalls;
                script->askedBoardName = std::move(boardName);
                return answerWith(script->action);
            },
        .pickApp =
            [script](QWidget *) {
                ++script->appCalls;
                return answerWith(script->app);
            },
        .pickBoard =
            [script](QWidget *, BoardPickerInputs inputs, std::function<void(const BoardPickerSelection &)> onChanged) {
                ++script->boardCalls;
                // The inputs are kept whole, so a test can check which board was preselected and
                // whether the navigation options were offered.
                script->boardInputs = std::move(inputs);
                return reportAll(script->boardReports, std::move(onChanged));
            },
    };
}

class TileActionSectionTest : public test::HomeToolsFixture {
protected:
    TileActionSectionTest()
    {
        // The expected button texts are English, so the locale is fixed rather than taken from the
        // machine.
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~TileActionSectionTest() override
    {
        // The screen uses the base fixture's container, and this destructor runs before the
        // base's, so the screen goes first. If it is already gone, the QPointer is null and the
        // delete does nothing.
        delete screen;
        processPendingEvents();
    }

    // The editor over an existing tile with that action, word and targets.
    TileEditScreen &open(const TileEntityChanges &changes)
    {
        TileEntity tile;
        tile.id = QStringLiteral("t1");
        tile.boardId = QStringLiteral("board-1");
        tile.source = QStringLiteral("manual");
        TileEditRequest request;
        request.boardId = QStringLiteral("board-1");
        // The changes are laid over the base tile, so a test names only the values it cares about.
        // A request with a tile makes the editor work on an existing one.
        request.tile = std::make_shared<const TileEntity>(tile.copyWith(changes));
        request.gridColumns = 4;
        request.gridRows = 4;
        // The window shows one editor at a time. On the first call the pointer is null; on later
        // calls this also ends any reference that state() gave out.
        delete screen;
        // The result callback ignores what it gets, since these tests look at the editor's state
        // and not at a saved tile.
        screen = new TileEditScreen(
            container, std::move(request), nullptr, [](QWidget *, std::optional<TileEditResult>) {}, scripted(script));
        window.layout()->addWidget(screen);
        window.resize(1200, 800);
        window.show();
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
        return *screen;
    }
    void chooseAction(std::optional<TileAction> action)
    {
        // The answer has to be in the script before the click, because the click is what asks for
        // it. None plays a dismissed picker.
        script->action = action;
        screen->actionSection()->actionButton()->click();
        // The answer comes back through tasks, and an action may open a second picker, so events
        // are handled several times before the state is read.
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
    }
    const TileEditState &state() const { return screen->state(); }
    QString buttonText() const { return screen->actionSection()->actionButton()->text(); }

    std::shared_ptr<ScriptedDialogs> script = std::make_shared<ScriptedDialogs>();
    QPointer<TileEditScreen> screen;
};

TEST_F(TileActionSectionTest, ChoosingANavigationWithoutABoardIsUndone)
{
    open({.wordHebrew = QStringLiteral("zoo")});
    chooseAction(TileAction::navigate);
    // The board picker was opened, but its script holds no reports. Without a target the
    // navigation cannot stand, so the tile goes back to adding its word.
    EXPECT_EQ(script->boardCalls, 1);
    EXPECT_TRUE(script->boardInputs.showNavigationOptions);
    EXPECT_EQ(state().tileAction, TileAction::addWord);
    EXPECT_FALSE(state().navigationBoardId);
    EXPECT_EQ(buttonText(), QStringLiteral("Add the word to the reading line"));

    // The options alone change nothing but the options; the board then takes.
    script->boardReports = {{std::nullopt, std::nullopt, true, false},
                            {QStringLiteral("b1"), QStringLiteral("Zoo"), true, true}};
    // The first report has options but no board, the second names b1. The navigation must survive
    // the first one, although it has no target yet at that point.
    chooseAction(TileAction::navigate);
    EXPECT_EQ(state().tileAction, TileAction::navigate);
    EXPECT_EQ(state().navigationBoardId, QStringLiteral("b1"));
    EXPECT_TRUE(state().returnAfterTap);
    EXPECT_TRUE(state().speakOnNavigate);
    // The state keeps plain navigate and the return option apart; the two together make
    // navigateAndReturn.
    EXPECT_EQ(state().effectiveTileAction(), TileAction::navigateAndReturn);
    EXPECT_EQ(buttonText(), QStringLiteral("Go to board: Zoo"));

    // The same action again reopens the picker with the held target and its name.
    script->boardReports = {};
    // No report comes this time either, but now a board is held, so closing the picker must leave
    // it in place instead of undoing the navigation.
    chooseAction(TileAction::navigate);
    EXPECT_EQ(script->askedBoardName, QStringLiteral("Zoo"));
    EXPECT_EQ(script->boardInputs.selectedBoardId, QStringLiteral("b1"));
    EXPECT_EQ(state().navigationBoardId, QStringLiteral("b1"));

    // Another action drops the target and both options.
    chooseAction(TileAction::addWord);
    EXPECT_FALSE(state().navigationBoardId);
    EXPECT_FALSE(state().returnAfterTap);
    EXPECT_FALSE(state().speakOnNavigate);
}

TEST_F(TileActionSectionTest, AppAndWebsiteTargetsFollowTheAction)
{
    struct Case {
        const char *name;
        TileEntityChanges tile;
        TileAction chosen;
        // None is an app picker that was dismissed.
        std::optional<PickedAppTarget> picked;
        // Zero where the tile already has the chosen action, since the app picker must then not
        // open by itself.
        int appCalls;
        QString word;
        std::optional<QString> appTarget;
        QString website;
        // The button shows the name of the app just picked, the bare target when the tile was
        // opened with one, or a prompt when there is none.
        QString appButton;
    };
    const PickedAppTarget youtube{QStringLiteral("youtube://"), QStringLiteral("YouTube")};
    const Case cases[] = {
        {"openApp after openUrl clears the website and fills the empty word",
         {.wordHebrew = QString(), .tileAction = TileAction::openUrl, .actionTarget = QStringLiteral("https://x.org")},
         TileAction::openApp,
         youtube,
         1,
         QStringLiteral("YouTube"),
         QStringLiteral("youtube://"),
         QString(),
         QStringLiteral("YouTube")},
        {"a word present stays",
         {.wordHebrew = QStringLiteral("music"), .tileAction = TileAction::addWord},
         TileAction::openApp,
         youtube,
         1,
         QStringLiteral("music"),
         QStringLiteral("youtube://"),
         QString(),
         QStringLiteral("YouTube")},
        {"openApp again changes nothing",
         {.wordHebrew = QStringLiteral("music"),
          .tileAction = TileAction::openApp,
          .actionTarget = QStringLiteral("spotify://")},
         TileAction::openApp,
         youtube,
         0,
         QStringLiteral("music"),
         QStringLiteral("spotify://"),
         QString(),
         QStringLiteral("spotify://")},
        {"a dismissed app picker leaves the app to choose",
         {.wordHebrew = QStringLiteral("music"), .tileAction = TileAction::addWord},
         TileAction::openApp,
         std::nullopt,
         1,
         QStringLiteral("music"),
         std::nullopt,
         QString(),
         QStringLiteral("Choose an app")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case sets the call counts back to zero. It must be in place before
        // open(), which hands it to the new editor.
        script = std::make_shared<ScriptedDialogs>();
        script->app = c.picked;
        open(c.tile);
        chooseAction(c.chosen);
        EXPECT_EQ(script->appCalls, c.appCalls);
        EXPECT_EQ(state().tileAction, c.chosen);
        // The app's name goes into the word only where the word is empty: "music" stays as it is.
        EXPECT_EQ(state().word, c.word);
        // State and text field are checked separately, because a filled-in word must also appear
        // to the user.
        EXPECT_EQ(screen->wordField()->text(), c.word);
        EXPECT_EQ(state().appTarget, c.appTarget);
        EXPECT_EQ(state().websiteText, c.website);
        EXPECT_TRUE(screen->actionSection()->appButton()->isVisible());
        EXPECT_EQ(screen->actionSection()->appButton()->text(), c.appButton);
        EXPECT_FALSE(screen->actionSection()->websiteField()->isVisible());
    }
    // Saved without an app, the tile asks for one.
    screen->saveButton()->click();
    // The save runs as a task, so the message may come later. The wait is asserted because the
    // next line uses the bar.
    ASSERT_TRUE(test::waitUntil([&] { return SnackBar::current(screen) != nullptr; }));
    EXPECT_EQ(SnackBar::current(screen)->message(), QStringLiteral("Please choose an app"));
}

TEST_F(TileActionSectionTest, TheWebsiteFieldEditsTheAddress)
{
    open({.wordHebrew = QStringLiteral("news")});
    chooseAction(TileAction::openUrl);
    QLineEdit *website = screen->actionSection()->websiteField();
    ASSERT_TRUE(website->isVisible());
    // The field's direction is its own and does not depend on the interface language.
    EXPECT_EQ(website->layoutDirection(), Qt::LeftToRight);
    website->setFocus();
    QTest::keyClicks(website, QStringLiteral("kivoru.org"));
    // The state holds the text as typed; no scheme is added while the user is still editing.
    EXPECT_EQ(state().websiteText, QStringLiteral("kivoru.org"));
    // Dismissing the picker leaves the tile as it was.
    chooseAction(std::nullopt);
    EXPECT_EQ(state().tileAction, TileAction::openUrl);
    EXPECT_EQ(state().websiteText, QStringLiteral("kivoru.org"));
}

// As a new user makes them, with the program's own dialogs: a tile that opens a new board and
// returns after one tap, and a tile that opens a website.
class TileActionWalkthroughTest : public test::HomeToolsFixture {
protected:
    TileActionWalkthroughTest()
    {
        setLocalizationScope(&window, QLocale(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The board has the same 6 by 5 grid as the request in openNewTile, and the new board made
        // in the test is expected to have it too.
        add(test::boardValue(QStringLiteral("board-1"), {.gridColumns = 6, .gridRows = 5}));
    }
    ~TileActionWalkthroughTest() override
    {
        delete screen;
        processPendingEvents();
    }

    void openNewTile(const QString &word)
    {
        // The request has no tile, so the editor starts a new one. No scripted dialogs are passed
        // either, which leaves the editor with its own.
        TileEditRequest request;
        request.boardId = QStringLiteral("board-1");
        request.gridColumns = 6;
        request.gridRows = 5;
        delete screen;
        screen = new TileEditScreen(container, std::move(request), nullptr,
                                    [this](QWidget *, std::optional<TileEditResult> result) { saved = result; });
        window.layout()->addWidget(screen);
        window.resize(1200, 800);
        window.show();
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
        // Save refuses a tile without a word, so one is entered before anything else.
        screen->wordField()->setText(word);
    }
    // A dialog counts only while it is visible and its barrier has not finished, so one that is on
    // its way out is not mistaken for the current one. Null when there is none.
    template <typename T> T *shown() const
    {
        for (T *found : window.findChildren<T *>())
            if (found->isVisible() && DialogBarrier::of(found) && !DialogBarrier::of(found)->isFinished())
                return found;
        return nullptr;
    }
    void pick(TileAction action)
    {
        screen->actionSection()->actionButton()->click();
        // The picker opens through a task, so it is waited for. A failed assertion leaves only
        // this method, and the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&] { return shown<ActionPickerDialog>() != nullptr; }));
        for (TileActionChoice *choice : shown<ActionPickerDialog>()->choices())
            if (choice->action() == action) {
                // The loop stops right after the click, because the click answers the dialog and
                // its choices may not outlive that.
                QTest::mouseClick(choice, Qt::LeftButton);
                break;
            }
        for (int turn = 0; turn < 3; ++turn)
            processPendingEvents();
    }
    const TileEditState &state() const { return screen->state(); }
    TileEntity savedTile()
    {
        // Cleared first, so that the wait below cannot be satisfied by the result of an earlier
        // save.
        saved.reset();
        screen->saveButton()->click();
        // A result that is missing, empty or a deletion gives back a blank tile, so the caller's
        // checks fail on its values without an invalid access.
        EXPECT_TRUE(test::waitUntil([&] { return saved.has_value(); }));
        if (!saved || !*saved || !std::holds_alternative<TileEditSaved>(**saved))
            return {};
        return std::get<TileEditSaved>(**saved).tile;
    }

    QPointer<TileEditScreen> screen;
    // The outer optional tells whether the editor has called back, the inner one whether it handed
    // over a result.
    std::optional<std::optional<TileEditResult>> saved;
};

TEST_F(TileActionWalkthroughTest, ATileToANewBoardThatReturnsAndATileToAWebsite)
{
    openNewTile(QStringLiteral("park"));
    pick(TileAction::navigate);
    BoardPickerDialog *picker = shown<BoardPickerDialog>();
    ASSERT_TRUE(picker);
    // The option is switched on before a board is chosen and must still hold once the new board
    // has been made.
    QTest::mouseClick(picker->returnSwitch(), Qt::LeftButton);
    BoardPickerList *list = picker->list();
    // The last row is the one that starts a new board; clicking it brings up the name field used
    // next. Its rectangle is in the list's own coordinates, as the click needs.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->itemRect(static_cast<int>(list->items().size()) - 1).center());
    processPendingEvents();
    QLineEdit *name = nullptr;
    // Widgets are searched by object name, and only the visible one is taken, since a hidden field
    // may have the same name.
    for (QLineEdit *field : window.findChildren<QLineEdit *>(QStringLiteral("name")))
        if (field->isVisible())
            name = field;
    ASSERT_TRUE(name);
    QTest::keyClicks(name, QStringLiteral("At the park"));
    QTest::keyClick(name, Qt::Key_Return);
    // Making the board takes a task, so the test waits until its name has reached the tile being
    // edited.
    ASSERT_TRUE(test::waitUntil([&] { return state().navigationBoardName == QStringLiteral("At the park"); }));
    EXPECT_EQ(screen->actionSection()->actionButton()->text(), QStringLiteral("Go to board: At the park"));
    const TileEntity toBoard = savedTile();
    EXPECT_EQ(toBoard.tileAction, TileAction::navigateAndReturn);
    // Asserted, because the id is dereferenced to find the stored board. That the board exists
    // shows the picker really made it and did not merely name it.
    ASSERT_TRUE(toBoard.navigationBoardId);
    const BoardEntityPtr made = stored(*toBoard.navigationBoardId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gridColumns, 6);
    EXPECT_EQ(made->gridRows, 5);

    // A second editor replaces the first in the same window, so nothing of the board tile may
    // carry over.
    openNewTile(QStringLiteral("news"));
    pick(TileAction::openUrl);
    QLineEdit *website = screen->actionSection()->websiteField();
    ASSERT_TRUE(website->isVisible());
    QTest::keyClicks(website, QStringLiteral("kivoru.org"));
    const TileEntity toWebsite = savedTile();
    EXPECT_EQ(toWebsite.tileAction, TileAction::openUrl);
    EXPECT_EQ(toWebsite.actionTarget, QStringLiteral("https://kivoru.org"));
}

} // namespace
} // namespace kivoru
