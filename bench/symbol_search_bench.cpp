// A keystroke in the tile editor's symbol search: from the key event to the strip of hits painted
// with every hit's picture, against the bare catalogue search of the same text plus reading and
// decoding the same pictures at 104 px one after the other, in the same run; with the ratio.
// The decoded pictures are forgotten before each keystroke, so the strip decodes as it does for
// a text typed the first time.

#include "data/providers/catalog_providers.h"
#include "data/providers/database_providers.h"
#include "data/providers/picture_providers.h"
#include "presentation/home/home_providers.h"
#include "presentation/tile_edit/content_panel.h"
#include "presentation/tile_edit/picture_choice_section.h"
#include "presentation/tile_edit/tile_edit_screen.h"
#include "presentation/tiles/tile_image.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"

#include "bench_page.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

using namespace kivoru;

// Typed in Hebrew, the interface's language here: the text alternates between the stem and
// the stem with one more letter, so every keystroke is a search of at least two letters.
const QString kSymbolStem = QStringLiteral("כל");
const QString kSymbolLetter = QStringLiteral("ב");
constexpr int kDecodeSize = 104;

struct SymbolSearchBenchPage {
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    TileEditScreen *screen = nullptr;
    PictureChoiceSection *section = nullptr;
    QImage image;

    SymbolSearchBenchPage()
    {
        auto db =
            std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("kivoru.sqlite"))));
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            databaseProvider.overrideWith([db](Ref &) { return db; }),
            activeAccountIdProvider.overrideWithValue(std::optional<QString>()),
        });
        TileEntity tile;
        tile.id = QStringLiteral("tile-1");
        tile.boardId = QStringLiteral("board-1");
        tile.wordHebrew = QStringLiteral("animal");
        tile.wordCategory = WordCategory::noun;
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
        waitFor([this] { return screen->contentPanel() && screen->contentPanel()->pictureChoice(); });
        section = screen->contentPanel()->pictureChoice();
        section->selectChip(ImageChip::search);
        section->searchField()->setFocus();
        // The first search reads and indexes the word lists.
        section->searchField()->setText(kSymbolStem);
        waitFor([this] { return stripPaintedFor(kSymbolStem); });
    }

    // The strip holds the hits of `text` and each of them shows its decoded picture.
    bool stripPaintedFor(const QString &text) const
    {
        if (section->searchField()->text() != text || !section->resultStrip()->isVisible())
            return false;
        const std::vector<SymbolResultEntry *> entries = section->resultEntries();
        if (entries.empty() || entries.size() != section->symbolResults().size())
            return false;
        // A hit whose picture cannot be read ends with the placeholder.
        for (SymbolResultEntry *entry : entries) {
            if (entry->picture()->shown().pending)
                return false;
        }
        return true;
    }

    void paintStrip()
    {
        QWidget *strip = section->resultStrip();
        if (image.size() != strip->size())
            image = QImage(strip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        strip->render(&painter);
    }
};

void keystrokeToPaintedStrip(benchmark::State &state)
{
    SymbolSearchBenchPage &page = BenchPage<SymbolSearchBenchPage>::get();
    QLineEdit *field = page.section->searchField();
    std::size_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TilePictureCache::shared().clear();
        field->end(false);
        const bool typing = field->text() == kSymbolStem;
        const QString expected = typing ? kSymbolStem + kSymbolLetter : kSymbolStem;
        state.ResumeTiming();
        if (typing)
            sendKeystroke(field, Qt::Key_unknown, kSymbolLetter);
        else
            sendKeystroke(field, Qt::Key_Backspace, QString());
        waitFor([&page, &expected] { return page.stripPaintedFor(expected); });
        page.paintStrip();
        hits += page.section->symbolResults().size();
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}

// The bare search, then each hit's exact pictogram resolved, read and decoded to fit 104 px.
QCoro::Task<std::size_t> searchAndDecode(std::shared_ptr<AacImageProvider> catalogue,
                                         std::shared_ptr<const CatalogImageResolver> resolver,
                                         std::optional<QSet<int>> ownIds, QString query)
{
    QCoro::Task<std::vector<ImageSuggestion>> searching = catalogue->searchImageChoices(query, ownIds);
    const std::vector<ImageSuggestion> hits = co_await searching;
    std::size_t decoded = 0;
    for (const ImageSuggestion &hit : hits) {
        CatalogImageKey key;
        key.arasaacId = hit.arasaacId;
        key.kivoruId = hit.kivoruId;
        key.imagePath = hit.imagePath;
        key.imagePinned = true;
        QCoro::Task<std::optional<ResolvedCatalogImage>> resolving = resolver->resolveKey(key);
        const std::optional<ResolvedCatalogImage> resolved = co_await resolving;
        if (!resolved)
            continue;
        QCoro::Task<std::optional<QByteArray>> reading = resolver->loadResolvedBytes(*resolved);
        std::optional<QByteArray> bytes = co_await reading;
        if (!bytes)
            continue;
        QBuffer buffer(&*bytes);
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(kDecodeSize, kDecodeSize, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        if (!picture.isNull())
            ++decoded;
    }
    co_return decoded;
}

void rawSearchAndDecode(benchmark::State &state)
{
    SymbolSearchBenchPage &page = BenchPage<SymbolSearchBenchPage>::get();
    ProviderContainer &container = *page.container;
    const std::shared_ptr<AacImageProvider> catalogue = container.read(aacImageProvider);
    const std::shared_ptr<const CatalogImageResolver> resolver =
        awaitTask(container.read(catalogImageResolverProvider.future()));
    std::optional<QSet<int>> ownIds;
    if (container.read(effectiveImagePackIdProvider) == QStringLiteral("kivoru"))
        ownIds = awaitTask(container.read(kivoruPictogramIdsProvider.future()));
    bool typed = false;
    std::size_t decoded = 0;
    for (auto _ : state) {
        typed = !typed;
        const QString query = typed ? kSymbolStem + kSymbolLetter : kSymbolStem;
        decoded += awaitTask(searchAndDecode(catalogue, resolver, ownIds, query));
    }
    state.counters["hits"] = benchmark::Counter(double(decoded), benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerMillisecondBenchmark("symbol_keystroke_to_painted_strip", keystrokeToPaintedStrip);
    registerMillisecondBenchmark("raw_search_and_decode", rawSearchAndDecode);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "symbol_keystroke_to_painted_strip", "raw_search_and_decode",
                     "symbol keystroke to painted strip / search + decode");
    BenchPage<SymbolSearchBenchPage>::release();
    return 0;
}
