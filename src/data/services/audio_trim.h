#pragma once

// Where the silence at both ends of a recording begins and ends.

#include <cstddef>
#include <optional>
#include <span>

namespace kivoru {

struct TrimRange {
    std::size_t start = 0; // first sample kept
    std::size_t end = 0;   // one past the last sample kept
    bool operator==(const TrimRange &) const = default;
};

// Halves away from zero.
long roundHalfAwayFromZero(double value);

// The samples to keep of a recording (samples between -1 and 1 at `sampleRate`), judged in
// windows of 20 ms against 3 % of the loudest window's RMS: one window of the quiet lead-in
// and one to two windows after the last loud window stay. None when the recording is to stay
// as it is: shorter than three windows, silent, or less than 100 ms to cut at either end.
std::optional<TrimRange> silenceTrimRange(std::span<const float> samples, int sampleRate);

} // namespace kivoru
