#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivoru::server {

// One hit of the web picture service.
struct RelayedHit {
    std::string id; // plain (isPlainPictureId)
    std::string previewUrl;
    std::string webformatUrl;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::string> user;
};

struct RelayedPage {
    std::int64_t totalHits = 0;
    std::vector<RelayedHit> hits; // hits without a plain id or a picture address are left out
};

// A web picture search service of the common search-API form:
//   GET <url>?key=<key>&q=<words>&image_type=<type>&page=<n>&per_page=<n>&lang=<code>
// answering {"totalHits": <n>, "hits": [{"id", "previewURL", "webformatURL", "imageWidth",
// "imageHeight", "user"}]}. The key goes only into that request: no problem text and no log
// line carries it, nor the address with its query.
class PictureService {
public:
    // `url` is "http://" or "https://", a host, an optional port and path, and no query. Throws
    // std::invalid_argument with a clear message otherwise.
    PictureService(const std::string &url, std::string key, std::chrono::milliseconds timeout);

    // One page of hits; nothing, and `problem` says why, when the service fails or answers
    // something else than such a page.
    std::optional<RelayedPage> search(const std::string &query, const std::string &imageType, int page, int perPage,
                                      const std::string &language, std::string &problem) const;
    // The bytes at an http(s) address the service named, at most maxBytes; nothing, and
    // `problem` says why, when that fails.
    std::optional<std::string> download(const std::string &url, std::size_t maxBytes, std::string &problem) const;

private:
    std::string m_origin; // "https://host:port"
    std::string m_path;
    std::string m_key;
    std::chrono::milliseconds m_timeout;
};

} // namespace kivoru::server
