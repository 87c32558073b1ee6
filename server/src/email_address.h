#pragma once

#include <string>
#include <string_view>

namespace kivoru::server {

// The form in which e-mail addresses are stored and compared: trimmed, case-folded and in
// Unicode normal form NFC, so "Ärger@", "ärger@" and "a\u0308rger@" are one address. Text that is
// not valid UTF-8 is only trimmed and lower-cased in ASCII (isValidEmail refuses it).
std::string normaliseEmail(std::string_view email);

// One "@" with text on both sides, at most 254 bytes, valid UTF-8, and no blanks, control,
// direction-control or line-separator characters.
bool isValidEmail(std::string_view email);

} // namespace kivoru::server
