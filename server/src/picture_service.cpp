/*
 * Asks a web picture service for pages of hits and downloads the pictures they name, over httplib.
 * The constructor splits the service address into an origin and a path, which search uses to build
 * its request before turning the JSON answer into RelayedHit values; download takes a full address
 * and splits it itself. splitAddress decides for both what counts as a web address. A failed
 * request gives an empty optional with the reason in `problem`, and each call makes its own
 * client, so calls share nothing but the settings.
 */
#include "picture_service.h"

#include "picture_library.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace kivoru::server {

namespace {

using ServiceJson = nlohmann::json;

// The two halves httplib takes apart: the client is made for the origin, the request names the
// target.
struct Address {
    std::string origin; // scheme, host and port
    std::string target; // path and query; "/" at least
};

// Splits an "http://" or "https://" address; nothing for any other.
std::optional<Address> splitAddress(const std::string &url)
{
    // The address is cut by position, without decoding. A host followed straight by "?a=1#top"
    // gets the target "/?a=1".
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return std::nullopt;
    }
    const std::string scheme = url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    const auto hostStart = schemeEnd + 3;
    // The host ends at the first of these characters; without one, pathStart is npos and substr
    // takes the whole rest as the origin.
    const auto pathStart = url.find_first_of("/?#", hostStart);
    Address address;
    address.origin = url.substr(0, pathStart);
    // An origin that ends where the host should begin has no host. An '@' is refused only before
    // the path, where it would carry a user name; white space is refused anywhere.
    if (address.origin.size() == hostStart || address.origin.find('@') != std::string::npos ||
        url.find_first_of(" \t\r\n") != std::string::npos) {
        return std::nullopt;
    }
    address.target = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    if (address.target.front() != '/') {
        address.target.insert(0, "/");
    }
    // A fragment is meant for the client alone and does not belong in a request.
    if (const auto fragment = address.target.find('#'); fragment != std::string::npos) {
        address.target.erase(fragment);
    }
    return address;
}

// The timeout holds for connecting, reading and writing separately, so a whole request may last
// longer than it.
std::unique_ptr<httplib::Client> clientFor(const std::string &origin, std::chrono::milliseconds timeout)
{
    auto client = std::make_unique<httplib::Client>(origin);
    client->set_connection_timeout(timeout);
    client->set_read_timeout(timeout);
    client->set_write_timeout(timeout);
    return client;
}

// Gives integers as their digits, so the id 123 and the id "123" read alike; a missing key or
// another type gives nothing.
std::optional<std::string> textOf(const ServiceJson &hit, const char *key)
{
    const auto found = hit.find(key);
    if (found == hit.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    if (found->is_number_integer()) {
        return found->dump();
    }
    return std::nullopt;
}

// The upper bound also keeps the cast to int in range.
std::optional<int> pixelsOf(const ServiceJson &hit, const char *key)
{
    const auto found = hit.find(key);
    if (found == hit.end() || !found->is_number_integer() || found->get<std::int64_t>() < 1 ||
        found->get<std::int64_t>() > 1'000'000) {
        return std::nullopt;
    }
    return static_cast<int>(found->get<std::int64_t>());
}

bool isWebAddress(const std::string &url)
{
    return splitAddress(url).has_value();
}

} // namespace

PictureService::PictureService(const std::string &url, std::string key, std::chrono::milliseconds timeout)
    : m_key(std::move(key)), m_timeout(timeout)
{
    const auto address = splitAddress(url);
    // search appends its own query to the path, so the address may not bring one.
    if (!address || address->target.find_first_of("?#") != std::string::npos) {
        throw std::invalid_argument("the picture service address must be http:// or https://, a host and a path, "
                                    "without a query");
    }
    m_origin = address->origin;
    m_path = address->target;
}

std::optional<RelayedPage> PictureService::search(const std::string &query, const std::string &imageType, int page,
                                                  int perPage, const std::string &language, std::string &problem) const
{
    // The key is part of the request path built from these, so the failure texts below name only
    // the error or the status, not the path.
    const httplib::Params params{{"key", m_key},
                                 {"q", query},
                                 {"image_type", imageType},
                                 {"page", std::to_string(page)},
                                 {"per_page", std::to_string(perPage)},
                                 {"lang", language}};
    const auto client = clientFor(m_origin, m_timeout);
    const auto result = client->Get(httplib::append_query_params(m_path, params));
    if (!result) {
        problem = "no answer (" + httplib::to_string(result.error()) + ")";
        return std::nullopt;
    }
    if (result->status != 200) {
        problem = "status " + std::to_string(result->status);
        return std::nullopt;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which is no object and so
    // fails the next check.
    const ServiceJson root = ServiceJson::parse(result->body, nullptr, false);
    if (!root.is_object() || !root.contains("hits") || !root["hits"].is_array()) {
        problem = "an answer without a list \"hits\"";
        return std::nullopt;
    }
    RelayedPage relayed;
    // Without a usable total, the entries are counted before any are dropped: 20 entries of which
    // 3 are unusable give a total of 20 and 17 hits.
    relayed.totalHits = root.contains("totalHits") && root["totalHits"].is_number_integer()
                            ? root["totalHits"].get<std::int64_t>()
                            : static_cast<std::int64_t>(root["hits"].size());
    for (const ServiceJson &entry : root["hits"]) {
        if (!entry.is_object()) {
            continue;
        }
        RelayedHit hit;
        hit.id = textOf(entry, "id").value_or("");
        hit.previewUrl = textOf(entry, "previewURL").value_or("");
        hit.webformatUrl = textOf(entry, "webformatURL").value_or("");
        // An unusable entry is skipped and does not fail the page. The size and user read below
        // are optional and never drop a hit.
        if (!isPlainPictureId(hit.id) || !isWebAddress(hit.previewUrl) || !isWebAddress(hit.webformatUrl)) {
            continue;
        }
        hit.width = pixelsOf(entry, "imageWidth");
        hit.height = pixelsOf(entry, "imageHeight");
        if (const auto user = entry.find("user"); user != entry.end() && user->is_string()) {
            hit.user = user->get<std::string>();
        }
        relayed.hits.push_back(std::move(hit));
    }
    return relayed;
}

std::optional<std::string> PictureService::download(const std::string &url, std::size_t maxBytes,
                                                    std::string &problem) const
{
    const auto address = splitAddress(url);
    if (!address) {
        problem = "not a web address";
        return std::nullopt;
    }
    const auto client = clientFor(address->origin, m_timeout);
    client->set_follow_location(true);
    std::string bytes;
    bool tooLarge = false;
    int status = 0;
    // The first callback sees the status before the body, and returning false ends the request, so
    // the body of an error answer is not collected.
    const auto result = client->Get(
        address->target,
        [&](const httplib::Response &response) {
            status = response.status;
            return status == 200;
        },
        [&](const char *data, std::size_t length) {
            // Checked before appending, so `bytes` never grows past the limit; exactly maxBytes is
            // still accepted.
            if (bytes.size() + length > maxBytes) {
                tooLarge = true;
                return false;
            }
            bytes.append(data, length);
            return true;
        });
    // Ending the request from a callback makes `result` a failure too, so the more exact reasons
    // are tested first. A transfer that breaks off midway ends at the last test, and its partial
    // bytes are dropped.
    if (tooLarge) {
        problem = "larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    if (status != 0 && (status != 200 || bytes.empty())) {
        problem = "status " + std::to_string(status);
        return std::nullopt;
    }
    if (!result) {
        problem = "no answer (" + httplib::to_string(result.error()) + ")";
        return std::nullopt;
    }
    return bytes;
}

} // namespace kivoru::server
