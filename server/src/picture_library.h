#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server {

enum class PictureType { photo, illustration };

// "photo" or "illustration"; nothing for any other text.
std::optional<PictureType> pictureTypeNamed(std::string_view name);

// Ids of pictures are plain: 1 to 64 of A-Z, a-z, 0-9, "-" and "_". Only such an id ever becomes
// part of a file name.
bool isPlainPictureId(std::string_view id);

// The whole file when it is a regular file of at most maxBytes.
std::optional<std::string> readPictureFile(const std::filesystem::path &file, std::size_t maxBytes);

// The media type of JPEG, PNG, GIF and WebP data by its first bytes; "application/octet-stream"
// for anything else.
std::string pictureMediaType(std::string_view bytes);

struct LibraryPicture {
    std::string id;
    std::filesystem::path file;
    std::filesystem::path thumbnail; // the picture itself when the index names none
    PictureType type = PictureType::photo;
    // Per language code, the search words of each word or phrase the index lists.
    std::map<std::string, std::vector<std::vector<std::string>>> words;
    std::string attribution;
    std::optional<std::string> author;
    std::optional<int> width;
    std::optional<int> height;
};

// The pictures the operator keeps in the folder "pictures" of the data folder, listed in its
// index.json:
//   {"attribution": "<text, for pictures that name none>",
//    "pictures": [{"id": "<plain id>", "file": "<path inside the folder>",
//                  "thumbnail": "<path inside the folder, optional>",
//                  "type": "photo" | "illustration",
//                  "words": {"he": ["..."], "ar": ["..."], "en": ["..."]},
//                  "attribution": "<text>", "author": "<text, optional>",
//                  "width": <pixels, optional>, "height": <pixels, optional>}]}
// Read once, when the server starts.
struct LoadedPictureLibrary;

class PictureLibrary {
public:
    static LoadedPictureLibrary load(const std::filesystem::path &folder);

    // The pictures whose words in `language` hold every query word, of the given type only when
    // one is given, in the order of the index, those with a listed word equal to the whole query
    // first. An empty query finds nothing.
    std::vector<const LibraryPicture *> search(const std::vector<std::string> &query, const std::string &language,
                                               std::optional<PictureType> type) const;
    const LibraryPicture *find(std::string_view id) const;
    std::size_t size() const { return m_pictures.size(); }

private:
    std::vector<LibraryPicture> m_pictures;
    std::map<std::string, std::size_t, std::less<>> m_byId;
};

struct LoadedPictureLibrary {
    std::optional<PictureLibrary> library; // none: no index, or an index that is not usable
    std::string problem;                   // why the index is not usable; empty when there is none
    std::vector<std::string> notes;        // pictures left out (a file that is missing)
};

} // namespace kivoru::server
