#pragma once

// Which picture file a catalogue tile shows: its key (identifiers, concept, picture path,
// pinned flag) resolved for the picture pack in use and the user's picture preferences.

#include "data/services/concept_catalog.h"
#include "domain/enums.h"
#include "platform/asset_bundle.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace kivoru {

class KivoruIdMap;

enum class CatalogImageLocation {
    // A file of the shipped assets, read through the asset bundle.
    asset,
    // A file of the device, read by its path.
    file,
};
// "CatalogImageLocation.asset" or "CatalogImageLocation.file".
QString toString(CatalogImageLocation location);

struct ResolvedCatalogImage {
    // The asset key "assets/images/kivoru/<id>.png", or the absolute path of a pack's picture.
    QString path;
    CatalogImageLocation location = CatalogImageLocation::asset;

    friend bool operator==(const ResolvedCatalogImage &, const ResolvedCatalogImage &) = default;
};

// What a catalogue tile offers for its picture; compared by value.
struct CatalogImageKey {
    std::optional<int> arasaacId;
    // The concept stored on the tile.
    std::optional<QString> conceptId;
    std::optional<int> kivoruId;
    // A legacy ARASAAC path still gives an identifier.
    QString imagePath;
    // The exact picture: no other artwork of its concept.
    bool imagePinned = false;

    friend bool operator==(const CatalogImageKey &, const CatalogImageKey &) = default;
    friend bool operator<(const CatalogImageKey &a, const CatalogImageKey &b)
    {
        return std::tie(a.arasaacId, a.conceptId, a.kivoruId, a.imagePath, a.imagePinned) <
               std::tie(b.arasaacId, b.conceptId, b.kivoruId, b.imagePath, b.imagePinned);
    }
};

// (pack id, picture id) -> the device path of that pack's picture, or none.
using PackImagePathFunction = std::function<QCoro::Task<std::optional<QString>>(QString, int)>;

// Immutable; copies share their inputs, and a resolution under way keeps them alive.
class CatalogImageResolver {
public:
    struct Inputs {
        // The pack in use: "kivoru" (the shipped pictures) or an installed pack.
        QString packId = QStringLiteral("kivoru");
        // The own pictograms that ship.
        QSet<int> kivoruIds;
        PackImagePathFunction packImagePath;
        std::shared_ptr<const AssetBundle> assetBundle;
        std::shared_ptr<const ConceptCatalog> concepts;
        // "adult" in adult mode, else the preferred people style.
        QString preferredStyle = QStringLiteral("realistic");
        UserGender gender = UserGender::doNotMention;
        bool accessibleFirst = false;
        // The identifier map the canonical rule reads; KivoruIdMap::instance() when null.
        KivoruIdMap *idMap = nullptr;
    };

    explicit CatalogImageResolver(Inputs inputs);

    const Inputs &inputs() const { return *m_inputs; }

    // After the identifier map had its chance to load: the canonical own identifier of the key,
    // then
    // - in the built-in pack, the first shipped identifier among the concept's artworks ranked
    //   by the preferences (just the identifier for a pinned key), each widened by its alias
    //   group, as an asset;
    // - in another pack, the first picture the pack has for the identifier or one of its
    //   aliases, as a file.
    // None without an identifier or a picture.
    QCoro::Task<std::optional<ResolvedCatalogImage>> resolveKey(CatalogImageKey key) const;

    // The picture's bytes: a device file that cannot be read gives none; a missing asset
    // fails with the bundle's AssetNotFoundError.
    QCoro::Task<std::optional<QByteArray>> loadResolvedBytes(ResolvedCatalogImage image) const;

private:
    std::shared_ptr<const Inputs> m_inputs;
};

} // namespace kivoru
