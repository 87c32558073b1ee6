/*
 * Runs the board edit screen against fake data sources and checks which page it shows, how its
 * bar, toolbar and grid follow the board, and where saving or going back leads. The fixture feeds
 * boards and tiles through streams held per board id, so a test opens a screen first and then
 * delivers values, a null board or an error. Navigation goes into a list of locations instead of
 * happening, and sync calls are recorded by a fake service. UI time moves through a manual clock
 * that the settle helper advances, so every step that triggers work has to be followed by settling
 * or by draining events before its result is read.
 */
#include "presentation/board_edit/board_edit_screen.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/magnifier_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "platform/preferences.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/board_edit_app_bar.h"
#include "presentation/board_edit/board_edit_grid_area.h"
#include "presentation/board_edit/edit_toolbar.h"
#include "presentation/board_settings/board_settings_panel.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/back_guard.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/end_side_panel.h"
#include "presentation/widgets/help_bubble.h"
#include "presentation/widgets/progress_ring.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_board_sync_service.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::FakeBoardSyncService;
using test::processPendingEvents;

template <typename T> using EditScreenFeed = test::StreamFeed<T>;

// Lays the tiles out four to a row with ids counting from t0: for i = 5 the tile is t5 at column 1
// (5 % 4), row 1 (5 / 4). A count of 0 gives an empty list.
BoardTiles editScreenTiles(int count)
{
    BoardTiles list;
    for (int i = 0; i < count; ++i)
        list.push_back(std::make_shared<const TileEntity>(TileEntity{.id = QStringLiteral("t%1").arg(i),
                                                                     .boardId = QStringLiteral("b1"),
                                                                     .wordHebrew = QStringLiteral("word %1").arg(i),
                                                                     .gridColumn = i % 4,
                                                                     .gridRow = i / 4}));
    return list;
}

// Holds one container for the whole test, while each call to open builds a new screen on it.
// Provider state and the recorded calls can therefore outlast a screen, and tests that loop over
// cases clear what they count.
class BoardEditScreenTest : public testing::Test {
protected:
    // The preferences instance is global, so the earlier one is kept here and put back by the
    // destructor; otherwise later tests would run on this fixture's in-memory store.
    BoardEditScreenTest() : previousPreferences(Preferences::instance()) { Preferences::setInstance(preferences); }
    ~BoardEditScreenTest() override
    {
        // A save still held by the fake is let go first, so that a test that stopped early leaves
        // no waiting work behind. The screen then goes while the in-memory preferences are still
        // installed, and the drained events can still use them.
        sync->workspaceHeld.release();
        screen.reset();
        processPendingEvents();
        Preferences::setInstance(previousPreferences);
    }

    BoardEditScreen &open(BoardEditScreenArguments arguments, QSize size = {1280, 800})
    {
        // The old screen is destroyed and its pending events are run before the next one is built,
        // so two screens never listen to the same container at once.
        screen.reset();
        processPendingEvents();
        BoardEditScreenHooks hooks;
        // Stands in for the router: a location is only recorded, so the screen stays alive and can
        // be inspected after it has asked to leave.
        hooks.go = [this](QWidget *, const QString &location) { locations.push_back(location); };
        screen = std::make_unique<BoardEditScreen>(container, std::move(arguments), hooks);
        // Fixes the language, because the tests compare English texts.
        setLocalizationScope(screen.get(), QLocale(QStringLiteral("en")));
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }
    BoardEditScreen &open(const QString &id) { return open(BoardEditScreenArguments{id, std::nullopt}); }

    // Brings the screen to rest. One pass over the event loop can queue work for the next, so
    // several passes run before the clock moves, and a last one handles what the clock set off.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
        // Lets timed UI work of up to 400 ms finish without real waiting.
        clock.advance(400ms);
        processPendingEvents();
    }

    // Pushes a board b1 with the given changes, then its tiles, and settles. The default is a
    // loaded board with no tiles; passing nullopt pushes no tile list at all, which leaves the
    // tile stream as it was.
    void deliver(const BoardEntityChanges &changes = {}, std::optional<BoardTiles> list = BoardTiles{})
    {
        boards[QStringLiteral("b1")].push(test::sharedBoard(QStringLiteral("b1"), changes));
        if (list)
            tiles[QStringLiteral("b1")].push(*list);
        settle();
    }

    QPoint centreOf(const QWidget *widget) const { return widget->rect().center(); }
    void click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, centreOf(widget));
        settle();
    }

    // Members are destroyed in reverse order, so the clock and the data directory outlive the
    // container and the screen declared below them.
    test::ManualUiClock clock;
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<Preferences> previousPreferences;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<FakeBoardSyncService> sync = std::make_shared<FakeBoardSyncService>();
    // Feeds are created on first use by operator[], so it does not matter whether the screen asks
    // for a board's stream or the test pushes to it first.
    std::map<QString, EditScreenFeed<BoardEntityPtr>> boards;
    std::map<QString, EditScreenFeed<BoardTiles>> tiles;
    // The overriding lambdas read the fixture's members when a provider is built, so the container
    // has to stay declared after the fakes and feeds it reaches into.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
    }};
    // Built with the container above, and declared after it so that it is destroyed first.
    std::unique_ptr<BoardEditScreen> screen;
    std::vector<QString> locations;
};

