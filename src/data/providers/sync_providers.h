#pragma once

// What the screens read of the sync: its status, the account's remote controllers and the
// boards they sent, grouped by the controller.

#include "domain/repositories/board_repository.h"
#include "domain/services/controller.h"
#include "domain/services/sync_status.h"
#include "platform/provider_container.h"

#include <QString>

#include <map>
#include <vector>

namespace kivoru {

// The boards one controller sent, in the repository's order.
struct ControllerBoards {
    QString controllerUserId;
    BoardRepository::Boards boards;

    friend bool operator==(const ControllerBoards &, const ControllerBoards &) = default;
};
// Controller user id -> boards, in the order the ids were added; each id once.
using ReceivedBoardsByController = std::vector<ControllerBoards>;

// The sync's state for the interface; idle until the sync service writes it.
extern const StateProvider<SyncStatus> syncStatusProvider;
// The signed-in account's remote controllers; an empty list when signed out, offline or failing.
extern const FutureProvider<std::vector<Controller>> controllersProvider;
// The live received boards of the session's account scope, grouped by their counterpart user
// id: first an entry (possibly empty) for every controller in controller order, then one for
// every other counterpart in order of appearance. Boards without a counterpart are left out.
// Follows the repository, the controller list (empty while it loads or failed) and the session.
extern const StreamProvider<ReceivedBoardsByController> receivedBoardsByControllerProvider;
// Controller user id -> e-mail: the first non-empty counterpart e-mail among its boards,
// replaced by the controller list's e-mail where that is not empty. Empty while the boards load.
extern const Provider<std::map<QString, QString>> receivedControllerEmailsProvider;

// The grouping of receivedBoardsByControllerProvider, for one list of boards.
ReceivedBoardsByController groupReceivedBoards(const std::vector<Controller> &controllers,
                                               const BoardRepository::Boards &boards);
// The e-mails of receivedControllerEmailsProvider.
std::map<QString, QString> receivedControllerEmails(const ReceivedBoardsByController &received,
                                                    const std::vector<Controller> &controllers);

} // namespace kivoru
