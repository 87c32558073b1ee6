// A frame of the board editor's grid during a group drag over a full board of 120 tiles (the drop
// plan, the outlines and the paint, with the target moving to another cell every frame) against
// a still warm frame of the same grid, with their ratio. The board is 15 x 8, the largest row
// count an editor board has: every frame's plan moves the group and the tiles it covers.

#include "edit_grid_frame.h"
#include "median_reporter.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace kivoru {

namespace {

// Selects the tiles as taps do: the first alone, the second starts the multi-selection with
// both, each further one joins it.
void selectTilesInOrder(EditTileGrid &grid, const std::vector<QString> &ids)
{
    grid.selection()->setMultiSelectMode(false);
    for (const QString &id : ids)
        grid.selection()->handleTileTap(id);
}

constexpr int kDragColumns = 15;
constexpr int kDragRows = 8;

void sendDragMouse(EditTileGrid &grid, QEvent::Type type, const QPointF &at)
{
    EditGridCanvas *canvas = grid.canvas();
    const QPointF local = canvas->mapFrom(&grid, at);
    QMouseEvent event(type, local, canvas->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &event);
}

void editStillFrame(benchmark::State &state)
{
    QImage image = editFrameImage();
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache, kDragColumns, kDragRows);
    grid->render(&image);
    for (auto _ : state)
        grid->render(&image);
}

void editGroupDragFrame(benchmark::State &state)
{
    QImage image = editFrameImage();
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache, kDragColumns, kDragRows);
    EditTileGridInputs inputs = grid->inputs();
    inputs.multiSelectMode = true;
    grid->setInputs(inputs);
    // A group of four tiles around the middle of the board: columns 4 and 5 of rows 3 and 4.
    const auto idAt = [](int column, int row) { return QString::number(row * kDragColumns + column); };
    selectTilesInOrder(*grid, {idAt(4, 3), idAt(5, 3), idAt(4, 4), idAt(5, 4)});
    grid->render(&image);
    const QPointF from = grid->cellRectInWidget(4, 3).center();
    sendDragMouse(*grid, QEvent::MouseButtonPress, from);
    // The drag starts after the long press (real time here).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (!grid->dragState() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!grid->dragState()) {
        state.SkipWithError("the drag did not start");
        return;
    }
    int step = 0;
    int refused = 0;
    for (auto _ : state) {
        // Another cell every frame: the plan and the outlines are computed again.
        const int column = 2 + step % 6;
        const int row = 1 + (step / 6) % 5;
        ++step;
        grid->dragPointerTo(grid->cellRectInWidget(column, row).center());
        grid->render(&image);
        for (const DropOutline &outline : grid->dropPreviewsNow())
            if (outline.kind == DropOutlineKind::refused) {
                ++refused;
                break;
            }
    }
    // The own cells (one frame in 30) are refused; every other target moves the group.
    state.counters["refused_frames"] = refused;
    sendDragMouse(*grid, QEvent::MouseButtonRelease, from);
}

} // namespace
} // namespace kivoru

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace kivoru;
    registerMillisecondBenchmark("edit_still_warm_frame", editStillFrame);
    registerMillisecondBenchmark("edit_group_drag_frame", editGroupDragFrame);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "edit_group_drag_frame", "edit_still_warm_frame", "group drag frame / still warm frame");
    return 0;
}
