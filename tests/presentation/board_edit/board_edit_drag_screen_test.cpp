/*
 * Drags one tile onto another in the real editor screen and checks what is shown, what reaches the
 * history and what happens when storing fails. The board and its tiles come from two stream feeds,
 * the history is a recording fake, and a manual clock controls time. A test opens the screen,
 * sends mouse events to the canvas, reads the cells at once, then settles pending work and reads
 * them again. The feeds do not echo a stored move, so the cells seen after settling come from the
 * editor itself.
 */
#include "presentation/board_edit/board_edit_screen.h"

#include "data/providers/board_sync_providers.h"
#include "data/providers/service_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/services/undo_redo_service.h"
#include "platform/preferences.h"
#include "presentation/board/board_providers.h"
#include "presentation/board_edit/board_edit_grid_area.h"
#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/app_toast.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/fake_board_sync_service.h"
#include "support/fake_user_settings_repository.h"
#include "support/idle_undo_redo_service.h"
#include "support/in_memory_preferences.h"
#include "support/manual_ui_clock.h"
#include "support/scoped_data_directory.h"
#include "support/stream_feed.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::processPendingEvents;

// The editor's history: stores moves (or fails to, storing nothing) and counts undo and redo.
class DragScreenHistory : public test::IdleUndoRedoService {
public:
    // Read when a store begins, so a test sets it before the drop.
    bool failStores = false;
    // One element per stored drop: first holds the tiles before the move, second the same tiles
    // after it.
    std::vector<std::pair<std::vector<TileEntity>, std::vector<TileEntity>>> storedMoves;
    int undos = 0;

    QCoro::Task<> storeMoveTiles(QString, std::vector<TileEntity> before, std::vector<TileEntity> after) override
    {
        // The throw happens inside a coroutine, so it surfaces where the task is awaited, not at
        // the call. It comes before the recording, so a failed store leaves no trace in
        // storedMoves.
        if (failStores)
            throw std::runtime_error("injected");
        storedMoves.emplace_back(std::move(before), std::move(after));
        co_return;
    }
    QCoro::Task<bool> undo(QString) override
    {
        ++undos;
        co_return true;
    }
};

class BoardEditDragScreenTest : public testing::Test {
protected:
    // The earlier instance is kept before the in-memory one takes its place, since the preferences
    // are global to the process.
    BoardEditDragScreenTest() : previousPreferences(Preferences::instance()) { Preferences::setInstance(preferences); }
    ~BoardEditDragScreenTest() override
    {
        // The screen goes first, while its container and the test preferences still exist. Toasts
        // are reached through a global list and not through the screen, so they are deleted
        // separately, and the old preferences return last.
        screen.reset();
        for (AppToastView *toast : AppToast::active())
            delete toast;
        processPendingEvents();
        Preferences::setInstance(previousPreferences);
    }

    void open()
    {
        BoardEditScreenHooks hooks;
        hooks.go = [](QWidget *, const QString &) {};
        screen = std::make_unique<BoardEditScreen>(container,
                                                   BoardEditScreenArguments{QStringLiteral("b1"), std::nullopt}, hooks);
        setLocalizationScope(screen.get(), QLocale(QStringLiteral("en")));
        screen->resize(1280, 800);
        screen->show();
        // The data is pushed after the screen is shown, so the board and its tiles arrive as
        // stream events and are on the grid only after settle().
        boards.push(test::sharedBoard(QStringLiteral("b1"), {}));
        tiles.push({std::make_shared<const TileEntity>(TileEntity{
                        .id = QStringLiteral("a"), .boardId = QStringLiteral("b1"), .gridColumn = 0, .gridRow = 0}),
                    std::make_shared<const TileEntity>(TileEntity{
                        .id = QStringLiteral("b"), .boardId = QStringLiteral("b1"), .gridColumn = 1, .gridRow = 0})});
        settle();
    }

    void settle()
    {
        // One round can queue work for the next, for example when a coroutine resumes and starts
        // another step, so several rounds run before the clock moves.
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
        // Timed work advances with the manual clock alone; the last round delivers what the 400 ms
        // brought due.
        clock.advance(400ms);
        processPendingEvents();
    }

