#pragma once

// The sync's decisions about one board, apart from the service so they can be read and tested
// on their own.

#include "core/date_time.h"
#include "core/json.h"
#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivoru {

// What to do with the server's version of a board that the manifest lists.
enum class ServerVersionStep {
    keepLocal,            // the server holds nothing newer than what this device has or is about to push
    pull,                 // take the server's version
    pullKeepingLocalCopy, // both changed: keep the local content as a copy, then take the server's
};

// True for an own board that changed since its last accepted push or pull (never synced,
// edited or deleted after it).
bool hasUnpushedChanges(const BoardEntity &board);
// True for an own board that may be pushed: no remote role, not locked, not a pack board.
bool isOwnSyncableBoard(const BoardEntity &board);
// The revision a push of the board sends: its update time, raised above the revision last
// pulled, so an edit on a device whose clock runs behind still supersedes what it started from.
std::int64_t pushRevisionUs(const BoardEntity &board);
// The decision for a manifest entry whose "client_updated_at" reads as `stampUs` (none when it
// is absent or unreadable). Revisions decide, never the device clocks: the server's version is
// new to this device when its stamp differs from the revision this device last pulled or
// pushed; the local board has changes of its own when hasUnpushedChanges.
ServerVersionStep decideServerVersion(const BoardEntity *local, std::optional<std::int64_t> stampUs);
// The deletion of a board on the server: the local board keeps a copy of its own unpushed,
// live content first (true), or is simply deleted (false).
bool keepsCopyBeforeServerDeletion(const BoardEntity &local, std::optional<std::int64_t> stampUs);

// Where a pulled tile's picture or recording may point: nowhere (empty), "remote-media://" or
// "pixabay://" with a plain id, a catalogue path under "assets/", or a relative path under
// "media/" outside the local-only photos; never "..", a backslash, a drive or an absolute path.
bool isAcceptedPulledMediaPath(const QString &path);
// Letters, digits, "-" and "_" only, not empty.
bool isPlainMediaId(const QString &id);
// The extension of a downloaded file of that content type: ".jpg", ".png", ".wav" or ".m4a",
// else ".jpg" for a picture and ".bin" for a recording.
QString extensionForContentType(const QString &contentType, bool isPicture);
// The local paths a downloaded media file of that id may have, in the order they are tried.
QStringList downloadedMediaCandidates(const QString &mediaId, bool isPicture);
// The pulled tiles with the navigation target "builtin:keyboard" pointing at the local keyboard
// board; without one the target is cleared and a navigating action becomes addWord.
std::vector<TileEntity> remapKeyboardSentinel(std::vector<TileEntity> tiles, const std::optional<QString> &keyboardId);

// A manifest time: absent, null or unreadable gives none; a text without an offset is local time.
std::optional<DateTime> parseSyncTime(const Json &value);
// UTC ISO-8601 with "Z".
QString utcText(const DateTime &time);

} // namespace kivoru