// Follows a board outside a workspace from loading to leaving. Both the Save button and the back
// gesture ask for a push of b1 and then go to the board's page.
TEST_F(BoardEditScreenTest, TheEditorShowsTheBoardAndSaveLeavesForTheBoardAfterAskingForAPush)
{
    open(QStringLiteral("b1"));
    EXPECT_EQ(screen->pageKind(), BoardEditScreen::PageKind::loading);
    EXPECT_FALSE(screen->appBar()->isVisible()) << "no bar while loading";

    deliver({.name = QStringLiteral("Breakfast"), .backgroundColor = QStringLiteral("#1E3A5F")}, editScreenTiles(3));
    ASSERT_EQ(screen->pageKind(), BoardEditScreen::PageKind::editor);
    EXPECT_TRUE(screen->appBar()->isVisible());
    EXPECT_EQ(screen->appBar()->titleLabel()->text(), QStringLiteral("Breakfast"));
    // The six-digit colour gains a full alpha byte: #1E3A5F becomes 0xFF1E3A5F.
    EXPECT_EQ(screen->pageColor(), Argb(0xFF1E3A5F));
    EXPECT_EQ(screen->appBar()->saveButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(screen->gridArea()->shownContent(), screen->gridArea()->grid());
    EXPECT_EQ(screen->gridArea()->grid()->inputs().tiles.size(), 3u);
    EXPECT_TRUE(screen->gridArea()->grid()->inputs().editable);
    EXPECT_EQ(screen->toolbar()->button(EditToolbarCommand::preview), nullptr) << "no preview outside a workspace";

    click(screen->appBar()->saveButton());
    EXPECT_EQ(sync->pushes, std::vector<QString>{"b1"});
    EXPECT_EQ(locations, std::vector<QString>{"/board/b1"});

    // The back gesture leaves the same way.
    screen->backGuard()->handleBack();
    processPendingEvents();
    EXPECT_EQ(sync->pushes.size(), 2u);
    EXPECT_EQ(locations.back(), QStringLiteral("/board/b1"));
}

// The help text and the grid's editable flag have to agree: a board the user may not edit says so
// in its first line and also has a grid that refuses edits.
TEST_F(BoardEditScreenTest, TheHelpBubbleExplainsWhatTheBoardAllows)
{
    struct Case {
        const char *name;
        BoardEntityChanges changes;
        const char *firstLine;
        bool editable;
    };
    // Three separate marks each protect a board: the lock flag, the pack description and the
    // received role. Each case sets just one of them, so each is shown to be enough alone.
    const Case cases[] = {
        {"own board", {}, "In edit mode you can:", true},
        {"locked board", {.isLocked = true}, "This is a built-in board that can't be edited.", false},
        {"pack board",
         {.description = QStringLiteral("kivoru_pack")},
         "This is a built-in board that can't be edited.",
         false},
        {"received board",
         {.remoteRole = QStringLiteral("received")},
         "This is a built-in board that can't be edited.",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("b1"));
        deliver(c.changes);
        HelpBubble *help = screen->appBar()->helpBubble();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        // Only the first line is compared, as it is what tells the two kinds of help apart.
        EXPECT_EQ(help->helpText().split(u'\n').first(), QString::fromUtf8(c.firstLine));
        EXPECT_EQ(screen->gridArea()->grid()->inputs().editable, c.editable);
    }
}

// A failure of the tile stream stays inside the grid area. The page remains the editor because the
// board itself has loaded, so its settings can still be opened.
TEST_F(BoardEditScreenTest, ATileStreamErrorLeavesTheBarToolbarAndDrawerUsable)
{
    open(QStringLiteral("b1"));
    // The board arrives without tiles, so the tile stream fails before it has given any list.
    deliver({}, std::nullopt);
    tiles[QStringLiteral("b1")].fail();
    settle();

    ASSERT_EQ(screen->pageKind(), BoardEditScreen::PageKind::editor);
    EXPECT_EQ(screen->gridArea()->shownContent(), screen->gridArea()->errorLabel());
    EXPECT_EQ(screen->gridArea()->errorLabel()->text(), QStringLiteral("Error: store unreadable"));
    EXPECT_TRUE(screen->appBar()->isVisible());
    EXPECT_TRUE(screen->appBar()->saveButton()->isEnabled());
    ASSERT_TRUE(screen->toolbar()->isVisible());

    click(screen->toolbar()->button(EditToolbarCommand::boardSettings));
    ASSERT_NE(screen->drawer(), nullptr);
    // The cast gives null for any other kind of drawer content, so this also checks that the
    // command opened the settings panel.
    auto *panel = qobject_cast<BoardSettingsPanel *>(screen->drawer()->content());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->boardId(), QStringLiteral("b1"));
    EXPECT_FALSE(panel->openingBoardOnly());
    EXPECT_TRUE(screen->drawer()->isVisible());
}

