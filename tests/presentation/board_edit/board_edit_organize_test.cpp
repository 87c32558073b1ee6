// Organizing a board from the editor over a real store: every tile written with one history
// entry, nothing for an empty board, the help bubble for an organized one.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/repository_providers.h"
#include "presentation/board_settings/board_settings_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using Cell = std::pair<int, int>;

// Opens the editor on a board with tiles in chosen cells and compares where each tile stands
// before and after organizing.
class BoardEditOrganizeTest : public test::BoardSettingsFixture {
protected:
    // Releases the model and drains its queued work while the base fixture's container is still
    // alive.
    ~BoardEditOrganizeTest() override
    {
        model.reset();
        test::processPendingEvents();
    }

    // A 3 x 3 board with tiles at the given cells; the editor opens once they have arrived.
    BoardEditScreenModel &open(const std::vector<Cell> &cells, const QString &boardId = QStringLiteral("b1"))
    {
        // Kept in the fixture, because the tests pass it to entries() and to the undo service
        // after open() returns.
        id = boardId;
        add(test::namedBoard(id, QStringLiteral("Board"), {.gridColumns = 3, .gridRows = 3}));
        // Tile ids carry the board id, as in "b1-t0" and "b1-t1", so tiles of different boards
        // cannot collide.
        for (std::size_t i = 0; i < cells.size(); ++i)
            test::runWithin(container.read(tileRepositoryProvider)
                                ->createTile(TileEntity{.id = id + QStringLiteral("-t%1").arg(i),
                                                        .boardId = id,
                                                        .wordHebrew = QStringLiteral("w%1").arg(i),
                                                        .gridColumn = cells[i].first,
                                                        .gridRow = cells[i].second}));
        model = std::make_unique<BoardEditScreenModel>(container, BoardEditScreenArguments{id, std::nullopt});
        // With an empty cell list the size condition already holds for an empty tile list, so the
        // wait ends as soon as the board is there.
        EXPECT_TRUE(
            test::waitUntil([&] { return model->board() != nullptr && model->tiles().size() == cells.size(); }));
        return *model;
    }

    // Keyed by tile id, so two results are equal when each tile stands in the same cell, whatever
    // the order of the list.
    std::map<QString, Cell> shownCells() const
    {
        std::map<QString, Cell> cells;
        for (const TileEntityPtr &tile : model->tiles())
            cells[tile->id] = {tile->gridColumn, tile->gridRow};
        return cells;
    }

    QString id;
    std::unique_ptr<BoardEditScreenModel> model;
};

// Stores a new layout once, asks again when nothing is left to do, and then undoes the first step.
TEST_F(BoardEditOrganizeTest, AScatteredBoardIsOrganizedWithOneEntryAndOneUndoPutsItBack)
{
    // Cells are column first, then row: "b1-t0" stands at (2, 2), "b1-t1" at (0, 2) and "b1-t2" at
    // (1, 1).
    open({{2, 2}, {0, 2}, {1, 1}});
    // A copy that serves twice: as the state organizing must change, and as the state the undo
    // must restore exactly.
    const std::map<QString, Cell> scattered = shownCells();
    QSignalSpy toasts(model.get(), &BoardEditScreenModel::toastRequested);
    QSignalSpy organizedAlready(model.get(), &BoardEditScreenModel::alreadyOrganized);

    model->organizeBoard();
    // Waits for any difference from the start and does not pin the cells chosen by the layout.
    ASSERT_TRUE(test::waitUntil([&] { return shownCells() != scattered; }));
    ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.front().at(0).toString(), QStringLiteral("Board organized successfully"));
    EXPECT_EQ(entries(id), 1);
    const std::map<QString, Cell> organized = shownCells();
    // Three ids before and after, so no tile was lost on the way.
    EXPECT_EQ(organized.size(), 3u);

    // Organizing again finds nothing to do: the help bubble, no write, no entry.
    model->organizeBoard();
    // Checked right after the call, so the signal has to be sent synchronously, and the entry
    // count stays at 1.
    EXPECT_EQ(organizedAlready.size(), 1);
    EXPECT_EQ(entries(id), 1);

    ASSERT_TRUE(test::valueWithin(container.read(undoRedoServiceProvider)->undo(id)));
    // A single undo moves all three tiles back, which shows that they share one entry.
    EXPECT_TRUE(test::waitUntil([&] { return shownCells() == scattered; }));
}

// An empty board is kept apart from an organized one: it does not even ask for the help bubble.
TEST_F(BoardEditOrganizeTest, AnEmptyBoardWritesNothingAndSaysNothing)
{
    open({});
    QSignalSpy toasts(model.get(), &BoardEditScreenModel::toastRequested);
    QSignalSpy organizedAlready(model.get(), &BoardEditScreenModel::alreadyOrganized);
    model->organizeBoard();
    // Lets anything queued by the call run first, as checks that nothing happened would otherwise
    // pass too early.
    test::processPendingEvents();
    EXPECT_EQ(organizedAlready.size(), 0);
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_EQ(entries(id), 0);
}

// The tiles and the history entry must be stored together or not at all.
TEST_F(BoardEditOrganizeTest, AFailedStoreLeavesTheTilesAndSaysSo)
{
    open({{2, 2}, {0, 2}});
    const std::map<QString, Cell> scattered = shownCells();
    // Set after the board is open and its cells are recorded, so the setup writes are not
    // affected.
    failHistoryWrites();
    QSignalSpy failed(model.get(), &BoardEditScreenModel::changeNotSaved);
    model->organizeBoard();
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() == 1; }));
    test::processPendingEvents();
    // Still the starting cells (2, 2) and (0, 2), after late updates had their chance to arrive.
    EXPECT_EQ(shownCells(), scattered);
    EXPECT_EQ(entries(id), 0);
}

} // namespace
} // namespace kivoru
