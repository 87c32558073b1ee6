// How soon a board shows. Each measurement starts this program again as a child, which makes the
// application's router, goes to "/board/<id>" of a board of 120 catalogue word tiles (12 x 10,
// with a reading line) and reports the moment the grid's first frame with all 120 cells has been
// painted; the time from before the start to that moment is the measurement. For comparison, the
// same for a child that shows an empty Qt window, in the same run.
//
// The board and its tiles come from in-memory streams (the store's own speed is measured by
// board_watch_bench and store_under_load_bench); pictures are still being resolved and decoded
// when the first frame is painted, as they are for a person opening a board.

#include "data/providers/settings_providers.h"
#include "platform/asset_bundle.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/board/board_screen.h"
#include "presentation/navigation/app_initialized.h"
#include "presentation/navigation/app_router.h"
#include "presentation/tiles/tile_grid.h"

#include "median_reporter.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using namespace kivoru;

// Plays two roles, chosen by the first argument. Without a child flag, main starts its own
// executable repeatedly, notes the clock before each start, reads one clock value from the child's
// standard output and hands the difference to the benchmark as manual time. With a flag, main
// shows a board or a bare window under a FrameProbe, which prints that clock value once and closes
// the window, ending the child. Standard output is the only channel for the result, so a child
// must print nothing else there.
constexpr const char *boardChild = "--board-child";
constexpr const char *emptyChild = "--empty-child";
// The child closes its window after 30 s; launch waits 10 s longer, so a child that gives up can
// still exit by itself.
constexpr int childGiveUpMs = 30000;
constexpr int kTiles = 120;

// Nanoseconds on a clock shared by the processes of the machine, which lets the parent subtract
// its own reading from the child's. The seconds are widened to 64 bits before multiplying: 3 s and
// 250 ns give 3,000,000,250, too large for 32 bits.
std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Writes the time once `painted` has been seen in a paint, after the frame's flush.
class FrameProbe : public QObject {
public:
    // Filters the events of the whole application, so the application object must exist already.
    // The window is held by reference and has to outlive the probe; both callers declare it first.
    FrameProbe(QWidget &window, std::function<bool(QWidget *)> painted)
        : m_window(window), m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

protected:
    // Offers each widget paint to `painted` until one is accepted, and returns false so that the
    // paint still reaches its widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_painted(static_cast<QWidget *>(watched))) {
            m_seen = true;
            // A filter runs before the widget handles the event, so nothing is drawn yet. The zero
            // timer fires once control is back in the event loop, after this paint; m_seen, set
            // first, keeps later paints from starting a second timer.
            QTimer::singleShot(0, this, [this] {
                std::printf("%lld\n", static_cast<long long>(monotonicNs()));
                // Through a pipe, stdout is buffered in blocks. The time is already taken, so
                // neither this flush nor the shutdown after it is measured.
                std::fflush(stdout);
                // Closing the last window ends app.exec(), and with it the child that launch waits
                // for.
                m_window.close();
            });
        }
        return false;
    }

private:
    QWidget &m_window;
    std::function<bool(QWidget *)> m_painted;
    bool m_seen = false;
};

template <typename T> Stream<T> once(T value)
{
    return Stream<T>([value](const StreamSink<T> &sink) { sink.add(value); });
}

