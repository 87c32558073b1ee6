/*
 * Loads the operator's picture index into memory and searches it. load() parses index.json, turns
 * each entry into a LibraryPicture and reports in a LoadedPictureLibrary what went wrong instead
 * of throwing. An entry that breaks the format makes the whole index unusable, while a picture
 * whose file is missing is just left out with a note. Paths are resolved and confined to the
 * folder while loading, so search() and find() work on checked entries and hand out pointers into
 * the library, valid as long as it lives.
 */
#include "picture_library.h"

#include "picture_words.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace kivoru::server {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t longestPictureId = 64;
constexpr std::size_t largestIndexBytes = 64 * 1024 * 1024;

// Carries a format error from the nested helpers up to load(), which catches it and puts the name
// of the index file in front of the message.
class IndexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compares whole path components, not characters: "/data/pictures-old/a.jpg" is not inside
// "/data/pictures", though the text starts alike. The folder itself does not count as inside. Both
// paths must already be canonical.
bool isInside(const std::filesystem::path &file, const std::filesystem::path &folder)
{
    const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileAt != file.end();
}

// A path inside the library folder, also after the links of what exists of it are followed.
std::filesystem::path containedPath(const std::filesystem::path &folder, const Json &value, const std::string &where)
{
    if (!value.is_string() || value.get<std::string>().empty()) {
        throw IndexError(where + " must be a text that names a file");
    }
    const std::filesystem::path relative(value.get<std::string>());
    // Any ".." is refused, even in "a/../b.jpg", which would stay inside the folder.
    const bool climbs = std::any_of(relative.begin(), relative.end(), [](const auto &part) { return part == ".."; });
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory() || climbs) {
        throw IndexError(where + " must name a file inside the pictures folder");
    }
    std::error_code error;
    // weakly_canonical() follows links in the part of the path that exists and accepts a missing
    // rest. A link leading out of the folder therefore fails isInside(), while a missing file
    // passes here and is left for load() to note.
    const auto resolved = std::filesystem::weakly_canonical(folder / relative, error);
    if (error || !isInside(resolved, folder)) {
        throw IndexError(where + " must name a file inside the pictures folder");
    }
    return resolved;
}

// A missing key and an explicit null both mean no value; any other value that is not a text makes
// the index unusable.
std::optional<std::string> optionalText(const Json &entry, const char *key, const std::string &where)
{
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw IndexError(where + ": \"" + key + "\" must be a text");
    }
    return found->get<std::string>();
}

std::optional<int> optionalPixels(const Json &entry, const char *key, const std::string &where)
{
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        return std::nullopt;
    }
    // The integer test comes first, so 640.0 or "640" is refused before get() runs. The upper
    // bound also keeps the value within int for the cast below.
    if (!found->is_number_integer() || found->get<std::int64_t>() < 1 || found->get<std::int64_t>() > 1'000'000) {
        throw IndexError(where + ": \"" + key + "\" must be a whole number of pixels");
    }
    return static_cast<int>(found->get<std::int64_t>());
}

