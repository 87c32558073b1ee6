#pragma once

// The two numbering schemes of catalogue pictograms: ARASAAC identifiers (pictures
// "assets/images/arasaac/<id>.png") and own identifiers (`kivoruId`, pictures
// "assets/images/kivoru/<id>.png"), the map between them and the rule that decides which own
// pictogram a catalogue tile shows.

#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

// The map from ARASAAC identifiers to own identifiers, read once from
// "assets/data/kivoru_id_map.json" (an object of decimal-text keys and integer values; bad
// entries are skipped). Lives on the UI thread; the file is read and decoded on a pool thread.
class KivoruIdMap {
public:
    static constexpr const char *assetKey = "assets/data/kivoru_id_map.json";

    // Reads from the given bundle; without one, from AssetBundle::instance() at each load.
    explicit KivoruIdMap(std::shared_ptr<const AssetBundle> bundle = nullptr);

    // The process-wide map, made on first use and never replaced.
    static KivoruIdMap &instance();

    // Completes at once when loaded; else starts one load, or joins the one running. A failed
    // load is swallowed: the map stays unloaded and the next call reads the file again.
    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return m_maps != nullptr; }

    // None when the map is not loaded or has no entry.
    std::optional<int> kivoruForArasaac(int arasaacId) const;
    // From the reverse map, where the last file entry of an own identifier wins.
    std::optional<int> arasaacForKivoru(int kivoruId) const;
    // Whether the own identifier is one of the map's values; false while not loaded.
    bool containsKivoruId(int kivoruId) const;
    // Awaits ensureLoaded, then the whole map; empty when the load failed.
    QCoro::Task<QHash<int, int>> arasaacToKivoru();

private:
    struct Maps {
        QHash<int, int> kivoruByArasaac;
        QHash<int, int> arasaacByKivoru;
    };
    static std::shared_ptr<const Maps> readMaps(const AssetBundle &bundle);

    std::shared_ptr<const AssetBundle> m_bundle;
    // Both directions are set together, after the whole file was read.
    std::shared_ptr<const Maps> m_maps;
    // The load in progress; shared so that a finished load can tell whether it is still
    // the current one.
    std::shared_ptr<QFuture<std::shared_ptr<const Maps>>> m_pending;
};

// The ARASAAC identifier of a legacy picture path: a path segment "arasaac" (at the start or
// after "/"), a decimal number and ".png" at the end or before "?" or "#", letter case
// ignored. An absent path counts as empty.
std::optional<int> arasaacIdFromLegacyPath(const std::optional<QString> &path);

// The own pictogram's identifier of an asset path ending in "images/kivoru/<id>.png".
std::optional<int> kivoruIdFromOwnAssetPath(const std::optional<QString> &path);

// The own identifier a catalogue tile shows, from the map's current state (never loads it):
// the map's identifier of the ARASAAC identifier, else of the one in a legacy path; else the
// given own identifier when the map is not loaded or knows it as a value; else none.
std::optional<int> canonicalKivoruId(const KivoruIdMap &map, std::optional<int> arasaacId, std::optional<int> kivoruId,
                                     const std::optional<QString> &imagePath);
// The same over KivoruIdMap::instance().
std::optional<int> canonicalKivoruId(std::optional<int> arasaacId, std::optional<int> kivoruId,
                                     const std::optional<QString> &imagePath);

// Named arguments of effectiveKivoruId: effectiveKivoruId({.arasaacId = 3, .imagePath = p}).
struct EffectiveKivoruIdArgs {
    std::optional<int> arasaacId;
    std::optional<int> kivoruId;
    std::optional<QString> imagePath;
};
std::optional<int> effectiveKivoruId(const KivoruIdMap &map, const EffectiveKivoruIdArgs &args);
std::optional<int> effectiveKivoruId(const EffectiveKivoruIdArgs &args = {});

} // namespace kivoru
