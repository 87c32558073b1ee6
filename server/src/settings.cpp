/*
 * Loads the settings file into one JSON object and answers typed questions about it. The read
 * function checks only that the text is JSON with an object at the top; each accessor then looks
 * up its own key through member, falls back to a default when there is none, and throws
 * SettingsError when the type or range is wrong. Nothing is cached or changed after loading, so
 * the accessors can be called in any order.
 */
#include "settings.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kivoru::server {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

Settings Settings::read(const std::filesystem::path &file)
{
    const std::string name = file.string();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return Settings(Json::object(), name);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // Streaming a buffer that yields no characters sets the fail bit, so an empty file is reported
    // here as unreadable and does not reach the parser.
    if (!in || !(text << in.rdbuf())) {
        throw SettingsError(name + " cannot be read");
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // check turns into a SettingsError.
    Json root = Json::parse(text.str(), nullptr, false);
    if (root.is_discarded()) {
        throw SettingsError(name + " is not valid JSON");
    }
    if (!root.is_object()) {
        throw SettingsError(name + " must hold a JSON object");
    }
    return Settings(std::move(root), name);
}

// Treats an explicit null like a key that is not there, so both lead to the default. The pointer
// refers into m_root and is valid only as long as this object is.
const Json *Settings::member(const char *key) const
{
    const auto found = m_root.find(key);
    return found == m_root.end() || found->is_null() ? nullptr : &*found;
}

Json Settings::appConfig() const
{
    const Json *value = member("app_config");
    if (!value) {
        return Json{{"word_overrides", Json::array()}, {"word_replacements", Json::array()}};
    }
    if (!value->is_object()) {
        throw SettingsError(m_name + ": \"app_config\" must be an object");
    }
    return *value;
}

Json Settings::packs() const
{
    const Json *value = member("packs");
    if (!value) {
        // The call to array makes this a list holding one object; the inner braces alone would
        // give just the object, since every pair in them starts with a text.
        return Json::array({Json{{"id", "kivoru"}, {"enabled", true}}});
    }
    if (!value->is_array()) {
        throw SettingsError(m_name + ": \"packs\" must be a list");
    }
    return *value;
}

Json Settings::broadcast() const
{
    const Json *value = member("broadcast");
    if (!value) {
        return Json{{"enabled", false}, {"text", ""}};
    }
    if (!value->is_object()) {
        throw SettingsError(m_name + ": \"broadcast\" must be an object");
    }
    return *value;
}

VersionSettings Settings::version() const
{
    VersionSettings settings;
    const Json *value = member("version");
    if (!value) {
        return settings;
    }
    if (!value->is_object()) {
        throw SettingsError(m_name + ": \"version\" must be an object");
    }
    // A key that is absent or null gives an empty text; any other type is refused, so a number
    // such as 2 has to be written as "2".
    const auto text = [&](const char *key) {
        const auto found = value->find(key);
        if (found == value->end() || found->is_null()) {
            return std::string();
        }
        if (!found->is_string()) {
            throw SettingsError(m_name + ": \"version\"." + key + " must be a text");
        }
        return found->get<std::string>();
    };
    settings.minSupported = text("min_supported");
    settings.latest = text("latest");
    settings.updateUrl = text("update_url");
    return settings;
}

int Settings::imageSearchPerMinute() const
{
    const Json *value = member("image_search_per_minute");
    if (!value) {
        return 30;
    }
    // The type test comes first because get would convert a fraction silently: 30.5 is refused,
    // not cut to 30. The upper limit also keeps the cast to int below within range.
    if (!value->is_number_integer() || value->get<std::int64_t>() < 1 || value->get<std::int64_t>() > 100000) {
        throw SettingsError(m_name + ": \"image_search_per_minute\" must be a whole number from 1 to 100000");
    }
    return static_cast<int>(value->get<std::int64_t>());
}

std::vector<std::string> Settings::imageSearchBlockedTerms() const
{
    std::vector<std::string> terms;
    const Json *value = member("image_search_blocked_terms");
    if (!value) {
        return terms;
    }
    // One entry that is not a text refuses the whole list, so a mistyped term cannot drop out
    // unnoticed.
    if (!value->is_array() ||
        !std::all_of(value->begin(), value->end(), [](const Json &term) { return term.is_string(); })) {
        throw SettingsError(m_name + ": \"image_search_blocked_terms\" must be a list of texts");
    }
    for (const auto &term : *value) {
        terms.push_back(term.get<std::string>());
    }
    return terms;
}

std::size_t Settings::byteCount(const char *key, std::size_t fallback) const
{
    // This is 1073741824 bytes, or 1 GiB. Both size limits share it, and the error message quotes
    // it.
    constexpr std::int64_t largest = 1LL << 30;
    const Json *value = member(key);
    if (!value) {
        return fallback;
    }
    if (!value->is_number_integer() || value->get<std::int64_t>() < 1 || value->get<std::int64_t>() > largest) {
        throw SettingsError(m_name + ": \"" + key + "\" must be a whole number of bytes from 1 to " +
                            std::to_string(largest));
    }
    return static_cast<std::size_t>(value->get<std::int64_t>());
}

std::size_t Settings::syncBoardMaxBytes() const
{
    return byteCount("sync_board_max_bytes", 512 * 1024);
}

std::size_t Settings::syncMediaMaxBytes() const
{
    return byteCount("sync_media_max_bytes", 1024 * 1024);
}

} // namespace kivoru::server
