#pragma once

// A small picture catalogue for the resolver's tests: an identifier map, concepts with a few
// artworks, and the alias group 13372, 23, 12847 of the program.

#include "data/services/catalog_image_resolver.h"
#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <memory>

namespace kivoru::test {

// ARASAAC 7 -> own 23 (aliased), 8 -> 32, and the own identifiers the tests use as keys.
inline constexpr const char *fixtureIdMap = R"({"7": 23, "8": 32, "9": 10, "15": 50, "16": 52, "17": 60})";

// "ranked": 30 before 31 (priority); "pair": 10 before 23; "walk": people in two styles, both
// genders and an accessibility version.
inline constexpr const char *fixtureConcepts = R"({"schema_version": 1, "concepts": [
    {"id": "ranked", "images": [
        {"kivoru_id": 30, "style": "realistic", "depiction": "male", "priority": 1},
        {"kivoru_id": 31, "style": "realistic", "depiction": "male"}]},
    {"id": "pair", "images": [
        {"kivoru_id": 10, "style": "realistic", "depiction": "male", "priority": 1},
        {"kivoru_id": 23, "style": "realistic", "depiction": "male"}]},
    {"id": "walk", "images": [
        {"kivoru_id": 50, "style": "realistic", "depiction": "male"},
        {"kivoru_id": 51, "style": "realistic", "depiction": "female"},
        {"kivoru_id": 52, "style": "stick", "depiction": "male"},
        {"kivoru_id": 53, "style": "realistic", "depiction": "male", "accessible": true}]}]})";

struct PictureCatalogue {
    std::shared_ptr<InMemoryAssetBundle> bundle = [] {
        auto assets = std::make_shared<InMemoryAssetBundle>();
        assets->set(QString::fromLatin1(KivoruIdMap::assetKey), fixtureIdMap);
        return assets;
    }();
    KivoruIdMap idMap{bundle};
    std::shared_ptr<const ConceptCatalog> concepts =
        std::make_shared<const ConceptCatalog>(ConceptCatalog::fromJson(Json::parse(fixtureConcepts)));

    PictureCatalogue() { runTask(idMap.ensureLoaded()); }

    // Inputs of the built-in pack with these pictograms shipped and default preferences.
    CatalogImageResolver::Inputs inputs(QSet<int> shipped)
    {
        CatalogImageResolver::Inputs in;
        in.kivoruIds = std::move(shipped);
        in.assetBundle = bundle;
        in.concepts = concepts;
        in.idMap = &idMap;
        return in;
    }
};

inline ResolvedCatalogImage shippedPicture(int id)
{
    return {QStringLiteral("assets/images/kivoru/%1.png").arg(id), CatalogImageLocation::asset};
}

} // namespace kivoru::test