// Builds one picture from its index entry or throws IndexError. The position in the messages
// counts from 1, and once the id is known it is added to them, so the operator can find the entry.
LibraryPicture pictureOf(const std::filesystem::path &folder, const Json &entry, std::size_t index,
                         const std::string &defaultAttribution)
{
    std::string where = "picture " + std::to_string(index + 1);
    if (!entry.is_object()) {
        throw IndexError(where + " must be an object");
    }
    LibraryPicture picture;
    const auto id = optionalText(entry, "id", where);
    if (!id || !isPlainPictureId(*id)) {
        throw IndexError(where + ": \"id\" must be 1 to 64 letters, digits, \"-\" or \"_\"");
    }
    picture.id = *id;
    where += " (\"" + picture.id + "\")";
    // A missing "file" reaches containedPath() as null and gets the same error as one that is not
    // a text.
    picture.file = containedPath(folder, entry.value("file", Json()), where + ": \"file\"");
    picture.thumbnail = entry.contains("thumbnail") && !entry["thumbnail"].is_null()
                            ? containedPath(folder, entry["thumbnail"], where + ": \"thumbnail\"")
                            : picture.file;
    // A missing type or one that is not a text becomes "", which names no type and leads to the
    // error below.
    const auto type = pictureTypeNamed(entry.value("type", Json()).is_string() ? entry["type"].get<std::string>() : "");
    if (!type) {
        throw IndexError(where + ": \"type\" must be \"photo\" or \"illustration\"");
    }
    picture.type = *type;
    const auto words = entry.find("words");
    if (words == entry.end() || !words->is_object()) {
        throw IndexError(where + ": \"words\" must be an object of word lists by language");
    }
    for (const auto &[language, list] : words->items()) {
        if (!list.is_array()) {
            throw IndexError(where + ": \"words\"." + language + " must be a list of texts");
        }
        auto &phrases = picture.words[language];
        for (const auto &word : list) {
            if (!word.is_string()) {
                throw IndexError(where + ": \"words\"." + language + " must be a list of texts");
            }
            // A text that yields no search words is skipped. It could not match anyway: search()
            // ignores empty queries, and an empty phrase neither holds a word nor equals a query.
            if (auto folded = searchWords(word.get<std::string>()); !folded.empty()) {
                phrases.push_back(std::move(folded));
            }
        }
    }
    const auto attribution = optionalText(entry, "attribution", where);
    // The default stands in only when the entry names no attribution. An entry with "" does not
    // fall back to it and is refused below, as is one without attribution when the index gives no
    // default.
    picture.attribution = attribution ? *attribution : defaultAttribution;
    if (picture.attribution.empty()) {
        throw IndexError(where + ": \"attribution\" must name where the picture comes from");
    }
    picture.author = optionalText(entry, "author", where);
    picture.width = optionalPixels(entry, "width", where);
    picture.height = optionalPixels(entry, "height", where);
    return picture;
}

// The query words may come from different phrases: "red tree" is held by the phrases "red apple"
// and "green tree" together. An empty query would hold for every picture, which is why search()
// returns early on one.
bool holdsAll(const std::vector<std::vector<std::string>> &phrases, const std::vector<std::string> &query)
{
    return std::all_of(query.begin(), query.end(), [&](const std::string &word) {
        return std::any_of(phrases.begin(), phrases.end(), [&](const std::vector<std::string> &phrase) {
            return std::find(phrase.begin(), phrase.end(), word) != phrase.end();
        });
    });
}

} // namespace

std::optional<PictureType> pictureTypeNamed(std::string_view name)
{
    if (name == "photo") {
        return PictureType::photo;
    }
    if (name == "illustration") {
        return PictureType::illustration;
    }
    return std::nullopt;
}

