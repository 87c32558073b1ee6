#pragma once

// What the board and tile entity tests share: local times, a JSON object's keys in order and
// the marker for a field left out.
#include "core/date_time.h"
#include "core/json.h"

#include <string>
#include <vector>

namespace kivoru::test {

inline DateTime local(int y, int mo, int d, int h, int mi, int s = 0, int us = 0)
{
    return DateTime::fromFields({y, mo, d, h, mi, s, us});
}

inline std::vector<std::string> keysOf(const Json &j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// A field's value in a case table that means "leave the field out".
inline const Json kMissing = Json(Json::value_t::discarded);

} // namespace kivoru::test
