#pragma once

// The word catalogue's options over a bundle of word lists, with no preferences stored (so no
// overrides or replacements set by the person), for the benchmarks that search it.

#include "data/repositories/bundled_catalog_image_provider.h"
#include "data/services/kivoru_id_map.h"
#include "platform/asset_bundle.h"
#include "platform/preferences.h"

#include <map>
#include <memory>
#include <optional>

class NoPreferences : public kivoru::Preferences {
public:
    std::optional<QString> getString(const QString &) const override { return std::nullopt; }
    std::optional<bool> getBool(const QString &) const override { return std::nullopt; }
    bool containsKey(const QString &) const override { return false; }
    QStringList keys() const override { return {}; }
    void setString(const QString &, const QString &) override {}
    void setBool(const QString &, bool) override {}
    void remove(const QString &) override {}
};

// The identifier map of a bundle lives as long as the program, as the catalogue keeps a pointer.
inline kivoru::BundledCatalogImageProvider::Options
catalogueOptions(const std::shared_ptr<const kivoru::AssetBundle> &bundle, const QString &interfaceLanguage)
{
    using namespace kivoru;
    static std::map<const AssetBundle *, std::unique_ptr<KivoruIdMap>> idMaps;
    auto &idMap = idMaps[bundle.get()];
    if (!idMap)
        idMap = std::make_unique<KivoruIdMap>(bundle);
    auto preferences = std::make_shared<NoPreferences>();
    BundledCatalogImageProvider::Options options;
    options.bundle = bundle;
    options.overrides = std::make_shared<WordOverrides>(preferences, bundle, idMap.get());
    options.replacements = std::make_shared<WordReplacements>(preferences, bundle, idMap.get());
    options.languageCode = [interfaceLanguage] { return interfaceLanguage; };
    return options;
}
