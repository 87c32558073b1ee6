// The editor's toolbar on the editor page: its commands reach the history, the grid's
// selection, the dynamic row's switch, the multi-add page and, for the editor steps still to
// come, the "unavailable" toast.
#include "presentation/board_edit/board_edit_screen.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/analytics_service.h"
#include "domain/services/board_generator_service.h"
#include "platform/preferences.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/batch_edit_panel.h"
#include "presentation/board_edit/board_edit_grid_area.h"
#include "presentation/board_edit/dynamic_row_band.h"
#include "presentation/board_edit/edit_grid_selection_taps.h"
#include "presentation/board_edit/edit_toolbar.h"
#include "presentation/board_edit/edit_toolbar_buttons.h"
#include "presentation/board_edit/scripted_history.h"
#include "presentation/board_edit/selection_toolbar.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tile_edit/appearance_controls.h"
#include "presentation/tile_edit/appearance_panel.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/help_bubble.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_analytics_client.h"
#include "support/fake_board_sync_service.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;
using C = EditToolbarCommand;
using Outcome = test::ScriptedHistory::Outcome;

// A row generator that answers one word once the test lets it go.
class HeldRowGenerator : public BoardGeneratorService {
public:
    // Completed by the test to let a waiting generation finish; the fixture's destructor completes
    // it too.
    Completion released;

    // Reports its word at once and then suspends, which gives a test a stable moment where
    // progress is visible but the row is not there yet. The arguments other than the callback have
    // no effect on the answer.
    QCoro::Task<std::vector<GeneratedWord>> generateDynamicRow(QString, QStringList, QString, WordCallback onWord,
                                                               QString, std::optional<QString>,
                                                               std::optional<UserGender>, std::optional<QString>,
                                                               int) override
    {
        onWord(QStringLiteral("word"));
        // The coroutine waits on its own copy, so the wait does not reach back into the generator
        // object. Completing the member has to wake the copy as well.
        Completion wait = released;
        co_await wait;
        co_return std::vector<GeneratedWord>{{QStringLiteral("word"), WordCategory::noun}};
    }
};

// Wires the editor to a scripted history and a recording analytics client, so a test presses a
// toolbar command and then reads what reached them. Toasts live outside the screen and the history
// outlives it, so tests that loop over cases clear both between rounds as needed.
class BoardEditToolbarScreenTest : public testing::Test {
protected:
    BoardEditToolbarScreenTest() : previousPreferences(Preferences::instance())
    {
        Preferences::setInstance(preferences);
    }
    ~BoardEditToolbarScreenTest() override
    {
        // Waiting history steps and row generations are let go before the screen is destroyed, so
        // no coroutine stays suspended. Toasts are removed next, and the global preferences are
        // restored last.
        history->released.complete();
        generator->released.complete();
        screen.reset();
        clearToasts();
        Preferences::setInstance(previousPreferences);
    }

    // Opens board b1 with the given changes and tiles and settles. Unlike a plain reset, the
    // assignment builds the new screen before destroying the old one, so rounds that reopen reset
    // the screen themselves first.
    void open(const BoardEntityChanges &changes = {}, int tileCount = 3)
    {
        BoardEditScreenHooks hooks;
        hooks.go = [](QWidget *, const QString &) {};
        // Copied when the screen is built: a test has to set the opener before calling open.
        hooks.openMultiAdd = openMultiAdd;
        screen = std::make_unique<BoardEditScreen>(container,
                                                   BoardEditScreenArguments{QStringLiteral("b1"), std::nullopt}, hooks);
        setLocalizationScope(screen.get(), QLocale(QStringLiteral("en")));
        screen->resize(1280, 800);
        screen->show();
        boards.push(test::sharedBoard(QStringLiteral("b1"), changes));
        BoardTiles list;
        // All tiles stand in row 0, so with the default count t0, t1 and t2 take columns 0, 1 and
        // 2.
        for (int i = 0; i < tileCount; ++i)
            list.push_back(std::make_shared<const TileEntity>(TileEntity{
                .id = QStringLiteral("t%1").arg(i), .boardId = QStringLiteral("b1"), .gridColumn = i, .gridRow = 0}));
        tiles.push(list);
        settle();
    }

