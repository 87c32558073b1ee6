// Paints a 12 x 10 board of 120 tiles with pictures and labels into a QImage with the tile
// painter: the first frame (pictures decoded, labels fitted, shadows made), a warm frame, and
// the same 120 decoded pictures and labels drawn with plain QPainter calls, with the ratio of
// the warm frame to the plain one.

#include "median_reporter.h"

#include "platform/app_directories.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace kivoru {
namespace {

// Columns and rows also set the tile count, 12 * 10 = 120, and the board size below divides evenly
// by both, giving cells of 120 by 90 pixels.
constexpr int kColumns = 12;
constexpr int kRows = 10;
constexpr QSize kBoard(1440, 900);

// Three parallel lists: index i names the same tile in each, so they must be filled together and
// keep the same length.
struct Board {
    std::vector<TileEntity> tiles;
    std::vector<QRectF> cells;
    std::vector<PictureKey> pictures;
};

// Built on the first call and kept until the program ends, so every benchmark draws the same
// tiles, cells and pictures.
const Board &board()
{
    static const Board b = [] {
        Board made;
        // Sorting by name keeps the choice of pictures the same from run to run. At least one PNG
        // must be present, because the number of files is a divisor below.
        QStringList files = QDir(assetsDirectory() + QStringLiteral("/images/kivoru"))
                                .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        const QStringList words = {QStringLiteral("שָׁלוֹם"),         QStringLiteral("אני רוצה"),  QStringLiteral("مرحبا"),
                                   QStringLiteral("Good morning"), QStringLiteral("לִשְׁתּוֹת מַיִם"), QStringLiteral("كتاب"),
                                   QStringLiteral("play"),         QStringLiteral("אוכל")};
        const WordCategory categories[] = {WordCategory::noun, WordCategory::verb, WordCategory::adjective,
                                           WordCategory::rainbow};
        const double w = double(kBoard.width()) / kColumns;
        const double h = double(kBoard.height()) / kRows;
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Steps of 7 spread neighbouring tiles over the list: with 20 files, tiles 0, 1, 2 and
            // 3 take files 0, 7, 14 and 1. A file comes back sooner when the count is a multiple
            // of 7.
            const QString file = files.at((i * 7) % files.size());
            made.tiles.push_back(TileEntity{.id = QString::number(i),
                                            .boardId = QStringLiteral("b"),
                                            .wordHebrew = words.at(i % words.size()),
                                            .wordCategory = categories[i % 4],
                                            .imageSource = ImageSource::custom,
                                            .imagePath = file,
                                            .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                            .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
            // A margin of 3 pixels on each side leaves a gap of 6 between neighbours. Tile 13 is
            // in column 1, row 1, so its cell starts at (123, 93) and measures 114 by 84.
            made.cells.emplace_back((i % kColumns) * w + 3, (i / kColumns) * h + 3, w - 6, h - 6);
            // The tile holds the bare file name, while the cache key needs the asset path in front
            // of it.
            made.pictures.push_back({PictureOrigin::asset, QStringLiteral("assets/images/kivoru/") + file});
        }
        return made;
    }();
    return b;
}

// Draws every tile in index order. The cost depends on what the given cache and the painter's own
// caches already hold, which is how the callers tell a first frame from a warm one.
void paintBoard(QImage &target, TilePictureCache &cache, const TilePaintStyle &style)
{
    const Board &b = board();
    QPainter painter(&target);
    painter.fillRect(target.rect(), QColor(0xF4, 0xF1, 0xEA));
    for (std::size_t i = 0; i < b.tiles.size(); ++i) {
        ResolvedTilePicture resolved{.renderable = true};
        // The picture is requested at the size this cell and style give it, so the style can
        // change which decoded picture is needed.
        const QSize box = tilePictureBoxSize(b.cells[i], b.tiles[i], true, style);
        const DecodedPicture decoded = cache.pictureNow(b.pictures[i], box);
        resolved.picture.kind = TilePictureKind::picture;
        resolved.picture.image = decoded.image;
        paintTile(painter, b.cells[i], b.tiles[i], resolved, style);
    }
}

// The pixels start out uninitialised. Both ways of painting fill the whole rectangle before
// drawing, so nothing reads them.
QImage boardImage()
{
    QImage image(kBoard, QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Each iteration starts cold: a new picture cache and emptied painter caches, both prepared before
// the clock starts. Only the painting is reported, through manual time, so this function must be
// registered with UseManualTime.
void firstFrame(benchmark::State &state, bool highContrast)
{
    TilePaintStyle style;
    style.highContrast = highContrast;
    QImage image = boardImage();
    for (auto _ : state) {
        TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
        clearTilePainterCaches();
        const auto start = std::chrono::steady_clock::now();
        paintBoard(image, cache, style);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void warmFrame(benchmark::State &state, bool highContrast)
{
    TilePaintStyle style;
    style.highContrast = highContrast;
    QImage image = boardImage();
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    // One unmeasured paint fills the caches; without it the first iteration would include decoding
    // and label fitting.
    paintBoard(image, cache, style);
    for (auto _ : state)
        paintBoard(image, cache, style);
}

// The same decoded pictures and the same labels at their fitted sizes, drawn with one
// drawImage and one drawText each: what a painter could not do with less.
void plainFrame(benchmark::State &state)
{
    // Layout, decoding and font fitting all happen before the measured loop, so the loop holds
    // drawing calls alone.
    const Board &b = board();
    const TilePaintStyle style;
    TilePictureCache cache(nullptr, TilePictureCache::kDefaultBudgetBytes);
    // One tile reduced to what its two drawing calls need.
    struct Plain {
        QImage image;
        QRectF imageRect;
        QString label;
        QFont font;
        QRectF labelRect;
    };
    std::vector<Plain> plain;
    for (std::size_t i = 0; i < b.tiles.size(); ++i) {
        const TileLayout layout = tileLayoutFor(b.cells[i], b.tiles[i], true, style);
        const QSize box = tilePictureBoxSize(b.cells[i], b.tiles[i], true, style);
        Plain p;
        p.image = cache.pictureNow(b.pictures[i], box).image;
        // Centred across the viewport and aligned to its top, at the picture's own size so that
        // drawImage does not scale. With a centre at x = 60 and a picture 80 wide, the left edge
        // is 60 - 40 = 20.
        p.imageRect = QRectF(layout.pictureViewport.center().x() - p.image.width() / 2.0, layout.pictureViewport.top(),
                             p.image.width(), p.image.height());
        p.label = formatTileLabel(b.tiles[i].wordHebrew);
        p.font = tileLabelFont(fittedLabelSize(p.label, layout.labelBox.size()));
        p.labelRect = layout.labelBox;
        plain.push_back(std::move(p));
    }
    QImage image = boardImage();
    for (auto _ : state) {
        QPainter painter(&image);
        // The same background fill as in paintBoard, so that the ratio compares only the work on
        // the tiles.
        painter.fillRect(image.rect(), QColor(0xF4, 0xF1, 0xEA));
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
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace kivoru;
    benchmark::RegisterBenchmark("first_frame", [](benchmark::State &s) { firstFrame(s, false); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("warm_frame", [](benchmark::State &s) { warmFrame(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("warm_frame_high_contrast", [](benchmark::State &s) { warmFrame(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("plain_qpainter_frame", plainFrame)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    // Medians are looked up by the registered names, so a renamed benchmark must be renamed here
    // too. A name without a result gives 0, and the test below then avoids dividing by it.
    const double warm = reporter.medians["warm_frame"];
    const double plain = reporter.medians["plain_qpainter_frame"];
    if (plain > 0)
        std::printf("warm frame / plain QPainter frame: %.2f (warm %.2f ms, plain %.2f ms)\n", warm / plain, warm,
                    plain);
    return 0;
}
