/*
 * Turns version texts into lists of numbers and places a version against two configured limits.
 * versionStatus reads each limit it needs through parseVersion and ranks the given version with
 * compareVersions, so limits follow the same parsing rules as other version texts. No state is
 * kept between calls.
 */
#include "version.h"

#include "settings.h"

#include <algorithm>
#include <limits>

namespace kivoru::server {

std::optional<std::vector<std::uint64_t>> parseVersion(std::string_view text)
{
    // Without a "+", find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('+'));
    if (text.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('.', start);
        const auto part = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        std::uint64_t value = 0;
        std::size_t digits = 0;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') {
            const auto digit = static_cast<std::uint64_t>(part[digits] - '0');
            // Tested before multiplying, so that value * 10 + digit cannot wrap: a number past 64
            // bits is refused instead of turning into a small one.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return std::nullopt;
            }
            value = value * 10 + digit;
            ++digits;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (end == std::string_view::npos) {
            return parts;
        }
        // After a trailing dot, start equals the text's length, so the next part is empty and "1."
        // is refused.
        start = end + 1;
    }
}

int compareVersions(const std::vector<std::uint64_t> &a, const std::vector<std::uint64_t> &b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::uint64_t left = i < a.size() ? a[i] : 0;
        const std::uint64_t right = i < b.size() ? b[i] : 0;
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

std::string versionStatus(const std::vector<std::uint64_t> &version, const VersionSettings &settings)
{
    const auto below = [&](const std::string &setting, const char *name) {
        if (setting.empty()) {
            return false;
        }
        const auto limit = parseVersion(setting);
        if (!limit) {
            throw SettingsError(std::string("settings.json: \"version\".") + name + " \"" + setting +
                                "\" is not a version");
        }
        return compareVersions(version, *limit) < 0;
    };
    // The minimum goes first, because a version below both limits must get the stronger answer;
    // latest is then not parsed.
    if (below(settings.minSupported, "min_supported")) {
        return "update_required";
    }
    if (below(settings.latest, "latest")) {
        return "update_available";
    }
    return "ok";
}

} // namespace kivoru::server