    // Several passes let queued work queue more; the clock then moves 400 ms for timed UI work,
    // and a last pass handles the results.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
        clock.advance(400ms);
        processPendingEvents();
    }

    EditToolbar *toolbar() const { return screen->toolbar(); }
    // Clicks the button of a command and settles. The assertion for a missing button ends only
    // this helper, so the calling test goes on after recording the failure.
    void press(C command)
    {
        QAbstractButton *button = toolbar()->button(command);
        // The number of the command is printed to tell which button was missing.
        ASSERT_NE(button, nullptr) << static_cast<int>(command);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }
    // Selects through the grid's own tap handling rather than by setting the model, so entering
    // multi-select mode is exercised too. The order of the ids is the order of the taps.
    void selectByTaps(const std::vector<QString> &ids)
    {
        test::selectTilesByTaps(*screen->gridArea()->grid(), ids);
        settle();
    }

    // Returns the texts of the toasts on show and also expects each to be an error. Tests that
    // wait for a success toast therefore read the active toasts directly.
    std::vector<QString> toastMessages() const
    {
        std::vector<QString> messages;
        for (AppToastView *toast : AppToast::active()) {
            EXPECT_EQ(toast->type(), ToastType::error);
            messages.push_back(toast->message());
        }
        return messages;
    }
    // Deletes the toasts at once instead of waiting for them to go away, so that the next check
    // counts only new ones.
    static void clearToasts()
    {
        for (AppToastView *toast : AppToast::active())
            delete toast;
        processPendingEvents();
    }
    int eventCount(const QString &name) const
    {
        int count = 0;
        // The comparison adds 1 for a matching name and 0 otherwise.
        for (const auto &call : analytics->calls)
            count += call.name == name;
        return count;
    }

    test::ManualUiClock clock;
    test::ScopedDataDirectory dataDirectory;
    test::ScopedAnalyticsReady ready{true};
    std::shared_ptr<Preferences> previousPreferences;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::FakeBoardSyncService> sync = std::make_shared<test::FakeBoardSyncService>();
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    // Takes the place of the undo service: it records the edits, deletions and steps the screen
    // asks for, and its outcome decides how a step ends.
    std::shared_ptr<test::ScriptedHistory> history = std::make_shared<test::ScriptedHistory>();
    std::shared_ptr<HeldRowGenerator> generator = std::make_shared<HeldRowGenerator>();
    // Read when the generator provider is built. Changing it later has no effect until that
    // provider is invalidated.
    bool withGenerator = false;
    // One feed serves every board id, since these tests open only b1.
    test::StreamFeed<BoardEntityPtr> boards;
    test::StreamFeed<BoardTiles> tiles;
    // Declared after the fakes and feeds that its lambdas use, and before the screen that is built
    // on it, so that destruction runs in a workable order.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        analyticsServiceProvider.overrideWithValue(std::make_shared<AnalyticsService>(analytics)),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        undoRedoServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<UndoRedoService> { return history; }),
        boardGeneratorServiceProvider.overrideWith(
            [this](Ref &) -> std::shared_ptr<BoardGeneratorService> { return withGenerator ? generator : nullptr; }),
        // The interface language of the screen's scope.
        appLanguageProvider.overrideWith([](Ref &) { return AppLanguage::en; }),
        boardProvider.overrideWith([this](Ref &, const QString &) { return boards.stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &) { return tiles.stream(); }),
    }};
    // The multi-add page (default: none, the interim page).
    MultiAddOpener openMultiAdd;
    std::unique_ptr<BoardEditScreen> screen;
};

TEST_F(BoardEditToolbarScreenTest, CommandsOfLaterEditorStepsSayTheServiceIsUnavailable)
{
    struct Case {
        const char *name;
        bool isProtected;
        std::vector<QString> selected;
        C command;
    };
    // Print is tried on a protected board as well, to show that protection does not change the
    // answer.
    const Case cases[] = {
        {"AI assistant", false, {}, C::aiAssistant},
        {"print", false, {}, C::print},
        {"print of a protected board", true, {}, C::print},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open({.isLocked = c.isProtected});
        if (!c.selected.empty())
            selectByTaps(c.selected);
        press(c.command);
        EXPECT_EQ(toastMessages(), std::vector<QString>{"The service is unavailable right now"});
        // The toast is the whole effect: the command must not reach the history as a step.
        EXPECT_TRUE(history->steps.empty());
        screen.reset();
        clearToasts();
    }
}

