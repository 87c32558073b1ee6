#pragma once

// Picture packs: the fixed registry of the packs the program knows, and which of them the
// backend lets the user use, with its stored and server forms.

#include "core/json.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace kivoru {

enum class ImagePackTier {
    // Always available.
    official,
    // Available when the backend enables it.
    communityFree,
};

struct ImagePack {
    QString id;
    ImagePackTier tier = ImagePackTier::official;
    // The page that describes the pack or the licence of its pictures.
    QString infoUrl;

    friend bool operator==(const ImagePack &, const ImagePack &) = default;
};

// The packs the program knows: "kivoru" (built in, official), "arasaac" and "mulberry"
// (community packs whose pictures lie in pack folders on the device).
class ImagePackRegistry {
public:
    ImagePackRegistry() = delete;

    static constexpr const char *builtInId = "kivoru";

    // In this order: kivoru, arasaac, mulberry.
    static const std::vector<ImagePack> &all();
    // The pack with that id; the built-in pack for any other id.
    static const ImagePack &byId(const QString &id);
};

// Which picture packs the user may use, by pack id. The built-in pack is always enabled.
struct ImagePackAvailability {
    // The preference key of the stored form.
    static constexpr const char *preferenceKey = "image_pack_availability_v1";

    std::map<QString, bool> enabled{{QStringLiteral("kivoru"), true}};

    // True for an official pack; else the map's value, false when it has none.
    bool isEnabled(const ImagePack &pack) const;

    // The answer of GET "/packs": every element of "packs" that is an object with a text "id"
    // and a boolean "enabled" (others are skipped; no "packs" gives none), then the built-in
    // pack enabled. Throws JsonTypeError when the answer is not an object.
    static ImagePackAvailability fromServer(const Json &json);
    // The stored form {"enabled": {id: boolean}}: every entry enabled exactly when its value is
    // true, then the built-in pack enabled. None when there is no text or it cannot be read.
    static std::optional<ImagePackAvailability> tryFromCache(const std::optional<QString> &text);
    // tryFromCache, or the default (only the built-in pack) when it gives none.
    static ImagePackAvailability fromCache(const std::optional<QString> &text);
    // {"enabled": {...}} with every entry of the map.
    Json toJson() const;

    friend bool operator==(const ImagePackAvailability &, const ImagePackAvailability &) = default;
};

} // namespace kivoru
