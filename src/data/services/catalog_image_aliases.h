#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

// Groups of own pictogram identifiers that show the same thing. An identifier belongs to at
// most one group.
class CatalogImageAliases {
public:
    CatalogImageAliases() = delete;

    // `id` first, then the other members of its group in group order; just `id` when it is in
    // no group.
    static std::vector<int> candidates(int id);

private:
    static const std::vector<std::vector<int>> &groups();
};

// The picture path a word tile shows when its path is a legacy ARASAAC asset
// ("assets/images/arasaac/<n>.png"): the asset of the first shipped alias candidate of the own
// identifier; else the path itself when `keepPath` is set, or none. Any other path is given
// back unchanged. The number in the path plays no part; `arasaacId` is accepted for the callers'
// sake and not used.
std::optional<QString> resolveBundledImagePath(std::optional<int> arasaacId, int kivoruId,
                                               const QSet<int> &shippedKivoruIds, bool keepPath,
                                               const QString &imagePath);

} // namespace kivoru
