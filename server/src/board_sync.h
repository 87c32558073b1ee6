#pragma once

#include "http_util.h"
#include "store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kivoru::server {

// The format version of the boards the client pushes; others are refused.
constexpr std::int64_t boardSchemaVersion = 4;
// Push items one request may hold (a purge of local-only boards sends its whole queue at once).
constexpr std::size_t mostBoardsPerPush = 500;

// An ISO-8601 date and time with an offset ("Z" or "+02:00") as microseconds since the epoch;
// nothing for any other text, also for a time without an offset.
std::optional<std::int64_t> parseUtcMicros(std::string_view text);
// UTC with six fraction digits and "Z": "2026-05-01T08:30:00.250000Z".
std::string utcTextOfMicros(std::int64_t micros);

// A push item read into a board of the owner; nothing when it is not one of the format:
// "id" (a text of 1 to 256 bytes), "name" (text), "payload" ({"board": an object whose "id" is
// the item's, "tiles": a list}), "schema_version" 4, "client_updated_at" (a time with an
// offset), "deleted_at" (null or such a time), "sort_order" (whole number), "purge" (absent or
// a boolean).
std::optional<BoardRecord> readPushItem(const Json &item, const std::string &ownerId);

// The text the answers give for an outcome: "created", "updated", "deleted", "conflict" or
// "server_newer".
const char *pushStatusName(BoardPush outcome);

// The manifest entry of a board, and the whole board as GET /sync/boards/<id> answers it.
Json manifestEntry(const BoardRecord &board);
Json boardAnswer(const BoardRecord &board);

// The media types an upload may name, lower-cased and without parameters; nothing for others.
std::optional<std::string> acceptedMediaType(std::string_view contentType);

// The uploaded media files, one file per media id in one folder. Only plain ids
// (isPlainPictureId) become file names; every other id is refused here too.
class MediaFolder {
public:
    explicit MediaFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // Writes the bytes whole under the id (a partial file never shows); false on failure.
    bool write(const std::string &id, std::string_view bytes) const;
    std::optional<std::string> read(const std::string &id) const;
    void remove(const std::string &id) const;

private:
    std::optional<std::filesystem::path> fileOf(const std::string &id) const;

    std::filesystem::path m_folder;
};

} // namespace kivoru::server
