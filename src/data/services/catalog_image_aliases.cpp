/*
 * Widens a picture number into an ordered list of interchangeable ones from a fixed table, and
 * uses that list to swap a legacy asset path for the first picture that ships.
 */
#include "data/services/catalog_image_aliases.h"

#include <QHash>
#include <QRegularExpression>

namespace kivoru {

const std::vector<std::vector<int>> &CatalogImageAliases::groups()
{
    static const std::vector<std::vector<int>> aliasGroups = {
        {13372, 23, 12847},
    };
    return aliasGroups;
}

std::vector<int> CatalogImageAliases::candidates(int id)
{
    // Built once, on first use. The pointers stay good because groups() hands out the same static
    // table each time; returning it by value would leave them dangling.
    static const QHash<int, const std::vector<int> *> byMember = [] {
        QHash<int, const std::vector<int> *> map;
        for (const auto &group : groups())
            for (int member : group)
                map.insert(member, &group);
        return map;
    }();
    std::vector<int> result{id};
    if (const auto *group = byMember.value(id)) {
        for (int member : *group)
            if (member != id)
                result.push_back(member);
    }
    return result;
}

std::optional<QString> resolveBundledImagePath(std::optional<int> /*arasaacId*/, int kivoruId,
                                               const QSet<int> &shippedKivoruIds, bool keepPath,
                                               const QString &imagePath)
{
    static const QRegularExpression arasaacAsset(QStringLiteral("assets/images/arasaac/([0-9]+)\\.png\\z"));
    if (!arasaacAsset.match(imagePath).hasMatch())
        return imagePath;
    // For 12847 the order tried is 12847, 13372, 23, so with only 23 shipped the path ends in
    // kivoru/23.png.
    for (int candidate : CatalogImageAliases::candidates(kivoruId)) {
        if (shippedKivoruIds.contains(candidate))
            return QStringLiteral("assets/images/kivoru/%1.png").arg(candidate);
    }
    if (keepPath)
        return imagePath;
    return std::nullopt;
}

} // namespace kivoru
