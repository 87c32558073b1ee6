// A group drag's placement plan at its worst: on a full 16 x 8 board the search for places of
// the tiles the group lands on spends its whole step budget before it refuses. Measured in one
// run against a warm frame of the board editor's grid of 120 tiles, as the plan is made again
// for every frame of a drag; prints the ratio of the plan to the frame.

#include "edit_grid_frame.h"
#include "median_reporter.h"

#include "presentation/board_edit/grid_placement.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace kivoru {
namespace {

TileEntityPtr placementBenchTile(const QString &id, int column, int row, int columnSpan = 1)
{
    return std::make_shared<const TileEntity>(TileEntity{.id = id,
                                                         .boardId = QStringLiteral("b"),
                                                         .wordHebrew = QStringLiteral("w"),
                                                         .wordCategory = WordCategory::noun,
                                                         .gridColumn = column,
                                                         .gridRow = row,
                                                         .gridColumnSpan = columnSpan,
                                                         .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                         .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
}

struct ExhaustingMove {
    std::vector<TileEntityPtr> tiles;
    QSet<QString> selected;
};

// Every cell covered. Seven pairs of selected tiles stand over 2 x 1 tiles; moved one row down
// they leave each of those tiles its pair back. One more selected tile stands over a 2 x 1 tile
// in the bottom corner and leaves two cells apart: that tile, placed last, never fits, so the
// search tries every order of the seven over the seven pairs (13,700 steps) and runs out.
ExhaustingMove exhaustingMove()
{
    ExhaustingMove move;
    std::vector<std::vector<bool>> covered(8, std::vector<bool>(16, false));
    const auto add = [&](const QString &id, int column, int row, int columnSpan, bool selected) {
        move.tiles.push_back(placementBenchTile(id, column, row, columnSpan));
        for (int c = column; c < column + columnSpan; ++c)
            covered[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = true;
        if (selected)
            move.selected.insert(id);
    };
    // Pairs at columns 0, 3, 6, 9, 12 of rows 0-1 and columns 0, 3 of rows 3-4.
    const int pairs[7][2] = {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {12, 0}, {0, 3}, {3, 3}};
    for (int i = 0; i < 7; ++i) {
        const int column = pairs[i][0];
        const int row = pairs[i][1];
        add(QStringLiteral("s%1a").arg(i), column, row, 1, true);
        add(QStringLiteral("s%1b").arg(i), column + 1, row, 1, true);
        add(QStringLiteral("d%1").arg(i), column, row + 1, 2, false);
    }
    add(QStringLiteral("anchor"), 14, 6, 1, true);
    add(QStringLiteral("last"), 14, 7, 2, false);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            if (!covered[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                add(QStringLiteral("f%1_%2").arg(column).arg(row), column, row, 1, false);
    return move;
}

void exhaustedGroupMovePlan(benchmark::State &state)
{
    const ExhaustingMove move = exhaustingMove();
    const QString anchor = QStringLiteral("anchor");
    for (auto _ : state) {
        GroupMoveSearchStats stats;
        auto plan = GridPlacement::computeGroupMovePlan(move.tiles, 16, 8, move.selected, anchor, 14, 7, &stats);
        benchmark::DoNotOptimize(plan);
        if (plan.has_value() || stats.steps <= GridPlacement::kGroupMoveStepBudget) {
            state.SkipWithError("the move did not spend the whole step budget");
            break;
        }
        state.counters["steps"] = stats.steps;
    }
}

void warmEditGridFrame(benchmark::State &state)
{
    QImage image = editFrameImage();
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache);
    grid->render(&image);
    for (auto _ : state)
        grid->render(&image);
}

} // namespace
} // namespace kivoru

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace kivoru;
    registerMillisecondBenchmark("exhausted_group_move_plan", exhaustedGroupMovePlan);
    registerMillisecondBenchmark("warm_edit_grid_frame", warmEditGridFrame);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "exhausted_group_move_plan", "warm_edit_grid_frame",
                     "exhausted group-move plan / warm edit grid frame");
    return 0;
}