TEST_F(BoardEditScreenTest, AScreenMadeInsideALanguageScopeSpeaksItsLanguage)
{
    // The router makes the screen inside a scope that is already set, so no language change
    // reaches its views.
    QWidget host;
    setLocalizationScope(&host, QLocale(QStringLiteral("en")));
    BoardEditScreenHooks hooks;
    hooks.go = [this](QWidget *, const QString &location) { locations.push_back(location); };
    // The host owns this screen as its parent and is local to the test, so both are gone before
    // the fixture's container is destroyed.
    auto *inside = new BoardEditScreen(container, {.boardId = QStringLiteral("b1")}, hooks, &host);
    host.resize(1280, 800);
    host.show();
    deliver({}, std::vector<TileEntityPtr>{});
    settle();

    ASSERT_EQ(inside->pageKind(), BoardEditScreen::PageKind::editor);
    EXPECT_EQ(inside->toolbar()->button(EditToolbarCommand::boardSettings)->text(), QStringLiteral("Board settings"));
    EXPECT_EQ(inside->appBar()->saveButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(inside->appBar()->editModeLabel()->text(), QStringLiteral("Edit mode"));
}

TEST_F(BoardEditScreenTest, TheToolbarStandsWhereTheReadingLineStands)
{
    struct Case {
        ReadingLinePosition position;
        bool above;
    };
    // Top appears twice so that a board at the top is also checked after one at the bottom, on the
    // same container.
    for (const Case c : {Case{ReadingLinePosition::top, true}, Case{ReadingLinePosition::bottom, false},
                         Case{ReadingLinePosition::top, true}}) {
        SCOPED_TRACE(c.above ? "top" : "bottom");
        open(QStringLiteral("b1"));
        deliver({.readingLinePosition = c.position}, editScreenTiles(2));
        const QRect toolbar = screen->toolbar()->geometry();
        const QRect grid = screen->gridArea()->geometry();
        // An empty rectangle could pass the comparisons below without the toolbar being laid out.
        ASSERT_FALSE(toolbar.isEmpty());
        // QRect's bottom is the last row inside it, so touching neighbours pass: a toolbar 50
        // pixels high at y 0 has bottom 49, and the grid may begin at 50.
        if (c.above)
            EXPECT_LE(toolbar.bottom(), grid.top());
        else
            EXPECT_GE(toolbar.top(), grid.bottom());
    }
}

// Moves one open screen between its pages through the board stream alone: a null board means not
// found, an error means failed, and a new board brings the editor back.
TEST_F(BoardEditScreenTest, ThePlainPagesHaveNoBarAndTheEditorReturnsWithTheBoard)
{
    open(QStringLiteral("b1"));
    deliver({}, editScreenTiles(1));
    boards[QStringLiteral("b1")].push(nullptr);
    settle();
    EXPECT_EQ(screen->pageKind(), BoardEditScreen::PageKind::notFound);
    EXPECT_EQ(screen->plainPageText(), QStringLiteral("Board not found"));
    EXPECT_FALSE(screen->appBar()->isVisible());

    // No tiles are pushed again, so the board alone is enough to return to the editor.
    deliver({.name = QStringLiteral("Again")}, std::nullopt);
    EXPECT_EQ(screen->pageKind(), BoardEditScreen::PageKind::editor);
    EXPECT_TRUE(screen->appBar()->isVisible());
    EXPECT_EQ(screen->appBar()->titleLabel()->text(), QStringLiteral("Again"));

    boards[QStringLiteral("b1")].fail();
    settle();
    EXPECT_EQ(screen->pageKind(), BoardEditScreen::PageKind::failed);
    EXPECT_EQ(screen->plainPageText(), QStringLiteral("Error: store unreadable"));
    EXPECT_FALSE(screen->appBar()->isVisible());
}

TEST_F(BoardEditScreenTest, TheBarAdaptsToTheScreenClassAndTheSwitchTogglesTheMagnifier)
{
    struct Case {
        const char *name;
        QSize size;
        int height;
        bool editModeLabel;
        bool magnifier;
    };
    // The size decides the layout: both phone sizes swap the edit mode label for the magnifier
    // button, and at 760 by 390 the bar also shrinks from 64 to 44 pixels.
    const Case cases[] = {
        {"desktop", {1280, 800}, 64, true, false},
        {"phone in portrait", {390, 760}, 64, false, true},
        {"phone in landscape", {760, 390}, 44, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(BoardEditScreenArguments{QStringLiteral("b1"), std::nullopt}, c.size);
        deliver();
        BoardEditAppBar *bar = screen->appBar();
        EXPECT_EQ(bar->height(), c.height);
        EXPECT_EQ(bar->editModeLabel()->isVisible(), c.editModeLabel);
        EXPECT_EQ(bar->magnifierButton()->isVisible(), c.magnifier);
        if (c.editModeLabel) {
            EXPECT_EQ(bar->editModeLabel()->text(), QStringLiteral("Edit mode"));
        }
        if (!c.magnifier)
            continue;
        // The check is relative to the value found here, because the container is shared by all
        // rounds and an earlier one may have left the magnifier switched.
        const bool before = container.read(magnifierProvider);
        click(bar->magnifierButton());
        EXPECT_EQ(container.read(magnifierProvider), !before);
        EXPECT_EQ(bar->magnifierButton()->isOn(), !before);
        EXPECT_EQ(screen->gridArea()->grid()->inputs().magnified, !before);
    }
}

// In a workspace, Save syncs and a failure opens a dialog. Leaving goes to the workspace page
// after the one failed sync; retrying syncs again and, as that fails too, navigates nowhere.
TEST_F(BoardEditScreenTest, AFailedWorkspaceSaveAsksAndTheAnswerDecides)
{
    struct Case {
        const char *button;
        // Counts every attempt in the round, the first save included, so a retry gives 2.
        std::size_t syncs;
        std::vector<QString> locations;
    };
    const Case cases[] = {
        {"cancel", 1, {"/manage-patients/p"}}, // "Leave without syncing"
        {"confirm", 2, {}},                    // "Retry", failing again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        locations.clear();
        sync->workspaceSyncs.clear();
        // One failure for the save and one for a possible retry. Assigning replaces whatever the
        // previous round did not use up.
        sync->workspaceOutcomes.assign(2, FakeBoardSyncService::throwing());
        // The second argument puts the screen in workspace p, which brings the preview command and
        // makes Save sync the workspace.
        open(BoardEditScreenArguments{QStringLiteral("b1"), QStringLiteral("p")});
        deliver();
        ASSERT_NE(screen->toolbar()->button(EditToolbarCommand::preview), nullptr);
        EXPECT_TRUE(screen->toolbar()->button(EditToolbarCommand::preview)->isVisible());

        click(screen->appBar()->saveButton());
        settle();
        // The dialog is found through its title label, which has to be a descendant of the screen.
        DialogBarrier *dialog = DialogBarrier::of(screen->findChild<QLabel *>(QStringLiteral("title")));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Save failed"));
        auto *leave = dialog->findChild<QPushButton *>(QStringLiteral("cancel"));
        auto *retry = dialog->findChild<QPushButton *>(QStringLiteral("confirm"));
        ASSERT_TRUE(leave && retry);
        EXPECT_EQ(leave->text(), QStringLiteral("Leave without syncing"));
        EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
        EXPECT_TRUE(screen->appBar()->saveButton()->isEnabled()) << "Save is enabled again while the dialog shows";

        click(dialog->findChild<QPushButton *>(QString::fromLatin1(c.button)));
        settle();
        EXPECT_EQ(sync->workspaceSyncs.size(), c.syncs);
        EXPECT_EQ(locations, c.locations);
        // The failed retry opens the dialog again. It is closed here so that the next round does
        // not start with it open.
        if (DialogBarrier *again = DialogBarrier::of(screen->findChild<QLabel *>(QStringLiteral("title"))))
            again->finish();
        settle();
    }
}

TEST_F(BoardEditScreenTest, WhileAWorkspaceSaveRunsSaveShowsARingAndIsDisabled)
{
    // Set before the click, so the sync starts but does not finish until it is released.
    sync->workspaceHeld.holding = true;
    open(BoardEditScreenArguments{QStringLiteral("b1"), QStringLiteral("p")});
    deliver();
    BoardEditSaveButton *save = screen->appBar()->saveButton();
    click(save);
    EXPECT_TRUE(save->isSaving());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(save->ring()->isVisible());
    // Going back also saves, but during a running save it must not start a second sync, so the
    // count below stays at 1.
    screen->backGuard()->handleBack();
    processPendingEvents();
    EXPECT_EQ(sync->workspaceSyncs.size(), 1u);

    sync->workspaceHeld.release();
    settle();
    // A single location shows that the back gesture made during the save did not lead to a second
    // departure.
    EXPECT_EQ(locations, std::vector<QString>{"/manage-patients/p"});
}

} // namespace
} // namespace kivoru
