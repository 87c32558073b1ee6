#pragma once

// The home's state that outlives one visit of the home screen, and the board lists of the
// user's own sections. Every holder is made on first use and lives as long as the provider
// container; none is stored, except the sections' open state (section_expand_notifier.h).
// Every write replaces the held value by a new one.

#include "domain/board_entity.h"
#include "domain/repositories/board_repository.h"
#include "platform/provider_container.h"
#include "presentation/home/section_expand_notifier.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

using BoardList = std::vector<BoardEntityPtr>;

// The order of every board list shown to the user: sort order descending, on equal sort
// orders the newer first. Sorts `boards` in place and returns it.
BoardList &sortByOrder(BoardList &boards);
// Creation time, newest first. Sorts `boards` in place and returns it.
BoardList &sortNewestFirst(BoardList &boards);

// The home search text; "" at start.
extern const StateProvider<QString> boardSearchQueryProvider;
// The home body's scroll offset in points; 0 at start.
extern const StateProvider<double> homeScrollOffsetProvider;
// Home and boards locked against editing; true at every launch.
extern const StateProvider<bool> homeLockProvider;
// The selected board ids, in the order they were selected, without repeats.
extern const StateProvider<std::vector<QString>> homeSelectedBoardIdsProvider;
// Multi-select on; false at start.
extern const StateProvider<bool> homeSelectionModeProvider;
// The id of the board whose settings panel is open beside the home, or none.
extern const StateProvider<std::optional<QString>> homeBoardSettingsProvider;
// Developer mode; false at start.
extern const StateProvider<bool> devModeProvider;

// The signed-in user's id; none while the session loads, fails or is absent.
extern const Provider<std::optional<QString>> activeAccountIdProvider;

// The user's own ordinary boards in the active account's scope (signed out: every account
// stamp), without the built-in pack's boards (description "kivoru_pack"), in sortByOrder
// order. A list equal element by element (same entity objects) to the one before is not
// passed on. Follows the account and the repository.
extern const StreamProvider<BoardList> userBoardsProvider;
// The user's own template boards in the account's scope that are not locked, same order.
extern const StreamProvider<BoardList> templateBoardsProvider;
// Every live own board in the account's scope, in the repository's order; the board screen
// takes the first locked one as the keyboard.
extern const StreamProvider<BoardList> allBoardsProvider;
// The locked template boards (the keyboards) of every account, newest first; passed on only
// when the list changed (same entity objects).
extern const StreamProvider<BoardList> specialBoardsProvider;
// The unlocked built-in pack boards of every account ("builtin" mirrors and the older own
// boards described "kivoru_pack"), in sortByOrder order. While the patient list holds a
// built-in patient, its managed boards join them, a managed board taking the place of a pack
// board of the same id; nothing is passed on before both lists came. A patient list that
// loads or fails counts as empty. Passed on only when the list changed.
extern const StreamProvider<BoardList> kivoruPackBoardsProvider;

// The boards found for a search text, kept per text until a board or a tile word changes:
// nothing under two characters (the text is taken as typed, blanks count); otherwise the
// boards of allBoardsProvider that are not folders, those whose name holds the text first,
// then those with a live tile whose word holds it, each group newest first, each board once.
// Letter case is ignored in every script. A failed board list or tile look-up fails it.
extern const FutureProviderFamily<BoardList, QString> boardSearchResultsByQueryProvider;
// The boards found for the current boardSearchQueryProvider text.
extern const FutureProvider<BoardList> boardSearchResultsProvider;

} // namespace kivoru
