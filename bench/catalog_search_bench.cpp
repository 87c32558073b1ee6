// Time per keystroke of the catalogue search while a 6-letter word is typed one letter at a
// time, over the shipped word lists and over generated lists of 5,000 words per language. The
// first search (which reads and indexes the lists) happens before the timing; the counter
// "per_keystroke" is the time of one search.

#include "data/repositories/bundled_catalog_image_provider.h"
#include "data/services/kivoru_id_map.h"
#include "platform/app_directories.h"
#include "platform/asset_bundle.h"
#include "platform/preferences.h"

#include "catalogue_options.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using namespace kivoru;

class MemoryBundle : public AssetBundle {
public:
    QHash<QString, QByteArray> files;
    QByteArray load(const QString &key) const override
    {
        const auto it = files.constFind(*relativePathOf(key));
        if (it == files.constEnd())
            throw AssetNotFoundError(key);
        return *it;
    }
};

// 5,000 entries of random words of 3 to 9 letters of the alphabet, each with two tags.
QByteArray generatedList(const QString &alphabet, bool hebrew, quint32 seed)
{
    QRandomGenerator random(seed);
    const auto word = [&] {
        QString w;
        const int length = 3 + static_cast<int>(random.bounded(7));
        for (int i = 0; i < length; ++i)
            w.append(alphabet.at(static_cast<int>(random.bounded(alphabet.size()))));
        return w;
    };
    Json list = Json::array();
    for (int i = 0; i < 5000; ++i) {
        Json entry = {{hebrew ? "word_hebrew" : "word", word().toStdString()},
                      {"word_category", i % 7 == 0 ? "social" : "noun"},
                      {"kivoru_id", 100000 + i},
                      {"arasaac_id", 200000 + i},
                      {"tags", Json::array({word().toStdString(), word().toStdString()})},
                      {"categories", Json::array({"food"})}};
        list.push_back(entry);
    }
    return QByteArray::fromStdString(list.dump());
}

std::shared_ptr<const AssetBundle> generatedBundle()
{
    static const auto bundle = [] {
        auto b = std::make_shared<MemoryBundle>();
        b->files.insert(QStringLiteral("data/words.json"),
                        generatedList(QStringLiteral("אבגדהוזחטיכלמנסעפצקרשת"), true, 1));
        b->files.insert(QStringLiteral("data/words.ar.json"),
                        generatedList(QStringLiteral("ابتثجحخدذرزسشصضطظعغفقكلمنهوي"), false, 2));
        b->files.insert(QStringLiteral("data/words.en.json"),
                        generatedList(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), false, 3));
        b->files.insert(QStringLiteral("data/kivoru_id_map.json"), "{}");
        return b;
    }();
    return bundle;
}

std::shared_ptr<const AssetBundle> shippedBundle()
{
    static const auto bundle = std::make_shared<FileSystemAssetBundle>(assetsDirectory());
    return bundle;
}

void typeWord(benchmark::State &state, std::shared_ptr<const AssetBundle> bundle, const QString &interfaceLanguage,
              const QString &word)
{
    BundledCatalogImageProvider catalogue(catalogueOptions(bundle, interfaceLanguage));

    const auto search = [&catalogue](const QString &query) {
        QCoro::Task<std::vector<ImageSuggestion>> task = catalogue.searchImages(query);
        return QCoro::waitFor(std::move(task)).size();
    };
    // The first call reads and indexes the lists.
    search(word);
    for (auto _ : state) {
        for (int typed = 1; typed <= word.size(); ++typed)
            benchmark::DoNotOptimize(search(word.left(typed)));
    }
    state.counters["per_keystroke"] = benchmark::Counter(
        static_cast<double>(word.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Hebrew typed with an English interface and Arabic typed with a Hebrew one also scan the
// interface language's list (its tags).
void registerAll()
{
    struct Typed {
        const char *name;
        const char *interfaceLanguage;
        const char *word;
    };
    const Typed shippedWords[] = {{"he", "en", "מחברות"}, {"ar", "he", "مستشفى"}, {"en", "en", "pencil"}};
    const Typed generatedWords[] = {{"he", "en", "אבגדהו"}, {"ar", "he", "ابتثجح"}, {"en", "en", "abcdef"}};
    for (const Typed &t : shippedWords) {
        benchmark::RegisterBenchmark((std::string("shipped/") + t.name).c_str(), [t](benchmark::State &state) {
            typeWord(state, shippedBundle(), QString::fromLatin1(t.interfaceLanguage), QString::fromUtf8(t.word));
        })->Unit(benchmark::kMicrosecond);
    }
    for (const Typed &t : generatedWords) {
        benchmark::RegisterBenchmark((std::string("generated_5000/") + t.name).c_str(), [t](benchmark::State &state) {
            typeWord(state, generatedBundle(), QString::fromLatin1(t.interfaceLanguage), QString::fromUtf8(t.word));
        })->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
