#pragma once

// The sync's console lines ("[Sync] ..."). They name boards and files by id, never a word or a
// name a person wrote. Tests replace the sink to read them.

#include <QString>

#include <functional>

namespace kivoru {

using SyncLineSink = std::function<void(const QString &)>;

// Writes one line through the current sink (the console unless replaced).
void syncLine(const QString &line);
// Replaces the sink and gives the previous one back; an empty sink restores the console.
SyncLineSink replaceSyncLineSink(SyncLineSink sink);

} // namespace kivoru
