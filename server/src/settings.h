#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoru::server {

// settings.json in the data folder: what the open configuration endpoints answer. Read afresh
// for every request, so an edit takes effect at once. Members (all optional):
//   "app_config": object   (GET /api/app-config; default {"word_overrides": [], "word_replacements": []})
//   "packs": list          (GET /api/packs answers {"packs": <list>}; default one pack "kivoru")
//   "broadcast": object    (GET /api/broadcast/current; default {"enabled": false, "text": ""})
//   "version": {"min_supported", "latest", "update_url"} texts (GET /api/version/check)
//   "image_search_per_minute": whole number (POST /api/images/search per account; default 30)
//   "image_search_blocked_terms": list of texts (searches holding one answer 400; default none)
//   "sync_board_max_bytes": whole number (a pushed board's payload as JSON text, larger ones are
//                           answered "too_large"; default 524288)
//   "sync_media_max_bytes": whole number (an uploaded media file, larger ones answer 413;
//                           default 1048576). Both apply within the server's request body limit.
struct VersionSettings {
    std::string minSupported;
    std::string latest;
    std::string updateUrl;
};

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each member is checked when it is asked for, so a broken member does not break the others.
// Every method throws SettingsError with a clear message.
class Settings {
public:
    // The file's content; no file at all is an empty object.
    static Settings read(const std::filesystem::path &file);

    nlohmann::ordered_json appConfig() const;
    // The list that GET /api/packs answers as "packs".
    nlohmann::ordered_json packs() const;
    nlohmann::ordered_json broadcast() const;
    VersionSettings version() const;
    int imageSearchPerMinute() const;
    std::vector<std::string> imageSearchBlockedTerms() const;
    std::size_t syncBoardMaxBytes() const;
    std::size_t syncMediaMaxBytes() const;

private:
    Settings(nlohmann::ordered_json root, std::string name) : m_root(std::move(root)), m_name(std::move(name)) {}
    const nlohmann::ordered_json *member(const char *key) const;
    std::size_t byteCount(const char *key, std::size_t fallback) const;

    nlohmann::ordered_json m_root;
    std::string m_name;
};

} // namespace kivoru::server
