// Paints the board editor's grid of a 12 x 10 board of 120 tiles with pictures and labels into a
// QImage: the first frame (laid out, pictures decoded, labels fitted, backgrounds made), a warm
// frame, and the same 120 decoded pictures and labels drawn with plain QPainter calls, with the
// ratio of the warm frame to the plain one.

#include "edit_grid_frame.h"
#include "median_reporter.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

void editFirstFrame(benchmark::State &state)
{
    QImage image = editFrameImage();
    for (auto _ : state) {
        TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
        clearTilePainterCaches();
        const auto start = std::chrono::steady_clock::now();
        const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache);
        grid->render(&image);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void editWarmFrame(benchmark::State &state)
{
    QImage image = editFrameImage();
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache);
    grid->render(&image);
    for (auto _ : state)
        grid->render(&image);
}

// The same decoded pictures and the same labels at their fitted sizes, in the cells the grid
// lays out, drawn with one drawImage and one drawText each.
void editPlainFrame(benchmark::State &state)
{
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    const std::unique_ptr<EditTileGrid> grid = makeEditGrid(cache);
    const TilePaintStyle style = grid->cellStyle();
    struct Plain {
        QImage image;
        QRectF imageRect;
        QString label;
        QFont font;
        QRectF labelRect;
    };
    std::vector<Plain> plain;
    for (const TileGridCell &cell : grid->canvas()->content().tiles) {
        const QRectF rect = cell.rect.translated(grid->canvas()->mapTo(grid.get(), QPoint(0, 0)));
        const TileLayout layout = tileLayoutFor(rect, *cell.tile, true, style);
        const QSize box = tilePictureBoxSize(rect, *cell.tile, true, style);
        Plain p;
        p.image = cache.pictureNow({PictureOrigin::asset, cell.tile->imagePath}, box).image;
        p.imageRect = QRectF(layout.pictureViewport.center().x() - p.image.width() / 2.0, layout.pictureViewport.top(),
                             p.image.width(), p.image.height());
        p.label = formatTileLabel(cell.tile->wordHebrew);
        p.font = tileLabelFont(fittedLabelSize(p.label, layout.labelBox.size()));
        p.labelRect = layout.labelBox;
        plain.push_back(std::move(p));
    }
    QImage image = editFrameImage();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xFA, 0xF8, 0xF5));
        painter.setPen(Qt::black);
        for (const Plain &p : plain) {
            painter.drawImage(p.imageRect, p.image);
            painter.setFont(p.font);
            painter.drawText(p.labelRect, Qt::AlignHCenter | Qt::AlignTop, p.label);
        }
    }
}

} // namespace
} // namespace kivoru

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace kivoru;
    registerMillisecondBenchmark("edit_first_frame", editFirstFrame)->UseManualTime();
    registerMillisecondBenchmark("edit_warm_frame", editWarmFrame);
    registerMillisecondBenchmark("plain_qpainter_frame", editPlainFrame);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "edit_warm_frame", "plain_qpainter_frame",
                     "warm edit grid frame / plain QPainter frame");
    return 0;
}
