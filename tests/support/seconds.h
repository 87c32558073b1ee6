#pragma once

#include "core/date_time.h"

#include <cstdint>

namespace kivoru::test {

// The instant that many seconds after the epoch.
inline DateTime atSecond(std::int64_t seconds)
{
    return DateTime::fromSecondsSinceEpoch(seconds);
}

} // namespace kivoru::test
