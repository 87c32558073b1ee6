#pragma once

#include "platform/asset_bundle.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <memory>
#include <optional>

namespace kivoru {

class KivoruIdMap;

// The own pictogram identifiers whose pictures ship with the program, read from
// "assets/data/kivoru_pictograms.json" (a JSON list of numbers, each truncated to an integer).
class KivoruPictogramSet {
public:
    static constexpr const char *assetKey = "assets/data/kivoru_pictograms.json";

    // Over AssetBundle::instance() and KivoruIdMap::instance().
    KivoruPictogramSet();
    KivoruPictogramSet(std::shared_ptr<const AssetBundle> bundle, KivoruIdMap &idMap);

    // The first successful load is kept and given again. The id map gets its chance to load
    // first. Any failure gives the empty set, which is not kept, so the next call reads again.
    QCoro::Task<QSet<int>> load();

private:
    std::shared_ptr<const AssetBundle> m_bundle;
    KivoruIdMap &m_idMap;
    std::optional<QSet<int>> _ids;
};

} // namespace kivoru
