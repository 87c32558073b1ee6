/*
 * Wires in-memory assets and preferences into a real catalogue provider. A test constructs the
 * fixture with its lists, adjusts preferences, language or shipped identifiers, and then calls
 * make(). The provider's callbacks point back to the fixture, so the fixture must stay in place
 * and outlive every catalogue made from it.
 */
#pragma once

// Small word lists and a catalogue over them for the search and lookup tests.

#include "data/repositories/bundled_catalog_image_provider.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"
#include "support/in_memory_preferences.h"

#include <QStringList>

#include <memory>

namespace kivoru::test {

struct CatalogFixture {
    std::shared_ptr<InMemoryAssetBundle> bundle = std::make_shared<InMemoryAssetBundle>();
    std::shared_ptr<InMemoryPreferences> preferences = std::make_shared<InMemoryPreferences>();
    // Declared after bundle, which initialises it, and before overrides and replacements, which
    // are given its address; members are destroyed in reverse order, so it outlives the fixture's
    // own references to them.
    KivoruIdMap idMap{bundle};
    QString interfaceLanguage = QStringLiteral("he");
    QSet<int> shipped;
    std::shared_ptr<WordOverrides> overrides;
    std::shared_ptr<WordReplacements> replacements;

    // The default "[]" is a valid list without entries, so a test that leaves out a language still
    // has a readable asset for it.
    CatalogFixture(const char *hebrew, const char *arabic = "[]", const char *english = "[]")
    {
        bundle->set(QStringLiteral("assets/data/words.json"), hebrew);
        bundle->set(QStringLiteral("assets/data/words.ar.json"), arabic);
        bundle->set(QStringLiteral("assets/data/words.en.json"), english);
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"7": 23, "9": 10, "40": 4000})");
        overrides = std::make_shared<WordOverrides>(preferences, bundle, &idMap);
        replacements = std::make_shared<WordReplacements>(preferences, bundle, &idMap);
    }

    // Each call gives a new provider, but all of them share this fixture's bundle, overrides and
    // replacements.
    std::shared_ptr<BundledCatalogImageProvider> make()
    {
        BundledCatalogImageProvider::Options options;
        options.bundle = bundle;
        options.overrides = overrides;
        options.replacements = replacements;
        // Reads the field at each call, so a language set after make() is seen too.
        options.languageCode = [this] { return interfaceLanguage; };
        options.shippedKivoruIds = [this]() -> QCoro::Task<QSet<int>> {
            QSet<int> ids = shipped;
            co_return ids;
        };
        return std::make_shared<BundledCatalogImageProvider>(std::move(options));
    }
};

// "word@picture" per suggestion, in order.
inline QStringList wordsAndPictures(const std::vector<ImageSuggestion> &suggestions)
{
    // Keeps order and repeats, so comparing two such lists also checks rank and the removal of
    // repeats.
    QStringList out;
    for (const ImageSuggestion &s : suggestions)
        out.append(s.word + QLatin1Char('@') + s.imagePath);
    return out;
}

inline QString arasaacPath(int id)
{
    return QStringLiteral("assets/images/arasaac/%1.png").arg(id);
}

} // namespace kivoru::test
