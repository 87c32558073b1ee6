/*
 * Finds the stretch of a recording between its silent ends. One pass over the windows takes the
 * loudest as the measure for the threshold. Two scans, from the front and from the back, then stop
 * at their first window above it.
 */
#include "data/services/audio_trim.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

constexpr double windowSeconds = 0.02;
constexpr double marginSeconds = 0.1;
constexpr double thresholdShare = 0.03;
constexpr double silenceFloor = 1e-6;

// Needs a position below the sample count; a shorter last window is averaged over its real length.
double windowRms(std::span<const float> samples, std::size_t position, std::size_t window)
{
    const std::size_t end = std::min(position + window, samples.size());
    double sum = 0.0;
    for (std::size_t i = position; i < end; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum / double(end - position));
}

} // namespace

long roundHalfAwayFromZero(double value)
{
    return std::lround(value);
}

std::optional<TrimRange> silenceTrimRange(std::span<const float> samples, int sampleRate)
{
    if (sampleRate <= 0)
        return std::nullopt;
    const long windowLength = roundHalfAwayFromZero(sampleRate * windowSeconds);
    const long marginLength = roundHalfAwayFromZero(sampleRate * marginSeconds);
    if (windowLength <= 0)
        return std::nullopt;
    const std::size_t w = std::size_t(windowLength);
    const std::size_t m = std::size_t(marginLength);
    const std::size_t n = samples.size();
    // At 16000 Hz a window is 320 samples, so fewer than 960 give none.
    if (n < 3 * w)
        return std::nullopt;

    double peak = 0.0;
    for (std::size_t p = 0; p < n; p += w)
        peak = std::max(peak, windowRms(samples, p, w));
    const double threshold = thresholdShare * peak;
    if (threshold < silenceFloor)
        return std::nullopt;

    std::size_t start = 0;
    for (std::size_t p = 0; p < n; p += w) {
        if (windowRms(samples, p, w) > threshold) {
            // Without the check the unsigned position would wrap when the first window is already
            // loud.
            start = p >= w ? p - w : 0;
            break;
        }
    }
    std::size_t end = n;
    // Positions n - w, n - 2w, ... down to the last one not below 0.
    for (std::size_t k = 1; k * w <= n; ++k) {
        const std::size_t p = n - k * w;
        if (windowRms(samples, p, w) > threshold) {
            end = std::min(p + 2 * w, n);
            break;
        }
    }
    // One long end is enough: the other is then cut too, even by less than the margin.
    if (start < m && n - end < m)
        return std::nullopt;
    if (end <= start)
        return std::nullopt;
    return TrimRange{start, end};
}

} // namespace kivoru
