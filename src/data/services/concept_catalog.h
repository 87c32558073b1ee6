#pragma once

// The concept catalogue: own pictograms grouped by the concept they show, each artwork
// described by style, depiction, priority and whether it is an accessibility version, so that
// a tile shows the artwork that best fits the user's picture preferences.

#include "core/json.h"
#include "domain/enums.h"
#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kivoru {

struct ConceptArtwork {
    int kivoruId = 0;
    // "realistic", "stick" and "adult" have a meaning; other styles are unclassified.
    QString style;
    // "male", "female", "ungendered", "not_applicable", "mixed", "unknown".
    QString depiction;
    int priority = 0;
    bool accessible = false;

    bool operator==(const ConceptArtwork &) const = default;
};

class ConceptCatalog {
public:
    static constexpr const char *assetKey = "assets/data/kivoru_concepts.json";

    // The arguments of candidates(); the preferences come from the user's picture settings.
    struct CandidatesArgs {
        bool accessibleFirst = false;
        int kivoruId = 0;
        std::optional<QString> conceptId;
        UserGender gender = UserGender::doNotMention;
        QString preferredStyle = QStringLiteral("realistic");
    };

    ConceptCatalog() = default;

    // The shared catalogue without concepts.
    static std::shared_ptr<const ConceptCatalog> empty();

    // Builds a catalogue of schema version 1. Throws JsonFormatError "Concept schema",
    // "Duplicate concept" or "Duplicate artwork", and the strict readers' errors for values of
    // the wrong type.
    static ConceptCatalog fromJson(const Json &json);

    // The one catalogue of the process, read from the asset bundle by the first call; every
    // call gets that result. Anything unreadable gives the empty catalogue, for the whole run.
    static QCoro::Task<std::shared_ptr<const ConceptCatalog>> load();

    // The concept whose artworks include the own identifier; none for none.
    std::optional<QString> conceptFor(std::optional<int> kivoruId) const;
    // The concept's artworks in file order; empty for an unknown concept.
    std::vector<ConceptArtwork> artworksOf(const QString &conceptId) const;

    // Own identifiers in order of preference, without repeats, ending with args.kivoruId unless
    // it came earlier. The identifier's own concept beats args.conceptId.
    std::vector<int> candidates(const CandidatesArgs &args) const;

private:
    QHash<int, QString> _conceptByKivoruId;
    QHash<QString, std::vector<ConceptArtwork>> _artworksByConcept;
};

// Reads the catalogue once from a bundle and keeps the result; ConceptCatalog::load() uses one
// over AssetBundle::instance(). Reading and building run on a pool thread.
class ConceptCatalogLoader {
public:
    // Without a bundle, AssetBundle::instance() at the first load.
    explicit ConceptCatalogLoader(std::shared_ptr<const AssetBundle> bundle = nullptr);

    // The same future on every call; it never fails (failures give ConceptCatalog::empty()).
    QFuture<std::shared_ptr<const ConceptCatalog>> load();

private:
    std::shared_ptr<const AssetBundle> m_bundle;
    std::mutex m_mutex;
    std::optional<QFuture<std::shared_ptr<const ConceptCatalog>>> m_future;
};

} // namespace kivoru
