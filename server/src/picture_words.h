#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivoru::server {

// The words of a text as the picture search compares them: NFKC, case-folded (ICU), without
// combining marks (Hebrew points, Arabic vowel signs, Latin accents) and the Arabic tatweel,
// split at everything that is neither a letter nor a digit. Invalid UTF-8 separates words.
std::vector<std::string> searchWords(std::string_view text);

// True when `words` holds all of `phrase`, one after the other (an empty phrase never).
bool containsPhrase(const std::vector<std::string> &words, const std::vector<std::string> &phrase);

} // namespace kivoru::server
