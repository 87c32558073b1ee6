#pragma once

// Reading the word lists that the backend configuration can replace: a list stored in the
// configuration under its key wins, else the list shipped in the assets.

#include "core/json.h"
#include "platform/asset_bundle.h"
#include "platform/preferences.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

// The array stored under listKey in the saved backend configuration; none when no
// configuration, no such array or an unreadable store.
std::optional<Json> storedConfigList(const std::shared_ptr<Preferences> &preferences, const char *listKey);

// A JSON file of the assets; none when it is missing or not JSON.
std::optional<Json> shippedJson(const AssetBundle &bundle, const QString &key);

// The value of the first key, else of the alternative (when given) if the first is absent.
const Json *fieldOrAlternative(const Json &entry, const char *key, const char *alternative);

} // namespace kivoru
