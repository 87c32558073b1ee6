#pragma once

// The state of the board in use.
//
// Per-board families, keyed by board id: the board's record (none when it does not exist or is
// deleted) and its live tiles, as change streams, over the user's store and, in the inspect
// variants, over the inspection store. An entry opens its stream when it is first read or
// watched. Entries of the boards a screen shows (watched) and of the boards on the navigation
// stack stay open; of the others the kBoardEntriesKeptIdle most recently used per family stay
// open, older ones close and are read again when next asked for, so a long session does not
// keep a stream (and a query run per write) for every board it ever read.
//
// Application-wide holders, shared by every board screen and kept for the container's life:
// the reading line, the selected reading-line entry, the navigation stack, the board to return
// to after one word, and the dynamic row band. None of them is stored.

#include "domain/board_entity.h"
#include "domain/repositories/board_repository.h"
#include "domain/repositories/tile_repository.h"
#include "domain/tile_entity.h"
#include "platform/provider_container.h"
#include "presentation/board/board_navigation_stack_notifier.h"
#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/board/reading_line_notifier.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

using BoardTiles = std::vector<TileEntityPtr>;

// How many entries per family stay open while nothing watches them and they are off the stack.
inline constexpr std::size_t kBoardEntriesKeptIdle = 16;

// Over boardRepositoryProvider and tileRepositoryProvider (the user's store).
extern const StreamProviderFamily<BoardEntityPtr, QString> boardProvider;
extern const StreamProviderFamily<BoardTiles, QString> boardTilesProvider;
// Over inspectBoardRepositoryProvider and inspectTileRepositoryProvider (the inspection store).
extern const StreamProviderFamily<BoardEntityPtr, QString> inspectBoardProvider;
extern const StreamProviderFamily<BoardTiles, QString> inspectBoardTilesProvider;

extern const StateNotifierProvider<ReadingLineNotifier> readingLineProvider;
// The index of the reading-line entry the user selected, or none.
extern const StateProvider<std::optional<int>> selectedReadingLineIndexProvider;
// The ids of the boards "back" leads to, oldest first; their entries stay open while there.
extern const StateNotifierProvider<BoardNavigationStackNotifier> boardNavigationStackProvider;
// The board a navigate-and-return link came from, or none.
extern const StateProvider<std::optional<QString>> pendingReturnBoardIdProvider;
extern const StateNotifierProvider<DynamicRowNotifier> dynamicRowProvider;

// Which store a board screen shows: the user's, or (inspect) the inspection store. Every read
// of a board screen goes through the four selectors below, so an inspected board never reads
// the user's store, also not for linked boards, and the reverse.
enum class BoardMode { normal, inspect };

StreamProvider<BoardEntityPtr> boardProviderFor(BoardMode mode, const QString &boardId);
StreamProvider<BoardTiles> boardTilesProviderFor(BoardMode mode, const QString &boardId);
const Provider<std::shared_ptr<BoardRepository>> &boardRepositoryProviderFor(BoardMode mode);
const Provider<std::shared_ptr<TileRepository>> &tileRepositoryProviderFor(BoardMode mode);

} // namespace kivoru