// The first press stores the whole arrangement as a single bulk edit, so one undo step can cover
// it. A press on a board already in order must store nothing and say so in a bubble instead of a
// toast.
TEST_F(BoardEditToolbarScreenTest, OrganizeStoresTheTilesOnceAndThenPointsOutTheBoardIsOrganized)
{
    open({.gridColumns = 3, .gridRows = 3});
    press(C::organize);
    settle();
    // One edit carrying all three tiles, not one edit for each tile.
    ASSERT_EQ(history->bulkEdits.size(), 1u);
    EXPECT_EQ(history->bulkEdits.front().first.size(), 3u);
    ASSERT_EQ(AppToast::active().size(), 1u);
    EXPECT_EQ(AppToast::active().front()->message(), QStringLiteral("Board organized successfully"));
    clearToasts();

    // The stored tiles come back through the stream: a second press finds nothing to move.
    BoardTiles organized;
    for (const TileEntity &tile : history->bulkEdits.front().first)
        organized.push_back(std::make_shared<const TileEntity>(tile));
    tiles.push(organized);
    settle();
    press(C::organize);
    settle();
    // Still the one edit from the first press.
    EXPECT_EQ(history->bulkEdits.size(), 1u);
    EXPECT_TRUE(AppToast::active().isEmpty());
    bool bubble = false;
    // The bubble is looked for among all widgets of the application, so the check does not depend
    // on which parent it was given.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *overlay = qobject_cast<HelpOverlay *>(widget))
            bubble = bubble || overlay->text() == QStringLiteral("The board is already organized :)");
    EXPECT_TRUE(bubble);
}

// Follows a batch edit from selection to saving: a pick is first only a preview held by the grid,
// and Save turns it into one history entry, ends multi-select and closes the panel.
TEST_F(BoardEditToolbarScreenTest, BatchEditOpensBesideTheGridPreviewsAndSavesTheSelection)
{
    open();
    selectByTaps({QStringLiteral("t0"), QStringLiteral("t2")});
    press(C::batchEdit);
    BatchEditPanel *panel = screen->batchPanel();
    ASSERT_NE(panel, nullptr);
    // The slot is waited for, as it need not have its full 320 pixels right after the press;
    // closing the panel brings it back to 0 below.
    EXPECT_TRUE(test::waitUntil([&] { return screen->gridArea()->slotExtent() == 320; })) << "beside the grid";
    EXPECT_TRUE(panel->isVisible());

    // A pick in the form shows on the selected tiles only, before anything is stored.
    AppearanceSwatch *red = nullptr;
    // Takes the first visible swatch after the front one. Hidden swatches are passed over because
    // a click on them would not be a real pick.
    for (AppearanceSwatch *swatch : panel->form()->textColorOptions())
        if (swatch->isVisible() && !red && swatch != panel->form()->textColorOptions().front())
            red = swatch;
    ASSERT_NE(red, nullptr);
    QTest::mouseClick(red, Qt::LeftButton, {}, red->rect().center());
    settle();
    const std::optional<TileBatchPreview> preview = screen->gridArea()->grid()->inputs().batchPreview;
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->tileIds, (QSet<QString>{QStringLiteral("t0"), QStringLiteral("t2")}));
    // Only the touched field is listed, so the preview leaves the tiles' other properties alone.
    EXPECT_EQ(preview->fields, QSet<QString>{batch_key::textColor});
    EXPECT_TRUE(history->moves.empty());

    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(history->moves.size(), 1u);
    // Both selected tiles are stored in one entry; t1 was not selected and must not be in it.
    ASSERT_EQ(history->moves.front().size(), 2u);
    EXPECT_EQ(history->moves.front()[0].id, QStringLiteral("t0"));
    EXPECT_EQ(history->moves.front()[0].textColor, red->hex());
    EXPECT_FALSE(screen->model().multiSelect());
    EXPECT_FALSE(screen->gridArea()->grid()->inputs().batchPreview.has_value());
    EXPECT_TRUE(test::waitUntil([&] { return screen->gridArea()->slotExtent() == 0; }));
}

