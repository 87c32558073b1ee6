#pragma once

// Short names that keep the case tables of tiles on one line.
#include "domain/enums.h"

namespace kivoru::test {

inline constexpr WordCategory noun = WordCategory::noun;
inline constexpr WordCategory verb = WordCategory::verb;

} // namespace kivoru::test
