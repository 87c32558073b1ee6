/*
 * Answers picture searches and hands out the pictures behind them, from a remote service, the
 * operator's library and a folder of saved copies. search() tries the service first and falls back
 * to the library. Hits from the service are remembered by id, because save() and thumbnail() later
 * receive just an id and need the addresses belonging to it. That memory is shared between
 * requests and guarded by m_mutex. picture() reads saved copies alone, so a picture has to pass
 * through save() before it can be shown.
 */
#include "picture_search.h"

#include "picture_words.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kivoru::server {

namespace {

constexpr std::size_t longestQuery = 200;     // characters
constexpr std::size_t longestLanguage = 16;   // bytes
constexpr std::size_t rememberedHits = 10000; // of the service's answers
constexpr std::size_t largestPicture = 20 * 1024 * 1024;
constexpr std::size_t largestThumbnail = 5 * 1024 * 1024;
constexpr std::size_t largestKeyFile = 4096;
// Bounds the page number, and with it the position that answerFromLibrary() computes from it.
constexpr int lastPage = 1000;
const char *const serviceAttribution = "Pixabay";
const char *const notFound = "Picture not found";

std::string trimmedText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. A Hebrew letter
// stored as D7 90 counts once: D7 & C0 is C0, but 90 & C0 is 80.
std::size_t charactersIn(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool isLanguageCode(std::string_view code)
{
    return !code.empty() && code.size() <= longestLanguage && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

// Trimming lets the file end in a newline. A line break still left after that means a second line,
// which is refused like an empty file. The exceptions leave the constructor, so a bad key file
// stops the setup.
std::string readKey(const std::filesystem::path &file)
{
    const auto text = readPictureFile(file, largestKeyFile);
    if (!text) {
        throw std::runtime_error("cannot read the picture service key file " + file.string());
    }
    std::string key = trimmedText(*text);
    if (key.empty() || key.find_first_of("\r\n") != std::string::npos) {
        throw std::runtime_error("the picture service key file " + file.string() + " must hold the key on one line");
    }
    return key;
}

// The media type comes from the bytes themselves, not from what a source claimed, and "nosniff"
// makes browsers keep to it instead of guessing another.
void answerPictureBytes(httplib::Response &res, const std::string &bytes)
{
    res.status = 200;
    res.set_header("Cache-Control", "private, no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(bytes, pictureMediaType(bytes));
}

// The detail is an object with a code rather than a text, so a client can tell this case from
// other errors.
void answerUnavailable(httplib::Response &res, int status)
{
    answerDetail(res, status, Json{{"code", "image_search_unavailable"}});
}

// Fields without a value are left out rather than sent as null. Both sources use this, so their
// hits have the same form.
Json hitJson(const std::string &id, const char *provider, std::optional<int> width, std::optional<int> height,
             const std::optional<std::string> &author)
{
    Json hit{{"id", id}, {"provider", provider}};
    if (width) {
        hit["width"] = *width;
    }
    if (height) {
        hit["height"] = *height;
    }
    if (author) {
        hit["author"] = *author;
    }
    return hit;
}

} // namespace

// Settings for the service that do not fit together throw, but an unusable library is only logged.
// With neither source the object still works: searches get 503, and pictures saved earlier are
// still served.
PictureSearch::PictureSearch(const ServerOptions &options, ServerLog &log)
    : m_log(log), m_savedFolder(options.dataDirectory / "saved-pictures")
{
    const bool hasUrl = !options.pictureServiceUrl.empty();
    const bool hasKey = !options.pictureServiceKeyFile.empty();
    if (hasUrl != hasKey) {
        throw std::runtime_error(hasUrl ? "a picture service address needs a key file"
                                        : "a picture service key file needs a picture service address");
    }
    if (hasUrl) {
        try {
            m_service = std::make_unique<PictureService>(
                options.pictureServiceUrl, readKey(options.pictureServiceKeyFile), options.pictureServiceTimeout);
        } catch (const std::invalid_argument &error) {
            // Gives callers one exception type for bad settings. Errors of readKey() are
            // runtime_errors already and pass by the catch.
            throw std::runtime_error(error.what());
        }
    }

    const auto folder = options.dataDirectory / "pictures";
    auto loaded = PictureLibrary::load(folder);
    for (const auto &note : loaded.notes) {
        m_log.note("Picture library: " + note);
    }
    if (!loaded.problem.empty()) {
        m_log.note("Picture library not usable, so it answers no search: " + loaded.problem);
    } else if (loaded.library) {
        m_log.note("Picture library: " + std::to_string(loaded.library->size()) + " pictures in " + folder.string());
    }
    m_library = std::move(loaded.library);
    if (m_service) {
        m_log.note(std::string("Picture search relays to the picture service") +
                   (m_library ? ", then to the picture library" : ""));
    } else if (!m_library) {
        m_log.note("Picture search unavailable: no picture service and no picture library (" +
                   (folder / "index.json").string() + ")");
    }
}

// Checks all fields before giving up, so one answer can name every bad field. The body must be a
// JSON object, as value() throws on other kinds. Defaults apply to missing fields only: an
// explicit null is an error.
std::optional<PictureQuery> PictureSearch::readQuery(const Json &body, ValidationErrors &errors)
{
    PictureQuery query;
    if (const auto text = textField(body, "q", errors)) {
        query.text = trimmedText(*text);
        query.words = searchWords(query.text);
        // The words are tested rather than the text, so a query with characters but no searchable
        // word is refused. The library would find nothing for it.
        if (query.words.empty()) {
            errors.add({"body", "q"}, "The query must hold a word", "value_error");
        } else if (charactersIn(query.text) > longestQuery) {
            errors.add({"body", "q"}, "The query must be at most 200 characters long", "string_too_long");
        }
    }
    const Json type = body.value("image_type", Json("all"));
    query.typeName = type.is_string() ? type.get<std::string>() : "";
    query.type = pictureTypeNamed(query.typeName);
    // "all" names no type, so query.type stays empty, which the library takes as no filter. The
    // service gets the name itself.
    if (!query.type && query.typeName != "all") {
        errors.add({"body", "image_type"}, "Input should be 'photo', 'illustration' or 'all'", "enum");
    }
    const Json page = body.value("page", Json(1));
    if (!page.is_number_integer() || page.get<std::int64_t>() < 1 || page.get<std::int64_t>() > lastPage) {
        errors.add({"body", "page"}, "Input should be a whole number from 1 to 1000", "value_error");
    } else {
        query.page = static_cast<int>(page.get<std::int64_t>());
    }
    const Json language = body.value("source_language", Json("en"));
    if (!language.is_string() || !isLanguageCode(language.get<std::string>())) {
        errors.add({"body", "source_language"}, "Input should be a language code such as \"he\"", "value_error");
    } else {
        query.language = language.get<std::string>();
    }
    if (!errors.empty()) {
        return std::nullopt;
    }
    return query;
}

void PictureSearch::search(const PictureQuery &query, httplib::Response &res)
{
    // A service answer without hits still counts as an answer; the library steps in only when the
    // service failed.
    if (m_service && relay(query, res)) {
        return;
    }
    if (m_library) {
        answerFromLibrary(query, res);
        return;
    }
    answerUnavailable(res, 503);
}

// On failure this returns false without touching the response, so search() can still fill it from
// the library. The reason goes to the log, not to the client.
bool PictureSearch::relay(const PictureQuery &query, httplib::Response &res)
{
    std::string problem;
    const auto page =
        m_service->search(query.text, query.typeName, query.page, picturesPerPage, query.language, problem);
    if (!page) {
        m_log.note("Picture service failed: " + problem +
                   (m_library ? "; the picture library answers" : "; no picture library to answer instead"));
        return false;
    }
    // Done before answering, so that the client can ask for a thumbnail as soon as it has the ids.
    remember(page->hits);
    Json hits = Json::array();
    for (const auto &hit : page->hits) {
        hits.push_back(hitJson(hit.id, "pixabay", hit.width, hit.height, hit.user));
    }
    answerJson(res, 200,
               Json{{"hits", hits},
                    {"page", query.page},
                    {"total", page->totalHits},
                    {"resolved_query", query.text},
                    {"attribution", serviceAttribution}});
    return true;
}

// Cuts one page out of all matches. "total" counts every match, not those on the page, and a page
// past the end gives an empty list with the same total.
void PictureSearch::answerFromLibrary(const PictureQuery &query, httplib::Response &res)
{
    const auto found = m_library->search(query.words, query.language, query.type);
    // With 20 pictures per page, page 3 would start at (3 - 1) * 20 = 40.
    const auto first = static_cast<std::size_t>(query.page - 1) * picturesPerPage;
    Json hits = Json::array();
    std::vector<std::string> attributions;
    for (std::size_t i = first; i < found.size() && i < first + picturesPerPage; ++i) {
        const LibraryPicture &picture = *found[i];
        // sourceBytes() asks the remembered hits before the library. Should the service have used
        // the same id earlier, its entry must go, or this hit would lead to the wrong picture.
        forget(picture.id);
        hits.push_back(hitJson(picture.id, "library", picture.width, picture.height, picture.author));
        // Each attribution is named once, in the order of first appearance, as in "A, B".
        if (std::find(attributions.begin(), attributions.end(), picture.attribution) == attributions.end()) {
            attributions.push_back(picture.attribution);
        }
    }
    std::string attribution;
    for (const auto &name : attributions) {
        attribution += (attribution.empty() ? "" : ", ") + name;
    }
    answerJson(res, 200,
               Json{{"hits", hits},
                    {"page", query.page},
                    {"total", found.size()},
                    {"resolved_query", query.text},
                    {"attribution", attribution}});
}

// Keeps the newest hits in two structures: the map finds a hit by id, the queue knows the age. A
// hit seen again gets a new serial and a second queue entry. The limit counts queue entries, so
// the map never holds more than that once this returns.
void PictureSearch::remember(const std::vector<RelayedHit> &hits)
{
    std::lock_guard lock(m_mutex);
    for (const auto &hit : hits) {
        const std::uint64_t serial = ++m_nextSerial;
        m_relayed[hit.id] = Remembered{hit, serial};
        m_relayedOrder.emplace_back(hit.id, serial);
    }
    while (m_relayedOrder.size() > rememberedHits) {
        // The entry is copied, not referenced, because pop_front() destroys it.
        const auto [id, serial] = m_relayedOrder.front();
        m_relayedOrder.pop_front();
        // Only the newest entry of an id may remove it. If an id was queued with serials 1 and 5,
        // dropping serial 1 finds 5 in the map and leaves the hit alone.
        if (const auto found = m_relayed.find(id); found != m_relayed.end() && found->second.serial == serial) {
            m_relayed.erase(found);
        }
    }
}

void PictureSearch::forget(const std::string &id)
{
    std::lock_guard lock(m_mutex);
    // The queue entry stays behind and does no harm: when its turn comes, remember() finds the id
    // gone or under another serial.
    m_relayed.erase(id);
}

// Returns a copy, so the lock is free again before the caller starts a slow download.
std::optional<RelayedHit> PictureSearch::relayedHit(const std::string &id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_relayed.find(id);
    return found == m_relayed.end() ? std::nullopt : std::optional(found->second.hit);
}

std::filesystem::path PictureSearch::savedFile(const std::string &id) const
{
    // Only plain ids reach here: the name stays inside the folder.
    return m_savedFolder / id;
}

// Writes to a part file and renames it once complete, so picture() cannot meet a half-written file
// under the final name. The dot in a part's name also keeps it from being a valid id.
bool PictureSearch::store(const std::string &id, const std::string &bytes)
{
    std::error_code error;
    // A failure here needs no test of its own: the part file then cannot be opened, and flush()
    // below reports it.
    std::filesystem::create_directories(m_savedFolder, error);
    const auto part = m_savedFolder / (id + ".part-" + std::to_string(++m_nextPart));
    {
        // The enclosing block closes the file before it is renamed.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    // An existing file of that name is replaced, so two saves of one id end with a single whole
    // file.
    std::filesystem::rename(part, savedFile(id), error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

// Looks for the bytes in the remembered hits, then in the library, then, for thumbnails, among the
// saved copies. When it gives nothing, it has already answered, so callers must not answer again.
// The id must be plain, because it may become a file name.
std::optional<std::string> PictureSearch::sourceBytes(const std::string &id, bool thumbnail, httplib::Response &res)
{
    const char *const what = thumbnail ? "thumbnail" : "picture";
    std::optional<std::string> bytes;
    if (const auto hit = relayedHit(id)) {
        std::string problem;
        // m_service is set here: hits are remembered only by relay(), which search() calls just
        // when there is a service.
        bytes = m_service->download(thumbnail ? hit->previewUrl : hit->webformatUrl,
                                    thumbnail ? largestThumbnail : largestPicture, problem);
        if (!bytes) {
            m_log.note(std::string("Picture service did not deliver a ") + what + ": " + problem);
            answerUnavailable(res, 502);
        }
    } else if (const LibraryPicture *picture = m_library ? m_library->find(id) : nullptr) {
        // The larger limit holds for thumbnails too, because without one of its own a library
        // picture serves as its thumbnail.
        bytes = readPictureFile(thumbnail ? picture->thumbnail : picture->file, largestPicture);
        if (!bytes) {
            m_log.note("Picture library: the " + std::string(what) + " of picture \"" + id + "\" cannot be read");
            answerUnavailable(res, 503);
        }
    } else {
        // A thumbnail of a picture saved before a restart, which no source names any more.
        bytes = thumbnail ? readPictureFile(savedFile(id), largestPicture) : std::nullopt;
        // Also reached for a full picture no source knows; save() has by then already looked for a
        // stored copy.
        if (!bytes) {
            answerDetail(res, 404, notFound);
        }
    }
    return bytes;
}

// Saving again is harmless: a stored picture is answered with the same reference, without asking a
// source.
void PictureSearch::save(const std::string &id, httplib::Response &res)
{
    if (!isPlainPictureId(id)) {
        answerDetail(res, 404, notFound);
        return;
    }
    // Library pictures get this form of reference as well, so its prefix does not tell where a
    // picture came from.
    const Json saved{{"ref", "pixabay://" + id}};
    std::error_code error;
    if (std::filesystem::is_regular_file(savedFile(id), error)) {
        answerJson(res, 200, saved);
        return;
    }
    const auto bytes = sourceBytes(id, false, res);
    if (!bytes) {
        return;
    }
    if (!store(id, *bytes)) {
        m_log.note("Cannot store a saved picture in " + m_savedFolder.string());
        answerDetail(res, 500, "The picture could not be stored");
        return;
    }
    answerJson(res, 200, saved);
}

// Asks no source: a hit that was found but not saved gives 404. Ids that are not plain give the
// same answer and are not used as a file name.
void PictureSearch::picture(const std::string &id, httplib::Response &res) const
{
    const auto bytes = isPlainPictureId(id) ? readPictureFile(savedFile(id), largestPicture) : std::nullopt;
    if (!bytes) {
        answerDetail(res, 404, notFound);
        return;
    }
    answerPictureBytes(res, *bytes);
}

void PictureSearch::thumbnail(const std::string &id, httplib::Response &res)
{
    if (!isPlainPictureId(id)) {
        answerDetail(res, 404, notFound);
        return;
    }
    // Without bytes, sourceBytes() has already written the error, so there is nothing left to do.
    if (const auto bytes = sourceBytes(id, true, res)) {
        answerPictureBytes(res, *bytes);
    }
}

} // namespace kivoru::server
