/*
 * Checks how the editor's model builds its routes, saves a workspace or pushes a single board,
 * follows its board and tile streams, and keeps the multi-select state. A test calls open() to
 * build a model over the fixture's container, feeds it records through the board and tile feeds,
 * and then reads its state, its signals and what the fake sync recorded. Workspace saves run
 * asynchronously and are awaited through a Completion, which has to be new for each save that
 * waits on it. The container, the feeds and the fake sync outlive a single model, so tests that
 * loop over cases clear the records they compare.
 */
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "platform/completion.h"
#include "presentation/board/board_providers.h"
#include "support/boards.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/fake_board_sync_service.h"
#include "support/fake_user_settings_repository.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {
namespace {

using test::FakeBoardSyncService;
using test::processPendingEvents;
using Answer = BoardEditScreenModel::SaveFailedAnswer;
using PageKind = BoardEditScreenModel::PageKind;
using TilesKind = BoardEditScreenModel::TilesKind;

template <typename T> using EditFeed = test::StreamFeed<T>;

// Wraps a Completion in a task, the form that runWithin() waits for. The argument is a copy that
// shares its state with the original, so completing the fixture's own object ends the wait.
QCoro::Task<> completionOf(Completion done)
{
    co_await done;
}

TileEntityPtr editTile(const QString &id)
{
    return std::make_shared<const TileEntity>(TileEntity{.id = id, .boardId = QStringLiteral("b1")});
}

// The editor's model with no widget: the board and its tiles come from feeds, the sync service
// is a fake, and the test stands in for the view's "Save failed" dialog.
class BoardEditScreenModelTest : public testing::Test {
protected:
    // A save still held by the fake is let go first, so its coroutine is not left suspended. The
    // model and the remaining events then go while the container is still there.
    void TearDown() override
    {
        sync->workspaceHeld.release();
        model.reset();
        processPendingEvents();
    }

    // Can be called again within a test. The new model is built before the old one is destroyed,
    // and requested locations keep adding up in the same list until a test clears it.
    BoardEditScreenModel &open(const QString &id, std::optional<QString> workspace = std::nullopt,
                               bool withDialog = true)
    {
        model = std::make_unique<BoardEditScreenModel>(container, BoardEditScreenArguments{id, std::move(workspace)});
        // The connection belongs to the model as sender and ends with it, so a replaced model no
        // longer writes to the list.
        QObject::connect(model.get(), &BoardEditScreenModel::locationRequested, [this](const QString &location) {
            locations.push_back(location);
            ended.complete();
        });
        // Left unconnected when withDialog is false, which stands for an editor without a view:
        // nobody answers the failed save.
        if (withDialog)
            QObject::connect(model.get(), &BoardEditScreenModel::saveFailedDialogRequested, [this] { answerDialog(); });
        // Lets the work started by the constructor run before the test feeds any record.
        processPendingEvents();
        return *model;
    }

    // Answers the dialog from the script; the flow has ended once it answers anything but
    // retry.
    void answerDialog()
    {
        ++dialogs;
        // An exhausted script counts as dismissed, so an unexpected dialog ends the flow instead
        // of leaving the test waiting; the dialog count then gives it away.
        const Answer answer = answers.empty() ? Answer::dismissed : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // The answer has been taken from the script before this call, so a retry that fails and
        // asks again gets the next one.
        model->answerSaveFailed(answer);
        // Leaving completes through the location signal and a retry keeps the flow going, so
        // dismissal is the one answer that has to end the wait here.
        if (answer == Answer::dismissed)
            ended.complete();
    }

    // The container keeps the one fake it was given: a new case starts from a clean record.
    void resetSync()
    {
        sync->workspaceSyncs.clear();
        sync->pushes.clear();
        sync->workspaceOutcomes.clear();
    }

