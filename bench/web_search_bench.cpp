// The web picture search of the tile editor: from the search's answer to all 20 thumbnails
// painted in the results grid, against fetching the same 20 thumbnails over the same loopback
// server with a plain HTTP client and decoding them at the same size, in the same run; with the
// ratio. The thumbnails are forgotten before each search, so every run fetches them again.

#include "data/providers/media_providers.h"
#include "presentation/tile_edit/web_picture_search.h"
#include "presentation/tiles/tile_picture_cache.h"

#include "support/fake_http_server.h"
#include "support/scripted_picture_backend.h"

#include "bench_page.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

using namespace kivoru;

// Shared by the thumbnails served, the scripted answer and both completion checks, which must
// agree on the count.
constexpr int kHits = 20;

// A photo-like thumbnail of 150 × 100 (the usual preview size of a web picture service).
std::string webThumbnail(int n)
{
    // The number n shifts all three channels, so the pictures differ from one another: the top
    // left pixel of picture 1 is (31, 17, 1) before compression, that of picture 2 (62, 34, 2).
    QImage image(150, 100, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + n * 31) % 256, (y * 5 + n * 17) % 256, (x * y + n) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// The server, the window and the search widget that both benchmarks use. Members are destroyed in
// reverse order, so the window and its child widget go before the container the widget was given.
struct WebSearchBenchPage {
    test::FakeHttpServer server;
    std::vector<std::string> thumbnails;
    std::shared_ptr<test::ScriptedPictureBackend> backend = std::make_shared<test::ScriptedPictureBackend>();
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    // Owned by the window as its child, not by this pointer.
    WebPictureSearch *web = nullptr;
    QImage image;

    WebSearchBenchPage()
    {
        for (int n = 1; n <= kHits; ++n)
            thumbnails.push_back(webThumbnail(n));
        // The pattern guarantees digits after the last "p": ".../thumb/p12" gives n = 12, which is
        // element 11, because the pictures are numbered from 1.
        server.route("GET", "/api/images/thumb/p[0-9]+",
                     [this](const httplib::Request &request, httplib::Response &out) {
                         const int n = std::stoi(request.path.substr(request.path.rfind('p') + 1));
                         out.set_content(thumbnails.at(std::size_t(n - 1)), "image/jpeg");
                     });
        // Set before the container and the widget are created, so that whatever they read from it
        // already points at the local server.
        qputenv("KIVORU_BACKEND_URL", (server.baseUrl().toString() + QStringLiteral("/api")).toUtf8());
        // The search goes to the scripted backend instead of a real service; the thumbnails are
        // what the local server delivers.
        auto search = std::make_shared<ImageSearchService>(backend, [] { return QStringLiteral("en"); });
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            imageSearchServiceProvider.overrideWith([search](Ref &) { return search; }),
        });
        auto *layout = new QVBoxLayout(&window);
        web = new WebPictureSearch(*container, &window);
        layout->addWidget(web);
        layout->addStretch(1);
        window.resize(460, 700);
        window.show();
        web->queryField()->setText(QStringLiteral("flower"));
        // Showing the window is finished here, outside any measured loop.
        waitFor([this] { return web->isVisible(); });
    }

    // The count is checked first, since an empty grid would otherwise pass the loop as complete.
    // Settled does not mean loaded: the benchmark counts broken cells separately afterwards.
    bool allPainted() const
    {
        const std::vector<WebResultCell *> cells = web->cells();
        if (int(cells.size()) != kHits)
            return false;
        for (WebResultCell *cell : cells)
            if (!cell->isSettled())
                return false;
        return true;
    }

    void paintGrid()
    {
        // The target is allocated again only when the grid changes size, so repeated runs reuse
        // the same image.
        QWidget *grid = web->resultsArea();
        if (image.size() != grid->size())
            image = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        grid->render(&painter);
    }
};

// Measures from the click to the grid rendered into an image. Broken cells are added up over all
// iterations and reported once at the end, as a fast failure would otherwise look like a good
// time.
void answerToPaintedThumbnails(benchmark::State &state)
{
    WebSearchBenchPage &page = BenchPage<WebSearchBenchPage>::get();
    int broken = 0;
    for (auto _ : state) {
        // Emptying the shared cache and scripting the next answer are preparation, so the clock is
        // stopped for them.
        state.PauseTiming();
        TilePictureCache::shared().clear();
        page.backend->searchAnswers = {test::ScriptedPictureBackend::page(kHits)};
        state.ResumeTiming();
        page.web->searchButton()->click();
        waitFor([&page] { return page.allPainted(); });
        page.paintGrid();
        for (WebResultCell *cell : page.web->cells())
            broken += cell->isBroken();
    }
    if (broken > 0)
        state.SkipWithError("some thumbnails did not load");
}

void plainFetchAndDecode(benchmark::State &state)
{
    WebSearchBenchPage &page = BenchPage<WebSearchBenchPage>::get();
    QNetworkAccessManager network;
    const QString base = page.server.baseUrl().toString() + QStringLiteral("/api/images/thumb/p");
    // The size the grid decodes at: twice a cell.
    const std::vector<WebResultCell *> cells = page.web->cells();
    // The cells exist only once a search has filled the grid; when this benchmark runs alone, the
    // fixed size stands in.
    const QSize box = cells.empty() ? QSize(200, 200) : cells.front()->size() * 2;
    int decoded = 0;
    for (auto _ : state) {
        std::vector<QNetworkReply *> replies;
        // All requests are started before the first is awaited, so the transfers can overlap.
        // Awaiting each one in turn would make the baseline slower.
        for (int n = 1; n <= kHits; ++n)
            replies.push_back(network.get(QNetworkRequest(QUrl(base + QString::number(n)))));
        for (QNetworkReply *reply : replies) {
            waitFor([reply] { return reply->isFinished(); });
            QByteArray bytes = reply->readAll();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            const QSize full = reader.size();
            // The scaled size is set before reading, so the decoder can shrink or enlarge as it
            // reads. A 150 by 100 picture in a 200 by 200 box becomes 200 by 133. Without a valid
            // size it is decoded at full size.
            if (full.isValid())
                reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
            decoded += !reader.read().isNull();
            // The network manager would otherwise keep every reply until it is destroyed itself.
            reply->deleteLater();
        }
    }
    // Every iteration must decode all 20 pictures, so 3 iterations need exactly 60.
    if (decoded != kHits * int(state.iterations()))
        state.SkipWithError("some thumbnails did not load");
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which reads it to choose the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerMillisecondBenchmark("search_answer_to_painted_thumbnails", answerToPaintedThumbnails);
    registerMillisecondBenchmark("plain_fetch_and_decode", plainFetchAndDecode);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "search_answer_to_painted_thumbnails", "plain_fetch_and_decode",
                     "search answer to 20 painted thumbnails / plain fetch and decode");
    // Released while the application object still exists, because widgets must not outlive
    // QApplication.
    BenchPage<WebSearchBenchPage>::release();
    return 0;
}
