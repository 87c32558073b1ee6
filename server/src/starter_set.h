#pragma once

#include "store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivoru::server {

// The starter boards the server ships: <folder>/set.json {"version": n} and one push item per
// board in <folder>/he, <folder>/ar and <folder>/en, owned by that language's built-in account.
struct StarterSet {
    std::int64_t version = 0;
    std::vector<BoardRecord> boards;
};

// Reads the set; nothing when the folder holds none. A board file that does not read as a push
// item is left out with a line through `note`.
std::optional<StarterSet> readStarterSet(const std::filesystem::path &folder,
                                         const std::function<void(const std::string &)> &note);

} // namespace kivoru::server