    // The feed is created on first use by whichever side asks for it, the model's subscription or
    // this push. Events run afterwards, so the model has seen the record when this returns.
    void deliverBoard(const QString &id, const BoardEntityChanges &changes = {})
    {
        boards[id].push(test::sharedBoard(id, changes));
        processPendingEvents();
    }

    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<FakeBoardSyncService> sync = std::make_shared<FakeBoardSyncService>();
    // Declared before the container whose overrides use them. Members are destroyed in reverse
    // order, so the feeds outlive the container.
    std::map<QString, EditFeed<BoardEntityPtr>> boards;
    std::map<QString, EditFeed<BoardTiles>> tiles;
    // The board and tile providers pick the feed by id, so a model sees just the records pushed
    // for the board it was opened with.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        boardProvider.overrideWith([this](Ref &, const QString &id) { return boards[id].stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) { return tiles[id].stream(); }),
    }};
    // Declared after the container it works on, so it would be destroyed first even without the
    // reset in TearDown().
    std::unique_ptr<BoardEditScreenModel> model;
    std::vector<QString> locations;
    // Scripted answers, taken from the front, one for each dialog.
    std::deque<Answer> answers;
    int dialogs = 0;
    // A location was requested or the dialog was answered without retry.
    Completion ended;
};

// Ids and the e-mail come in raw and must be percent-encoded in the routes, or their characters
// would be read as part of the route itself.
TEST_F(BoardEditScreenModelTest, TheWorkspaceAndPreviewRoutesCarryEncodedValues)
{
    struct Case {
        const char *name;
        QString boardId;
        std::optional<QString> workspace;
        Clearable<QString> email;
        QString workspaceRoute;
        QString previewRoute;
    };
    // In "p 1/ü?&" the space becomes %20, the slash %2F and the ü its two UTF-8 bytes %C3%BC, so
    // the id stays one path segment. The plus in the e-mail becomes %2B, because a bare plus in a
    // query is often read as a space. Without a workspace both routes are empty, even when the
    // board has an e-mail.
    const Case cases[] = {
        {"plain workspace, no e-mail", "b1", QString("p1"), std::nullopt, "/manage-patients/p1",
         "/board/b1?workspace=p1"},
        {"characters that need encoding", "b 1", QString::fromUtf8("p 1/ü?&"), std::nullopt,
         "/manage-patients/p%201%2F%C3%BC%3F%26", "/board/b%201?workspace=p%201%2F%C3%BC%3F%26"},
        {"with an e-mail", "b1", QString("p1"), QString("a+b@c.d"), "/manage-patients/p1?email=a%2Bb%40c.d",
         "/board/b1?workspace=p1"},
        {"with an empty e-mail", "b1", QString("p1"), QString(""), "/manage-patients/p1", "/board/b1?workspace=p1"},
        {"outside a workspace", "b1", std::nullopt, QString("a@b.c"), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.boardId, c.workspace);
        // Several cases share the id "b1", so the record is pushed anew to replace the e-mail of
        // the case before.
        deliverBoard(c.boardId, {.remoteCounterpartEmail = c.email});
        EXPECT_EQ(model->workspaceRoute(), c.workspaceRoute);
        EXPECT_EQ(model->previewRoute(), c.previewRoute);
    }
}