// Takes every seventh catalogue entry until kTiles are made; 120 tiles need at least 834 entries,
// as 119 x 7 = 833 is the last index read. A shorter catalogue gives fewer tiles, and one that
// does not parse gives none. Positions fill 12 columns row by row: tile 25 lands in column 1, row
// 2.
BoardTiles catalogueTiles()
{
    const QJsonArray entries =
        QJsonDocument::fromJson(AssetBundle::instance()->load(QStringLiteral("assets/data/words.json"))).array();
    BoardTiles tiles;
    for (int i = 0; i < entries.size() && int(tiles.size()) < kTiles; i += 7) {
        const QJsonObject entry = entries[i].toObject();
        const int n = int(tiles.size());
        TileEntity tile{.id = QStringLiteral("t%1").arg(n),
                        .boardId = QStringLiteral("bench"),
                        .wordHebrew = entry.value(QStringLiteral("word_hebrew")).toString(),
                        .wordCategory =
                            enumFromName<WordCategory>(entry.value(QStringLiteral("word_category")).toString()),
                        .imageSource = ImageSource::arasaac,
                        .imagePath = entry.value(QStringLiteral("image_path")).toString(),
                        .gridColumn = n % 12,
                        .gridRow = n / 12,
                        .createdAt = DateTime::fromSecondsSinceEpoch(1),
                        .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
        // A missing or null id leaves the field at its default, where toInt() alone would store 0.
        if (entry.value(QStringLiteral("kivoru_id")).isDouble())
            tile.kivoruId = entry.value(QStringLiteral("kivoru_id")).toInt();
        tiles.push_back(std::make_shared<const TileEntity>(tile));
    }
    return tiles;
}

int runBoardChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    const BoardEntityPtr board =
        std::make_shared<const BoardEntity>(BoardEntity{.id = QStringLiteral("bench"),
                                                        .name = QStringLiteral("bench"),
                                                        .gridColumns = 12,
                                                        .gridRows = 10,
                                                        .createdAt = DateTime::fromSecondsSinceEpoch(1),
                                                        .updatedAt = DateTime::fromSecondsSinceEpoch(1)});
    const BoardTiles tiles = catalogueTiles();
    ProviderContainer container{{
        boardProvider.overrideWith([board](Ref &, const QString &) { return once(board); }),
        boardTilesProvider.overrideWith([tiles](Ref &, const QString &) { return once(tiles); }),
    }};
    appInitialized = true;
    std::unique_ptr<Router> router = createAppRouter(container);
    router->go(QStringLiteral("/board/bench"));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router->view());
    window.resize(1280, 800);
    // Counted from the tiles made, not from kTiles, so a short catalogue does not leave the probe
    // waiting for cells that never come.
    const std::size_t count = tiles.size();
    FrameProbe probe(window, [count](QWidget *widget) {
        auto *canvas = qobject_cast<TileGridCanvas *>(widget);
        return canvas && canvas->cells().size() == count;
    });
    window.show();
    // No time is printed when this timer ends the run. The parent notices by the empty output, as
    // launch does not look at the exit code.
    QTimer::singleShot(childGiveUpMs, &window, &QWidget::close);
    const int result = app.exec();
    // The window was declared after the router and would be destroyed before it, deleting the view
    // as its child while the router still exists. Releasing the router here, with the window
    // alive, avoids that order.
    layout->removeWidget(router->view());
    router.reset();
    return result;
}

// The baseline has the same window size, probe and time limit as the board child, so the
// difference between them is the work of building and painting the board.
int runEmptyChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    FrameProbe probe(window, [&window](QWidget *widget) { return widget == &window; });
    window.show();
    QTimer::singleShot(childGiveUpMs, &window, &QWidget::close);
    return app.exec();
}

// Both are set by main before the first launch; in a child they stay empty.
QString g_program;
QString g_dataDir;

// Seconds from just before the start to the time the child printed, or nullopt when it could not
// start, ran too long or printed anything but one number. A start at 5,000,000,000 ns and a frame
// at 5,300,000,000 ns give 0.3.
std::optional<double> launch(const char *flag)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVORU_DATA_DIR"), g_dataDir);
    // A platform named in the caller's environment wins; otherwise no display is needed.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    const std::int64_t started = monotonicNs();
    child.start(g_program, {QString::fromLatin1(flag)});
    // Returning here destroys the QProcess, which kills a child that is still running.
    if (!child.waitForFinished(childGiveUpMs + 10000))
        return std::nullopt;
    bool ok = false;
    const std::int64_t framed = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(framed - started) / 1e9;
}

void measure(benchmark::State &state, const char *flag)
{
    for (auto _ : state) {
        const std::optional<double> seconds = launch(flag);
        if (!seconds) {
            state.SkipWithError("the child never painted its frame");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void BM_StartToBoardFrame(benchmark::State &state)
{
    measure(state, boardChild);
}
void BM_StartToEmptyWindowFrame(benchmark::State &state)
{
    measure(state, emptyChild);
}

// With one iteration per repetition, each of the nine repetitions is one process start, and the
// median is taken over those starts.
BENCHMARK(BM_StartToBoardFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_StartToEmptyWindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    // The flags are checked before an application object is made, because each child builds its
    // own QApplication and a process can hold only one.
    if (argc >= 2 && std::strcmp(argv[1], boardChild) == 0)
        return runBoardChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], emptyChild) == 0)
        return runEmptyChild(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir dataDir;
    g_program = QCoreApplication::applicationFilePath();
    g_dataDir = dataDir.path();
    // One start of each before measuring: the first one fills the file caches.
    if (!launch(boardChild) || !launch(emptyChild)) {
        std::fprintf(stderr, "board open bench: a child never painted its frame\n");
        return 1;
    }

    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    // A benchmark without a reported median gives -1, which the check below turns into no printed
    // ratio.
    const auto median = [&](const char *name) {
        const auto found = reporter.medians.find(name);
        return found == reporter.medians.end() ? -1.0 : found->second;
    };
    const double board = median("BM_StartToBoardFrame");
    const double empty = median("BM_StartToEmptyWindowFrame");
    if (board > 0 && empty > 0) {
        std::printf("\nProcess start to first painted frame; medians:\n");
        std::printf("  120-tile board opened by route  %8.1f ms\n", board);
        std::printf("  empty Qt window                 %8.1f ms\n", empty);
        std::printf("Ratio board / empty window: %.2fx (aim: within 3x)\n", board / empty);
    }
    return 0;
}
