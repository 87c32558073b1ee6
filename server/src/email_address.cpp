/*
 * Brings e-mail addresses to one comparable spelling and decides which ones are acceptable. Both
 * public functions walk the text with forEachCodePoint, one to choose between ICU and plain ASCII
 * handling, the other to look for refused characters. isValidEmail does not trim, so an address
 * with blanks around it passes only if it was normalised first.
 */
#include "email_address.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

namespace kivoru::server {

namespace {

std::string_view trimmed(std::string_view text)
{
    // The cast matters: std::isspace is undefined for negative values, which bytes from 0x80 up
    // are where char is signed.
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

// Calls the visitor with each code point; false when the text is not valid UTF-8.
template <class Visitor> bool forEachCodePoint(std::string_view text, Visitor visit)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // A visitor that stops early still gives true, so it has to keep its own verdict.
        if (c < 0 || !visit(c)) {
            return c >= 0;
        }
    }
    return true;
}

bool refusedCharacter(UChar32 c)
{
    if (c <= 0x20 || u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
        return true;
    }
    const auto type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

} // namespace

std::string normaliseEmail(std::string_view email)
{
    email = trimmed(email);
    const bool ascii =
        std::all_of(email.begin(), email.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // For ASCII, lower-casing equals folding. Broken UTF-8 must not reach ICU, which would replace
    // bad bytes with U+FFFD and make different texts equal.
    if (ascii || !forEachCodePoint(email, [](UChar32) { return true; })) {
        return asciiLower(email);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    // ICU calls do nothing once status holds a failure, so one check covers both.
    if (U_FAILURE(status)) {
        return asciiLower(email);
    }
    // Folding the decomposed text, then composing, compares canonically equivalent spellings alike.
    icu::UnicodeString text = nfd->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(email.data(), static_cast<std::int32_t>(email.size()))), status);
    // Full folding can lengthen the text: "Straße" becomes "strasse".
    text.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        return asciiLower(email);
    }
    std::string out;
    composed.toUTF8String(out);
    return out;
}

bool isValidEmail(std::string_view email)
{
    // Counts bytes, so "ä" takes two of the 254.
    if (email.size() > 254) {
        return false;
    }
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    bool clean = true;
    const bool wellFormed = forEachCodePoint(email, [&](UChar32 c) {
        clean = !refusedCharacter(c);
        return clean;
    });
    // Both are needed: a refused character ends the walk with wellFormed still true.
    return wellFormed && clean;
}

} // namespace kivoru::server