    // Drags tile "a" onto the cell of "b" with the mouse.
    void dragAOntoB()
    {
        EditTileGrid *grid = screen->gridArea()->grid();
        EditGridCanvas *canvas = grid->canvas();
        // Points are given in the grid's coordinates and mapped to the canvas, which receives the
        // events. As Qt reports it, a move has no causing button but the left one held, and a
        // release has the left one as cause and none held.
        const auto send = [canvas, grid](QEvent::Type type, QPointF at) {
            const QPointF local = canvas->mapFrom(grid, at);
            QMouseEvent event(type, local, canvas->mapToGlobal(local),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QCoreApplication::sendEvent(canvas, &event);
        };
        const QPointF from = grid->cellRectInWidget(0, 0).center();
        const QPointF to = grid->cellRectInWidget(1, 0).center();
        send(QEvent::MouseButtonPress, from);
        // Time passes between press and first move, and a point halfway comes before the target,
        // so the canvas sees a movement and not one jump.
        clock.advance(100ms);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    }

    // Listed in the order of gridTiles(), not sorted by position: tile "a" is first, so a swap
    // reads {1, 0}, {0, 0}.
    std::vector<std::pair<int, int>> shownCells() const
    {
        std::vector<std::pair<int, int>> cells;
        for (const TileEntityPtr &tile : screen->gridArea()->grid()->gridTiles())
            cells.emplace_back(tile->gridColumn, tile->gridRow);
        return cells;
    }

    test::ManualUiClock clock;
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<Preferences> previousPreferences;
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::FakeBoardSyncService> sync = std::make_shared<test::FakeBoardSyncService>();
    std::shared_ptr<DragScreenHistory> history = std::make_shared<DragScreenHistory>();
    test::StreamFeed<BoardEntityPtr> boards;
    test::StreamFeed<BoardTiles> tiles;
    // Declared after the fakes and feeds that its overrides capture through this, and before the
    // screen, so that destruction runs from screen to container to fakes.
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        boardSyncServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<BoardSyncService> { return sync; }),
        undoRedoServiceProvider.overrideWith([this](Ref &) -> std::shared_ptr<UndoRedoService> { return history; }),
        boardProvider.overrideWith([this](Ref &, const QString &) { return boards.stream(); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &) { return tiles.stream(); }),
    }};
    std::unique_ptr<BoardEditScreen> screen;
};

TEST_F(BoardEditDragScreenTest, ADropIsStoredWithItsEntryAndAFailedStoreShowsTheStoredPlacesWithAToast)
{
    // The succeeding round comes first, so it can expect no toast at all; the failing round leaves
    // one behind for the destructor to delete.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the store fails" : "the store succeeds");
        history->failStores = fails;
        history->storedMoves.clear();
        open();
        ASSERT_EQ(shownCells(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
        dragAOntoB();
        if (!fails) {
            // Checked before settle(): the swap has to be visible before the store has answered.
            EXPECT_EQ(shownCells(), (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}})) << "shown at once";
        }
        settle();
        if (fails) {
            EXPECT_TRUE(history->storedMoves.empty());
            // Both tiles return to their stored cells, so the grid does not show a move that was
            // never saved.
            EXPECT_EQ(shownCells(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
            ASSERT_EQ(AppToast::active().size(), 1);
            EXPECT_EQ(AppToast::active().front()->message(),
                      QStringLiteral("The change could not be saved. Please try again."));
            EXPECT_EQ(AppToast::active().front()->type(), ToastType::error);
        } else {
            ASSERT_EQ(history->storedMoves.size(), 1u);
            // The displaced tile belongs to the move too: "a" goes from column 0 to 1 and "b" from
            // 1 to 0, both in a single store.
            EXPECT_EQ(history->storedMoves[0].first.size(), 2u);
            EXPECT_EQ(history->storedMoves[0].second[0].gridColumn, 1);
            EXPECT_EQ(history->storedMoves[0].second[1].gridColumn, 0);
            EXPECT_EQ(shownCells(), (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}}));
            EXPECT_TRUE(AppToast::active().isEmpty());
        }
        // Ends this round's screen before the next open() pushes the data again.
        screen.reset();
        processPendingEvents();
    }
}

} // namespace
} // namespace kivoru
