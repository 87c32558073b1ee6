#pragma once

namespace kivoru {

// What the interface shows of the sync: nothing running, a sync running, or the last one
// ended with failures.
enum class SyncStatus { idle, syncing, error };

} // namespace kivoru
