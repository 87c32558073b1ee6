#pragma once

#include <QString>

#include <map>

namespace kivoru {

// Which picture packs the user may use, by pack id. The built-in pack is always there.
struct ImagePackAvailability {
    std::map<QString, bool> enabled{{QStringLiteral("kivoru"), true}};

    bool isEnabled(const QString &packId) const
    {
        const auto it = enabled.find(packId);
        return it != enabled.end() && it->second;
    }
    friend bool operator==(const ImagePackAvailability &, const ImagePackAvailability &) = default;
};

} // namespace kivoru
