#pragma once

#include "http_util.h"
#include "kivoru_server/server.h"
#include "picture_library.h"
#include "picture_service.h"
#include "server_log.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivoru::server {

// A search as POST /api/images/search asks it.
struct PictureQuery {
    std::string text;               // trimmed
    std::vector<std::string> words; // searchWords of the text
    std::string typeName;           // "photo", "illustration" or "all"
    std::optional<PictureType> type;
    int page = 1;
    std::string language; // "he", "ar", "en", ...
};

// The web picture search: the web picture service when the options name one, else (or when it
// fails) the picture library of the data folder; and the pictures saved from either, kept in the
// folder "saved-pictures" of the data folder under their ids. Never logs a query or the
// service's key.
class PictureSearch {
public:
    static constexpr int picturesPerPage = 20;

    // Loads the library and reads the service's key file; throws std::runtime_error when the
    // service options cannot be used (never with the key in the message).
    PictureSearch(const ServerOptions &options, ServerLog &log);

    // Reads the body of a search; records field errors and gives nothing when it is not one.
    static std::optional<PictureQuery> readQuery(const Json &body, ValidationErrors &errors);

    // The answers of the picture endpoints; the callers have checked the token where one is
    // needed and the limits.
    void search(const PictureQuery &query, httplib::Response &res);
    void save(const std::string &id, httplib::Response &res);
    void picture(const std::string &id, httplib::Response &res) const;
    void thumbnail(const std::string &id, httplib::Response &res);

private:
    struct Remembered {
        RelayedHit hit;
        std::uint64_t serial = 0;
    };

    bool relay(const PictureQuery &query, httplib::Response &res);
    void answerFromLibrary(const PictureQuery &query, httplib::Response &res);
    void remember(const std::vector<RelayedHit> &hits);
    void forget(const std::string &id);
    std::optional<RelayedHit> relayedHit(const std::string &id) const;
    // The bytes of the picture or its thumbnail from the source that gave the id; nothing, with
    // the answer given (404, 502 or 503), when there are none.
    std::optional<std::string> sourceBytes(const std::string &id, bool thumbnail, httplib::Response &res);
    std::filesystem::path savedFile(const std::string &id) const;
    bool store(const std::string &id, const std::string &bytes);

    ServerLog &m_log;
    std::filesystem::path m_savedFolder;
    std::optional<PictureLibrary> m_library;
    std::unique_ptr<PictureService> m_service;

    // The hits of the service's recent answers, which save and thumbnail fetch from it; an id
    // that the library answered later is the library's again.
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Remembered> m_relayed;
    std::deque<std::pair<std::string, std::uint64_t>> m_relayedOrder;
    std::uint64_t m_nextSerial = 0;
    std::atomic<std::uint64_t> m_nextPart{0};
};

} // namespace kivoru::server