// Cancelling drops the preview and stores nothing, but unlike saving it leaves multi-select on
// with the same tiles, so another command can use them.
TEST_F(BoardEditToolbarScreenTest, CancellingTheBatchPanelKeepsTheSelection)
{
    open();
    selectByTaps({QStringLiteral("t1"), QStringLiteral("t2")});
    press(C::batchEdit);
    ASSERT_NE(screen->batchPanel(), nullptr);
    // The form's signal is sent directly, which leaves an unsaved change for the cancel to
    // discard.
    emit screen->batchPanel()->form()->shapeChanged(TileShape::circle);
    settle();
    QTest::mouseClick(screen->batchPanel()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(history->moves.empty());
    EXPECT_FALSE(screen->model().batchPanelOpen());
    EXPECT_TRUE(screen->model().multiSelect());
    EXPECT_EQ(screen->gridArea()->grid()->selection()->multiSelection(),
              (std::vector<QString>{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_FALSE(screen->gridArea()->grid()->inputs().batchPreview.has_value());
}

// One press sends one update that flips the row's flag, whichever way it stood. A protected board
// takes the update as well, without a toast.
TEST_F(BoardEditToolbarScreenTest, TheDynamicRowCommandSwitchesTheBoardsRow)
{
    struct Case {
        const char *name;
        bool isProtected;
        bool enabled;
    };
    const Case cases[] = {
        {"switching on", false, false},
        {"switching off", false, true},
        {"on a protected board", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The history is shared by the rounds, and each expects exactly one update.
        history->boardUpdates.clear();
        open({.dynamicRowEnabled = c.enabled, .isLocked = c.isProtected});
        press(C::dynamicRow);
        ASSERT_EQ(history->boardUpdates.size(), 1u);
        EXPECT_EQ(history->boardUpdates.front().first, QStringLiteral("b1"));
        // The update is recorded as a function from the old board to the new one, so it is applied
        // to a board with the case's starting flag: a start of false has to give true.
        const BoardEntity before = test::boardValue(QStringLiteral("b1"), {.dynamicRowEnabled = c.enabled});
        EXPECT_EQ(history->boardUpdates.front().second(before).dynamicRowEnabled, !c.enabled);
        EXPECT_TRUE(toastMessages().empty());
        screen.reset();
        clearToasts();
    }
}

// Goes through the three states of row generation: no generator, which gives an error toast; a
// running one, which shows progress; and a finished one, which fills the band.
TEST_F(BoardEditToolbarScreenTest, TheBandsTopicGeneratesTheRowThroughTheScreen)
{
    open({.dynamicRowEnabled = true});
    DynamicRowBandWidget *band = screen->gridArea()->grid()->band();
    ASSERT_NE(band, nullptr);
    // The band's signal is sent directly in place of typing a topic, so this covers the path from
    // the band through the screen.
    emit band->generateRequested(QStringLiteral("topic"));
    settle();
    EXPECT_EQ(toastMessages(), std::vector<QString>{"The service is unavailable right now"}) << "no generator";
    clearToasts();

    withGenerator = true;
    // The first request has already made the provider answer null. It is invalidated so that the
    // next read builds it again and sees the changed flag.
    container.invalidate(boardGeneratorServiceProvider);
    emit band->generateRequested(QStringLiteral("topic"));
    settle();
    // The band is fetched from the grid again after the update, so the checks look at the one now
    // in use.
    band = screen->gridArea()->grid()->band();
    EXPECT_TRUE(band->inputs().generating);
    // The generator has reported its word but is still held, so the progress names the word while
    // the row is not finished.
    EXPECT_EQ(band->inputs().progress, std::optional<QString>(QStringLiteral("Creating: word")));
    generator->released.complete();
    // The end is awaited through the model's flag, because the released coroutine needs further
    // event loop passes to finish.
    ASSERT_TRUE(test::waitUntil([this] { return !screen->model().generatingDynamicRow(); }));
    settle();
    band = screen->gridArea()->grid()->band();
    EXPECT_FALSE(band->inputs().generating);
    ASSERT_EQ(band->inputs().tiles.size(), 1u);
    EXPECT_EQ(band->inputs().tiles.front()->wordHebrew, QStringLiteral("word"));
    ASSERT_EQ(AppToast::active().size(), 1u);
    EXPECT_EQ(AppToast::active().front()->message(), QStringLiteral("Dynamic row created"));
    // Checked on the toast itself, since the message helper expects errors.
    EXPECT_EQ(AppToast::active().front()->type(), ToastType::success);

    // Clearing from the band's menu empties the row.
    emit band->clearRequested();
    settle();
    EXPECT_TRUE(screen->gridArea()->grid()->band()->inputs().tiles.empty());
}

// A step that declines is silent and only one that throws shows a toast. The buttons follow the
// states pushed by the history, not the outcome of a press.
TEST_F(BoardEditToolbarScreenTest, UndoWaitsForTheHistoryAndAThrowingStepShowsTheFailedSaveToast)
{
    struct Case {
        const char *name;
        C command;
        Outcome outcome;
        std::vector<QString> toasts;
    };
    const Case cases[] = {
        {"undo", C::undo, Outcome::runs, {}},
        {"undo that did nothing", C::undo, Outcome::declines, {}},
        {"undo that threw", C::undo, Outcome::throws, {"The change could not be saved. Please try again."}},
        {"redo that threw", C::redo, Outcome::throws, {"The change could not be saved. Please try again."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        history->steps.clear();
        analytics->calls.clear();
        // Set before the press, as it decides how the step will end.
        history->outcome = c.outcome;
        open();
        EXPECT_FALSE(toolbar()->button(C::undo)->isEnabled()) << "before the history's first state";
        EXPECT_FALSE(toolbar()->button(C::redo)->isEnabled());

        // Both directions are allowed, so that the undo and the redo cases can share this setup.
        history->states.push({.canRedo = true, .canUndo = true});
        settle();
        ASSERT_TRUE(toolbar()->button(c.command)->isEnabled());
        press(c.command);
        EXPECT_EQ(history->steps,
                  std::vector<QString>{c.command == C::undo ? QStringLiteral("undo b1") : QStringLiteral("redo b1")});
        // The event is counted in every case, so it marks the request and not its success: an undo
        // that threw still counts 1.
        EXPECT_EQ(
            eventCount(c.command == C::undo ? QStringLiteral("undo_triggered") : QStringLiteral("redo_triggered")), 1);
        EXPECT_EQ(toastMessages(), c.toasts);

        // A default state allows neither direction, which has to disable the button again.
        history->states.push({});
        settle();
        EXPECT_FALSE(toolbar()->button(C::undo)->isEnabled()) << "no history left";
        screen.reset();
        clearToasts();
    }
}

// Takes the selection toolbar through select all, deselect all, cancel and delete. The toolbar's
// form follows the selection: it is the selection form while tiles are picked and the normal form
// once multi-select ends.
TEST_F(BoardEditToolbarScreenTest, TheSelectionToolbarActsOnTheGridsSelection)
{
    open();
    selectByTaps({QStringLiteral("t0"), QStringLiteral("t1")});
    ASSERT_EQ(toolbar()->form(), EditToolbarForm::selection);
    SelectionToolbar *bar = toolbar()->selectionToolbar();
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_EQ(bar->selectAllButton()->text(), QStringLiteral("Select all"));

    // With two of three tiles picked, the command completes the selection to 3 and its label turns
    // round; with all picked, the same command clears it.
    press(C::toggleSelectAll);
    EXPECT_EQ(screen->gridArea()->grid()->selection()->multiSelection().size(), 3u);
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("3 selected"));
    EXPECT_EQ(bar->selectAllButton()->text(), QStringLiteral("Deselect all"));

    // Deselecting every tile ends multi-select mode.
    press(C::toggleSelectAll);
    EXPECT_TRUE(screen->gridArea()->grid()->selection()->multiSelection().empty());
    EXPECT_FALSE(screen->model().multiSelect());
    EXPECT_EQ(toolbar()->form(), EditToolbarForm::normal);

    selectByTaps({QStringLiteral("t0"), QStringLiteral("t2")});
    press(C::cancelSelection);
    EXPECT_TRUE(screen->gridArea()->grid()->selection()->multiSelection().empty());
    EXPECT_EQ(toolbar()->form(), EditToolbarForm::normal);
    // Neither clearing nor cancelling the selection may delete a tile.
    EXPECT_TRUE(history->deletes.empty());

    // Tapped in the reverse of the board's order, to show below that the deletion keeps the order
    // of the taps: t2 first, then t0.
    selectByTaps({QStringLiteral("t2"), QStringLiteral("t0")});
    press(C::deleteSelection);
    // Both tiles go in one deletion entry, not in one for each.
    ASSERT_EQ(history->deletes.size(), 1u);
    ASSERT_EQ(history->deletes[0].size(), 2u);
    EXPECT_EQ(history->deletes[0][0].id, QStringLiteral("t2"));
    EXPECT_EQ(history->deletes[0][1].id, QStringLiteral("t0"));
    EXPECT_EQ(toolbar()->form(), EditToolbarForm::normal) << "deleting ends multi-select";
}

// Gives the opener's answer as a task. The answer is passed by value so that the coroutine frame
// holds it; a lambda that was itself a coroutine would depend on its closure staying alive.
QCoro::Task<std::optional<MultiAddResult>> multiAddAnswer(std::optional<MultiAddResult> answer)
{
    co_return answer;
}

// Checks both directions of the multi-add page: the request has to carry the board's size and
// tiles, and a confirmed result has to be stored and announced. Leaving without confirming changes
// nothing.
TEST_F(BoardEditToolbarScreenTest, MultiAddOpensThePageWithTheBoardAndStoresWhatItHandsBack)
{
    struct Case {
        const char *name;
        int visibleColumns;
        bool confirmed;
        int expectedVisible;
    };
    // A setting of 0 means no limit, so the request carries the full 6 columns; a setting of 4 is
    // passed on as 4.
    const Case cases[] = {
        {"some columns hidden", 4, true, 4},
        {"no visible-column setting", 0, true, 6},
        {"every column visible", 6, true, 6},
        {"left without confirming", 4, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MultiAddRequest> requests;
        std::optional<MultiAddResult> answer;
        if (c.confirmed)
            answer = MultiAddResult{.tiles = {TileEntity{.id = QStringLiteral("n0"),
                                                         .boardId = QStringLiteral("b1"),
                                                         .wordHebrew = QStringLiteral("cup"),
                                                         .gridColumn = 5}},
                                    .deleteTileIds = {QStringLiteral("t2")}};
        // Records the request and answers at once, so no page opens. The list is captured by
        // reference and belongs to this round, which is why the screen is reset before the round
        // ends.
        openMultiAdd = [&requests, answer](QWidget *, MultiAddRequest request) {
            requests.push_back(std::move(request));
            return multiAddAnswer(answer);
        };
        history->multiAdds.clear();
        open({.gridColumns = 6, .gridRows = 2, .visibleColumns = c.visibleColumns});
        press(C::multiAdd);
        settle();

        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().boardId, QStringLiteral("b1"));
        EXPECT_EQ(requests.front().gridColumns, 6);
        EXPECT_EQ(requests.front().gridRows, 2);
        EXPECT_EQ(requests.front().visibleColumns, c.expectedVisible);
        std::vector<QString> shown;
        // The board's tiles have to arrive complete and in the order of the stream.
        for (const TileEntityPtr &tile : requests.front().tiles)
            shown.push_back(tile->id);
        EXPECT_EQ(shown, (std::vector<QString>{"t0", "t1", "t2"}));

        if (c.confirmed) {
            // The new tile and the id to delete are stored together in one entry, so the history
            // sees the replacement as a single change.
            ASSERT_EQ(history->multiAdds.size(), 1u);
            ASSERT_EQ(history->multiAdds.front().first.size(), 1u);
            EXPECT_EQ(history->multiAdds.front().first.front().id, QStringLiteral("n0"));
            EXPECT_EQ(history->multiAdds.front().second, std::vector<QString>{"t2"});
            ASSERT_EQ(AppToast::active().size(), 1u);
            // The number counts the added tiles only; the deleted t2 is not part of it.
            EXPECT_EQ(AppToast::active().front()->message(), QStringLiteral("1 tiles added"));
            EXPECT_EQ(eventCount(QStringLiteral("multi_add_completed")), 1);
        } else {
            // An empty answer means the page was left, so there is nothing to store or to
            // announce.
            EXPECT_TRUE(history->multiAdds.empty());
            EXPECT_TRUE(AppToast::active().isEmpty());
        }
        screen.reset();
        clearToasts();
        // The event count above expects exactly 1, so calls from this round must not reach the
        // next.
        analytics->calls.clear();
    }
}

} // namespace
} // namespace kivoru
