#pragma once

#include <atomic>

namespace kivoru {

// True once the analytics client's set-up has succeeded; the entry point sets it and nothing
// sets it back. While it is false every AnalyticsService operation does nothing, so a failed
// set-up silences analytics without any caller knowing.
inline std::atomic<bool> analyticsReady{false};

} // namespace kivoru
