// A keystroke in the tile editor's word field: the key reaches the field, the editor's state
// takes the new word, the preview takes the new tile and paints it, against the tile painter
// drawing the same tile at the same size in the same run, with the ratio of the two.

#include "data/providers/database_providers.h"
#include "presentation/home/home_providers.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/word_tile.h"

#include "bench_page.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

using namespace kivoru;

// The window is declared after the container and the directory, so it is destroyed first and takes
// the screen, its child, with it while the providers still exist.
struct KeystrokeBenchPage {
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    // Owned by the window once the layout has taken it in.
    TileEditScreen *screen = nullptr;
    QImage image;

    KeystrokeBenchPage()
    {
        // The override's lambda holds a copy of this pointer, so the database stays open beyond
        // the constructor.
        auto db =
            std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        // A database in the temporary directory and no active account.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseProvider.overrideWith([db](Ref &) { return db; }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>()),
        });
        TileEntity tile;
        tile.id = QStringLiteral("tile-1");
        tile.boardId = QStringLiteral("board-1");
        tile.wordHebrew = QStringLiteral("banana");
        tile.wordCategory = WordCategory::noun;
        tile.imagePath = QStringLiteral("assets/images/kivoru/100231.png");
        tile.kivoruId = 100231;
        TileEditRequest request;
        request.boardId = tile.boardId;
        request.tile = std::make_shared<const TileEntity>(tile);
        request.gridColumns = 6;
        request.gridRows = 4;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new TileEditScreen(*container, std::move(request), nullptr,
                                    [](QWidget *, std::optional<TileEditResult>) {});
        layout->addWidget(screen);
        window.resize(1280, 800);
        window.show();
        // The preview has to exist and be visible before its size can be used for the image below.
        waitFor([this] { return screen->preview() && screen->preview()->isVisible(); });
        // The picture decodes on its own time; the measured frames find it ready.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Runs for the full two seconds, whether or not the picture is ready sooner.
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents();
        // Made once at the preview's size and used by both benchmarks, so they paint onto the same
        // number of pixels.
        image = QImage(screen->preview()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Draws the preview directly instead of waiting for a paint event, so the painting falls
    // inside the measured iteration.
    void paintPreview()
    {
        QPainter painter(&image);
        screen->preview()->render(&painter);
    }
};

void keystrokeToPreview(benchmark::State &state)
{
    KeystrokeBenchPage &page = BenchPage<KeystrokeBenchPage>::get();
    QLineEdit *word = page.screen->wordField();
    word->setFocus();
    // The cursor goes to the end, so the letter is appended and Backspace removes that same
    // letter: banana, bananas, banana.
    word->end(false);
    bool typed = false;
    for (auto _ : state) {
        // A letter, then its removal: the word stays short and changes every time.
        if (typed)
            sendKeystroke(word, Qt::Key_Backspace, QString());
        else
            sendKeystroke(word, Qt::Key_S, QStringLiteral("s"));
        typed = !typed;
        page.paintPreview();
    }
    // Checked once after the loop, so it costs no measured time. If the preview still held an
    // older word, the frames would not have shown the keystroke. The field's text is trimmed
    // before it is compared with the tile's word.
    if (page.screen->preview()->tile().wordHebrew != word->text().trimmed())
        state.SkipWithError("the preview did not follow the word");
}

void paintTileAlone(benchmark::State &state)
{
    KeystrokeBenchPage &page = BenchPage<KeystrokeBenchPage>::get();
    WordTile *preview = page.screen->preview();
    // Tile, picture, style and rectangle are taken from the preview before the loop, so the
    // iterations contain only clearing the image and painting the tile.
    const TileEntity tile = preview->tile();
    const ResolvedTilePicture picture = preview->resolvedPicture();
    const TilePaintStyle style = preview->paintStyle();
    const QRectF cell = preview->tileRect();
    for (auto _ : state) {
        page.image.fill(Qt::transparent);
        // Made anew in each iteration and destroyed at its end, because the image cannot be
        // refilled safely while a painter is active on it.
        QPainter painter(&page.image);
        paintTile(painter, cell, tile, picture, style);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application is constructed, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The two names registered here are used again for the ratio below, so they have to match.
    registerMillisecondBenchmark("tile_edit_keystroke_to_preview", keystrokeToPreview);
    registerMillisecondBenchmark("paint_tile_alone", paintTileAlone);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "tile_edit_keystroke_to_preview", "paint_tile_alone",
                     "keystroke to preview / paintTile");
    // The page holds widgets, which must be destroyed while the application object still exists.
    BenchPage<KeystrokeBenchPage>::release();
    return 0;
}