// Runs the save against scripted sync outcomes and dialog answers, and counts syncs and dialogs to
// show how often the flow went round.
TEST_F(BoardEditScreenModelTest, TheWorkspaceSaveLeavesOnSuccessAndAsksWhenTheSyncFails)
{
    using Outcome = FakeBoardSyncService::WorkspaceOutcome;
    struct Case {
        const char *name;
        std::vector<Outcome> outcomes;
        std::vector<Answer> answers;
        // One for the save itself plus one for each retry.
        std::size_t syncs;
        int dialogs;
        bool leaves;
        // Stays true after a successful sync, when the editor is on its way out. It is false once
        // a failure has been answered with leave or dismissed.
        bool savingAtEnd;
    };
    // In the case that fails each time, three syncs raise three dialogs, answered with retry,
    // retry and dismissed, so the editor stays. In the last case the first sync throws, the one
    // dialog is answered with retry and the second sync succeeds: 2 syncs, 1 dialog and a
    // location.
    const Case cases[] = {
        {"success", {FakeBoardSyncService::synced()}, {}, 1, 0, true, true},
        {"a throwing sync, then leave", {FakeBoardSyncService::throwing()}, {Answer::leave}, 1, 1, true, false},
        {"failed boards, then leave", {FakeBoardSyncService::failedBoards(2)}, {Answer::leave}, 1, 1, true, false},
        {"failed boards, dismissed", {FakeBoardSyncService::failedBoards(1)}, {Answer::dismissed}, 1, 1, false, false},
        {"retry twice, failing each time",
         {FakeBoardSyncService::throwing(), FakeBoardSyncService::failedBoards(1), FakeBoardSyncService::throwing()},
         {Answer::retry, Answer::retry, Answer::dismissed},
         3,
         3,
         false,
         false},
        {"a retry that succeeds",
         {FakeBoardSyncService::throwing(), FakeBoardSyncService::synced()},
         {Answer::retry},
         2,
         1,
         true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSync();
        // The outcomes have to be in place before the save starts, since its first sync already
        // uses one.
        sync->workspaceOutcomes.assign(c.outcomes.begin(), c.outcomes.end());
        answers.assign(c.answers.begin(), c.answers.end());
        dialogs = 0;
        locations.clear();
        // The object from the previous case is already completed and would end the wait below at
        // once.
        ended = Completion();
        // The space in the id tells the two uses apart: the sync must receive "p 1", the route
        // "p%201".
        open(QStringLiteral("b1"), QStringLiteral("p 1"));
        deliverBoard(QStringLiteral("b1"), {.remoteCounterpartEmail = QStringLiteral("k@x.y")});

        model->saveWorkspace();
        test::runWithin(completionOf(ended));
        // The wait ends as soon as the location is requested or the dialog is dismissed; this lets
        // the rest of the flow finish before its final state is read.
        processPendingEvents();

        EXPECT_EQ(sync->workspaceSyncs.size(), c.syncs);
        for (const QString &recipient : sync->workspaceSyncs)
            EXPECT_EQ(recipient, QStringLiteral("p 1"));
        EXPECT_EQ(dialogs, c.dialogs);
        // One location or none. The @ of the e-mail is encoded as %40.
        EXPECT_EQ(locations,
                  c.leaves ? std::vector<QString>{"/manage-patients/p%201?email=k%40x.y"} : std::vector<QString>{});
        EXPECT_EQ(model->savingWorkspace(), c.savingAtEnd);
        EXPECT_TRUE(sync->pushes.empty()) << "a workspace save pushes no single board";
    }
}

// With nobody connected to the dialog signal no answer can arrive, so the model has to end the
// save by itself instead of waiting forever.
TEST_F(BoardEditScreenModelTest, WithoutAViewAFailedSaveStaysInTheEditor)
{
    sync->workspaceOutcomes.push_back(FakeBoardSyncService::throwing());
    open(QStringLiteral("b1"), QStringLiteral("p"), false);
    deliverBoard(QStringLiteral("b1"));
    std::vector<bool> saving;
    // Stands in for the fixture's Completion, which would not be completed here: there is neither
    // a location nor a dialog answer.
    Completion stopped;
    QObject::connect(model.get(), &BoardEditScreenModel::savingChanged, [&](bool on) {
        saving.push_back(on);
        if (!on)
            stopped.complete();
    });

    model->saveWorkspace();
    test::runWithin(completionOf(stopped));
    processPendingEvents();
    // Switched on once and off once, with no repeated report in between.
    EXPECT_EQ(saving, (std::vector<bool>{true, false}));
    EXPECT_FALSE(model->savingWorkspace());
    EXPECT_TRUE(locations.empty());
    EXPECT_EQ(sync->workspaceSyncs.size(), 1u);
}

// Both ways of leaving go through the same save, so a second request must be dropped while the
// first is under way.
TEST_F(BoardEditScreenModelTest, SaveAndBackDuringARunningSaveStartNoSecondSync)
{
    open(QStringLiteral("b1"), QStringLiteral("p"));
    deliverBoard(QStringLiteral("b1"));
    // Keeps the first sync from finishing, so the calls below really meet a running save.
    sync->workspaceHeld.holding = true;

    model->saveWorkspace();
    // Set during the call, before any event runs; the calls that follow at once depend on it.
    EXPECT_TRUE(model->savingWorkspace());
    model->leave(); // the back gesture
    model->saveWorkspace();
    processPendingEvents();
    // Three requests, one sync, and no location while that sync is held.
    EXPECT_EQ(sync->workspaceSyncs.size(), 1u);
    EXPECT_TRUE(locations.empty());

    // The held sync now finishes and the save that was waiting for it leaves the editor.
    sync->workspaceHeld.release();
    test::runWithin(completionOf(ended));
    EXPECT_EQ(sync->workspaceSyncs.size(), 1u);
    // One location, although leaving was asked for three times.
    EXPECT_EQ(locations, std::vector<QString>{"/manage-patients/p"});
}

// Without a workspace there is no save to wait for: the board is handed over for its push and the
// editor leaves.
TEST_F(BoardEditScreenModelTest, LeavingOutsideAWorkspacePushesOnceAndOpensTheBoard)
{
    struct Case {
        const char *name;
        QString boardId;
        BoardEntityChanges changes;
        QString location;
    };
    // For "b/1 x" the push gets the raw id, while the location carries %2F for the slash and %20
    // for the space.
    const Case cases[] = {
        {"own board", "b1", {}, "/board/b1"},
        {"an id that needs encoding", "b/1 x", {}, "/board/b%2F1%20x"},
        // Save still leaves a protected board and asks for its push.
        {"locked board", "b2", {.isLocked = true}, "/board/b2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSync();
        locations.clear();
        open(c.boardId);
        deliverBoard(c.boardId, c.changes);

        model->leave();
        // One pass over the events has to be enough for both the push and the location; there is
        // no Completion to wait on here.
        processPendingEvents();
        // Compares the whole list, so a second push or a push of another board would fail too.
        EXPECT_EQ(sync->pushes, std::vector<QString>{c.boardId});
        EXPECT_EQ(locations, std::vector<QString>{c.location});
        EXPECT_TRUE(sync->workspaceSyncs.empty());
    }
}

// The same call is made on an editor without a workspace and on one with it.
TEST_F(BoardEditScreenModelTest, PreviewOpensTheBoardAsThePatientSeesItOnlyInsideAWorkspace)
{
    open(QStringLiteral("b1"));
    deliverBoard(QStringLiteral("b1"));
    model->openPreview();
    EXPECT_TRUE(locations.empty());

    // The list was checked to be empty just before, so the location found below comes from this
    // second editor.
    open(QStringLiteral("b1"), QStringLiteral("p"));
    model->openPreview();
    EXPECT_EQ(locations, std::vector<QString>{"/board/b1?workspace=p"});
    // A preview just navigates: it neither pushes the board nor saves the workspace.
    EXPECT_TRUE(sync->pushes.empty());
    EXPECT_TRUE(sync->workspaceSyncs.empty());
}

// Takes one model through no record yet, a record, a missing board, a returning board and a stream
// error.
TEST_F(BoardEditScreenModelTest, TheBoardPageFollowsTheRecordAndAReturningBoardReopensTheEditor)
{
    open(QStringLiteral("b1"));
    // Nothing has been pushed yet. This differs from a null record, which means the board is gone
    // and gives the not-found page.
    EXPECT_EQ(model->pageKind(), PageKind::loading);
    QSignalSpy changes(model.get(), &BoardEditScreenModel::boardChanged);

    deliverBoard(QStringLiteral("b1"));
    EXPECT_EQ(model->pageKind(), PageKind::editor);
    ASSERT_NE(model->board(), nullptr);
    // The look exists together with the board and goes away with it, so it has to be checked
    // before use whenever the board may be missing.
    ASSERT_TRUE(model->look().has_value());

    boards[QStringLiteral("b1")].push(nullptr); // deleted elsewhere
    processPendingEvents();
    EXPECT_EQ(model->pageKind(), PageKind::notFound);
    EXPECT_EQ(model->board(), nullptr);
    EXPECT_FALSE(model->look().has_value());

    // The stream is still followed after a null record, so no new model is needed to get the
    // editor back.
    deliverBoard(QStringLiteral("b1"), {.name = QStringLiteral("Back again")});
    EXPECT_EQ(model->pageKind(), PageKind::editor);
    EXPECT_EQ(model->board()->name, QStringLiteral("Back again"));
    // One for each of the three records so far; a lower bound, as further reports do no harm.
    EXPECT_GE(changes.count(), 3);

    // An error after a good record replaces the editor page instead of leaving the last board on
    // show.
    boards[QStringLiteral("b1")].fail();
    processPendingEvents();
    EXPECT_EQ(model->pageKind(), PageKind::failed);
    EXPECT_EQ(model->boardErrorText(), QStringLiteral("store unreadable"));
}

// Board and tiles come from separate streams, so a failure in one must not decide what the other
// shows.
TEST_F(BoardEditScreenModelTest, ATileStreamErrorShowsInTheTileListWhileThePageStaysTheEditor)
{
    open(QStringLiteral("b1"));
    deliverBoard(QStringLiteral("b1"));
    // The board is here and its tiles are not: the page is already the editor while the list is
    // still loading.
    EXPECT_EQ(model->tilesKind(), TilesKind::loading);
    EXPECT_TRUE(model->tiles().empty());

    tiles[QStringLiteral("b1")].push(BoardTiles{editTile("t1"), editTile("t2")});
    processPendingEvents();
    EXPECT_EQ(model->tilesKind(), TilesKind::ready);
    EXPECT_EQ(model->tiles().size(), 2u);

    // Attached after the first tiles arrived, so the signals counted below belong to the failure.
    QSignalSpy tileSignals(model.get(), &BoardEditScreenModel::tilesChanged);
    tiles[QStringLiteral("b1")].fail();
    processPendingEvents();
    EXPECT_GE(tileSignals.count(), 1);
    EXPECT_EQ(model->tilesKind(), TilesKind::failed);
    EXPECT_EQ(model->tilesErrorText(), QStringLiteral("store unreadable"));
    // The two tiles shown before are dropped, so a failed list does not keep showing old content.
    EXPECT_TRUE(model->tiles().empty());
    EXPECT_EQ(model->pageKind(), PageKind::editor);
}

// Plays short scripts of reports from the grid and the toolbar, then compares the final state and
// the exact number of change signals.
TEST_F(BoardEditScreenModelTest, TheSelectionWiringKeepsTheModeAndResetsItOnEveryExit)
{
    enum class Step { on, off, count3, count0, openBatch, exit };
    struct Expect {
        bool multiSelect;
        int count;
        bool batchOpen;
        // Whether the record of fields changed in the batch panel is empty; leaving multi-select
        // has to clear it along with the panel.
        bool fieldsEmpty;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        Expect state;
        // An exact count: a report that changes nothing must send no signal, and an exit that
        // resets several values must send one.
        int signalCount;
    };
    // When the grid ends multi-select, turning it on and the count send one signal each, the batch
    // step two and the exit one, which makes 5. In the repeated case four reports send 2, as the
    // second of each pair brings nothing new. A count of 0 is a change like any other and does not
    // end the mode.
    const Case cases[] = {
        {"multi-select starts", {Step::on}, {true, 0, false, true}, 1},
        {"a repeated report changes nothing",
         {Step::on, Step::on, Step::count3, Step::count3},
         {true, 3, false, true},
         2},
        {"the count alone", {Step::count3}, {false, 3, false, true}, 1},
        {"the grid ends multi-select",
         {Step::on, Step::count3, Step::openBatch, Step::off},
         {false, 0, false, true},
         5},
        {"off while off changes nothing", {Step::off}, {false, 0, false, true}, 0},
        {"cancel from the toolbar", {Step::on, Step::count3, Step::openBatch, Step::exit}, {false, 0, false, true}, 5},
        {"starting keeps the count and the panel",
         {Step::count3, Step::openBatch, Step::on},
         {true, 3, true, false},
         4},
        {"a count of 0 alone keeps the mode", {Step::on, Step::count3, Step::count0}, {true, 0, false, true}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so the mode, the count and the panel start from their initial
        // state. No board is delivered, as this state does not depend on it.
        open(QStringLiteral("b1"));
        QSignalSpy changed(model.get(), &BoardEditScreenModel::selectionChanged);
        for (const Step step : c.steps) {
            switch (step) {
            case Step::on:
                model->onMultiSelectChanged(true);
                break;
            case Step::off:
                model->onMultiSelectChanged(false);
                break;
            case Step::count3:
                model->onSelectionCountChanged(3);
                break;
            case Step::count0:
                model->onSelectionCountChanged(0);
                break;
            case Step::openBatch:
                // Opening and one change: two reports.
                model->openBatchEditPanel({});
                // The edit itself does nothing; the two named keys are what must turn up among the
                // changed fields.
                model->changeBatch({batch_key::shape, batch_key::textColor}, [](TileBatchValues &) {});
                break;
            case Step::exit:
                // The toolbar's way out has to leave the same state as the grid reporting that
                // multi-select is off.
                model->exitMultiSelect();
                break;
            }
        }
        EXPECT_EQ(model->multiSelect(), c.state.multiSelect);
        EXPECT_EQ(model->selectionCount(), c.state.count);
        EXPECT_EQ(model->batchPanelOpen(), c.state.batchOpen);
        EXPECT_EQ(model->batchChangedFields().isEmpty(), c.state.fieldsEmpty);
        // Read at the end with no events run in between, so the signals have to be sent during the
        // calls.
        EXPECT_EQ(changed.count(), c.signalCount);
    }
}

} // namespace
} // namespace kivoru