// Explicit ranges keep the test independent of the locale. With no dot, slash or backslash
// allowed, an id can be neither ".." nor a path of several parts.
bool isPlainPictureId(std::string_view id)
{
    return !id.empty() && id.size() <= longestPictureId && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The size is asked before reading, so a file over the limit is turned down without being loaded.
// An empty file gives an empty text, not nothing.
std::optional<std::string> readPictureFile(const std::filesystem::path &file, std::size_t maxBytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened leaves the stream failed without being at its end, which gives
    // nothing here.
    if (!in.good() && !in.eof()) {
        return std::nullopt;
    }
    return bytes;
}

std::string pictureMediaType(std::string_view bytes)
{
    const auto startsWith = [&](std::string_view prefix, std::size_t at = 0) {
        return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
    };
    if (startsWith("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (startsWith("\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (startsWith("GIF87a") || startsWith("GIF89a")) {
        return "image/gif";
    }
    // RIFF is a container shared with other formats such as WAV, so the form name at byte 8, after
    // the four bytes of length, must match too.
    if (startsWith("RIFF") && startsWith("WEBP", 8)) {
        return "image/webp";
    }
    return "application/octet-stream";
}

// The outcome has three forms: no index gives neither library nor problem, an unusable index gives
// a problem, and a usable one gives a library, perhaps with notes.
LoadedPictureLibrary PictureLibrary::load(const std::filesystem::path &folder)
{
    LoadedPictureLibrary loaded;
    const auto indexFile = folder / "index.json";
    std::error_code error;
    if (!std::filesystem::exists(indexFile, error)) {
        return loaded;
    }
    const auto text = readPictureFile(indexFile, largestIndexBytes);
    const std::string name = indexFile.string();
    if (!text) {
        loaded.problem = name + " cannot be read";
        return loaded;
    }
    const Json root = Json::parse(*text, nullptr, false);
    if (root.is_discarded()) {
        loaded.problem = name + " is not valid JSON";
        return loaded;
    }
    PictureLibrary library;
    try {
        if (!root.is_object() || !root.contains("pictures") || !root["pictures"].is_array()) {
            throw IndexError("it must be an object with the list \"pictures\"");
        }
        const auto defaultAttribution = optionalText(root, "attribution", "the index").value_or("");
        // The canonical folder is needed because containedPath() compares it with resolved paths;
        // a folder reached through a link would otherwise seem to contain none of its files.
        const auto canonicalFolder = std::filesystem::canonical(folder, error);
        if (error) {
            throw IndexError("the folder cannot be opened");
        }
        const Json &pictures = root["pictures"];
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            LibraryPicture picture = pictureOf(canonicalFolder, pictures[i], i, defaultAttribution);
            if (library.m_byId.count(picture.id) != 0) {
                throw IndexError("picture " + std::to_string(i + 1) + ": the id \"" + picture.id + "\" is used twice");
            }
            if (!std::filesystem::is_regular_file(picture.file, error) ||
                !std::filesystem::is_regular_file(picture.thumbnail, error)) {
                loaded.notes.push_back("the file of picture \"" + picture.id + "\" is missing; it is left out");
                continue;
            }
            // The size before push_back() is the position the picture is about to take. The id
            // must be entered first, since the move below empties the picture.
            library.m_byId.emplace(picture.id, library.m_pictures.size());
            library.m_pictures.push_back(std::move(picture));
        }
    } catch (const IndexError &problem) {
        loaded.problem = name + ": " + problem.what();
        // The notes speak of a library that is now given up, so only the problem is reported.
        loaded.notes.clear();
        return loaded;
    }
    loaded.library = std::move(library);
    return loaded;
}

// Collects whole matches and the others apart, then joins them, which keeps the index order within
// each group. For the query "apple", a first picture with the phrase "red apple" comes after a
// second one with "apple".
std::vector<const LibraryPicture *> PictureLibrary::search(const std::vector<std::string> &query,
                                                           const std::string &language,
                                                           std::optional<PictureType> type) const
{
    std::vector<const LibraryPicture *> whole;
    std::vector<const LibraryPicture *> partial;
    if (query.empty()) {
        return whole;
    }
    for (const auto &picture : m_pictures) {
        const auto words = picture.words.find(language);
        if ((type && picture.type != *type) || words == picture.words.end() || !holdsAll(words->second, query)) {
            continue;
        }
        // Equality includes the order of words: the query "apple red" matches the phrase "red
        // apple" only partially.
        const bool exact = std::find(words->second.begin(), words->second.end(), query) != words->second.end();
        (exact ? whole : partial).push_back(&picture);
    }
    whole.insert(whole.end(), partial.begin(), partial.end());
    return whole;
}

const LibraryPicture *PictureLibrary::find(std::string_view id) const
{
    // The map's transparent comparison finds a string_view without building a string.
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : &m_pictures[found->second];
}

} // namespace kivoru::server
