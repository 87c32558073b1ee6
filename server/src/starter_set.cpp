/*
 * Loads a folder of JSON files into a StarterSet held in memory. It reads the set's version first
 * and gives up without one, then goes through the three language folders and turns each file into
 * a board record through readPushItem. Problems go to the note callback instead of being thrown,
 * so one bad board does not cost the others.
 */
#include "starter_set.h"

#include "board_sync.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kivoru::server {

namespace {

std::optional<Json> readJsonFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json json = Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return json;
}

} // namespace

std::optional<StarterSet> readStarterSet(const std::filesystem::path &folder,
                                         const std::function<void(const std::string &)> &note)
{
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto description = readJsonFile(folder / "set.json");
    // The contains test must come before the lookup, since operator[] on a const object requires
    // the key to exist.
    if (!description || !description->is_object() || !description->contains("version") ||
        !(*description)["version"].is_number_integer()) {
        note("Starter boards: no readable set.json in " + folder.string());
        return std::nullopt;
    }
    StarterSet set;
    set.version = (*description)["version"].get<std::int64_t>();
    for (const char *language : {"he", "ar", "en"}) {
        // Has a value for each of these three languages because the store knows the same ones; a
        // language added only here would leave owner empty when it is dereferenced below.
        const auto owner = Store::builtinPatientId(language);
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // With the error code, a language folder that does not exist gives an empty loop instead
        // of an exception.
        for (const auto &entry : std::filesystem::directory_iterator(folder / language, error)) {
            if (entry.path().extension() == ".json") {
                files.push_back(entry.path());
            }
        }
        // Directory order is unspecified; sorting gives the same board order on every system.
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            const auto item = readJsonFile(file);
            auto board = item ? readPushItem(*item, *owner) : std::nullopt;
            if (!board || board->deletedAtUs) {
                note("Starter boards: " + file.filename().string() + " is not a board of the set, left out");
                continue;
            }
            set.boards.push_back(std::move(*board));
        }
    }
    return set;
}

} // namespace kivoru::server
