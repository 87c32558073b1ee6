// A keystroke in the word completion field over the whole shipped catalogue: from the key event
// to the list of the new text shown, against the bare catalogue search of the same text in the
// same run, waited for in the event loop as the field waits; with the ratio of the two.

#include "platform/app_directories.h"
#include "presentation/widgets/word_autocomplete_field.h"

#include "bench_page.h"
#include "catalogue_options.h"
#include "event_loop_wait.h"
#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace {

using namespace kivoru;

// Hebrew typed with a Hebrew interface: the text alternates between the two stems, so every
// keystroke is a search of at least two letters.
const QString kStem = QStringLiteral("של");
const QString kLetter = QStringLiteral("ו");

struct CompletionBenchPage {
    std::shared_ptr<BundledCatalogImageProvider> catalogue;
    QWidget window;
    WordAutocompleteField *field = nullptr;

    CompletionBenchPage()
    {
        auto bundle = std::make_shared<FileSystemAssetBundle>(assetsDirectory());
        catalogue = std::make_shared<BundledCatalogImageProvider>(catalogueOptions(bundle, QStringLiteral("he")));
        field = new WordAutocompleteField(catalogue, {}, &window);
        field->setGeometry(40, 40, 360, 48);
        window.resize(480, 600);
        window.show();
        field->lineEdit()->setFocus();
        // The first search reads and indexes the word lists.
        field->setText(kStem);
        waitFor([this] { return listShownFor(kStem); });
    }

    bool listShownFor(const QString &text) const
    {
        return field->text() == text && !field->isSearching() && field->suggestionList() &&
               field->suggestionList()->isVisible();
    }
};

void keystrokeToList(benchmark::State &state)
{
    CompletionBenchPage &page = BenchPage<CompletionBenchPage>::get();
    QLineEdit *edit = page.field->lineEdit();
    for (auto _ : state) {
        // Each run of the framework starts from whichever text the last one left.
        edit->end(false);
        const bool typing = page.field->text() == kStem;
        if (typing)
            sendKeystroke(edit, Qt::Key_unknown, kLetter);
        else
            sendKeystroke(edit, Qt::Key_Backspace, QString());
        const QString expected = typing ? kStem + kLetter : kStem;
        waitFor([&page, &expected] { return page.listShownFor(expected); });
    }
}

void rawSearch(benchmark::State &state)
{
    CompletionBenchPage &page = BenchPage<CompletionBenchPage>::get();
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        const QString query = typed ? kStem + kLetter : kStem;
        bool done = false;
        std::size_t found = 0;
        auto search = [](std::shared_ptr<BundledCatalogImageProvider> catalogue, QString text, bool *finished,
                         std::size_t *count) -> QCoro::Task<> {
            QCoro::Task<std::vector<ImageSuggestion>> lookup = catalogue->searchImages(text);
            std::vector<ImageSuggestion> result = co_await lookup;
            *count = result.size();
            *finished = true;
        };
        QCoro::Task<> task = search(page.catalogue, query, &done, &found);
        waitFor([&done] { return done; });
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerMillisecondBenchmark("keystroke_to_list_shown", keystrokeToList);
    registerMillisecondBenchmark("raw_search_images", rawSearch);
    MedianReporter reporter;
    runInterleavedBenchmarks(argc, argv, reporter);
    printMedianRatio(reporter, "keystroke_to_list_shown", "raw_search_images", "keystroke to list / searchImages");
    BenchPage<CompletionBenchPage>::release();
    return 0;
}
