#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server {

// The numeric parts of a version text: the part before "+" split at "."; each part counts by
// its leading digits ("0-beta" is 0). Nothing when a part has no leading digit or the text is
// empty.
std::optional<std::vector<std::uint64_t>> parseVersion(std::string_view text);

// Compares part by part, missing parts counting as 0 ("1.2" equals "1.2.0"): <0, 0 or >0.
int compareVersions(const std::vector<std::uint64_t> &a, const std::vector<std::uint64_t> &b);

struct VersionSettings;

// "update_required" below the minimum, "update_available" below the latest, else "ok"; an empty
// setting is not checked. Throws SettingsError for a setting that is not a version.
std::string versionStatus(const std::vector<std::uint64_t> &version, const VersionSettings &settings);

} // namespace kivoru::server
