/*
 * Turns text into normalised words and finds one list of words inside another. searchWords folds
 * and decomposes the text, then walks its code points, gathering a word until a separator closes
 * it. containsPhrase compares words exactly, so both lists should come from searchWords.
 */
#include "picture_words.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

namespace kivoru::server {

namespace {

constexpr UChar32 arabicTatweel = 0x0640;

} // namespace

std::vector<std::string> searchWords(std::string_view text)
{
    std::vector<std::string> words;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return words;
    }
    // Decomposing comes last so that accents stand as separate marks, which the loop can drop.
    const icu::UnicodeString decomposed =
        nfd->normalize(folding->normalize(icu::UnicodeString::fromUTF8(
                                              icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()))),
                                          status),
                       status);
    if (U_FAILURE(status)) {
        return words;
    }
    icu::UnicodeString word;
    const auto endWord = [&] {
        if (word.isEmpty()) {
            return;
        }
        UErrorCode composing = U_ZERO_ERROR;
        // Puts back together what decomposing split and the loop kept, such as Korean syllables.
        const icu::UnicodeString composed = nfc->normalize(word, composing);
        std::string out;
        (U_SUCCESS(composing) ? composed : word).toUTF8String(out);
        words.push_back(std::move(out));
        word.remove();
    };
    for (std::int32_t at = 0; at < decomposed.length();) {
        const UChar32 c = decomposed.char32At(at);
        at += U16_LENGTH(c);
        const auto type = u_charType(c);
        // Skipping does not end the word: "Café" becomes "cafe". Tatweel counts as a letter in
        // Unicode, so it needs its own test.
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || c == arabicTatweel) {
            continue;
        }
        if (u_isalnum(c) || type == U_COMBINING_SPACING_MARK) {
            word.append(c);
        } else {
            endWord();
        }
    }
    // The last word may have no separator after it.
    endWord();
    return words;
}

bool containsPhrase(const std::vector<std::string> &words, const std::vector<std::string> &phrase)
{
    // std::search finds an empty phrase at the start of any list, hence the first test.
    return !phrase.empty() && std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

} // namespace kivoru::server
