/*
 * Joins the remote controllers with the boards they sent, for the account of the current session.
 * The providers only gather their inputs by watching other providers, while the grouping and the
 * choice of e-mails are plain functions of their arguments. A change of session or controllers
 * rebuilds the board stream, and the e-mails are then worked out again from the new groups.
 */
#include "data/providers/sync_providers.h"

#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"

#include <optional>

namespace kivoru {

namespace {

std::vector<Controller> currentControllers(Ref &ref)
{
    return ref.watch(controllersProvider).value().value_or(std::vector<Controller>{});
}

} // namespace

const StateProvider<SyncStatus> syncStatusProvider(QStringLiteral("syncStatusProvider"),
                                                   [](Ref &) { return SyncStatus::idle; });

const FutureProvider<std::vector<Controller>> controllersProvider(QStringLiteral("controllersProvider"), [](Ref &ref) {
    // Follows the session, so sign-in and sign-out load the list again.
    ref.watch(authSessionProvider);
    return detail::readyTask(std::vector<Controller>{});
});

const StreamProvider<ReceivedBoardsByController>
    receivedBoardsByControllerProvider(QStringLiteral("receivedBoardsByControllerProvider"), [](Ref &ref) {
        const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
        // The list is fixed for this subscription. Because it is watched, a new list rebuilds the
        // provider with a new stream instead of changing the running one.
        std::vector<Controller> controllers = currentControllers(ref);
        // The outer optional is empty while there is no session value, the inner one when nobody
        // is signed in. Both cases ask the repository for boards without an account id.
        const std::optional<std::optional<AuthSession>> session = ref.watch(authSessionProvider).value();
        const std::optional<QString> accountId = session && *session ? (*session)->userId : std::nullopt;
        return repository->watchReceivedBoards(accountId).map(
            [controllers = std::move(controllers)](const BoardRepository::Boards &boards) {
                return groupReceivedBoards(controllers, boards);
            });
    });

const Provider<std::map<QString, QString>>
    receivedControllerEmailsProvider(QStringLiteral("receivedControllerEmailsProvider"), [](Ref &ref) {
        const ReceivedBoardsByController received =
            ref.watch(receivedBoardsByControllerProvider).value().value_or(ReceivedBoardsByController{});
        return receivedControllerEmails(received, currentControllers(ref));
    });

ReceivedBoardsByController groupReceivedBoards(const std::vector<Controller> &controllers,
                                               const BoardRepository::Boards &boards)
{
    ReceivedBoardsByController grouped;
    // Holds indexes into grouped rather than pointers, since push_back may move the entries.
    std::map<QString, std::size_t> positions;
    // Finds the entry of an id, adding an empty one on first use. The reference is valid only
    // until the next call, so use it at once.
    const auto entryOf = [&](const QString &id) -> ControllerBoards & {
        const auto [at, added] = positions.emplace(id, grouped.size());
        if (added)
            grouped.push_back(ControllerBoards{id, {}});
        return grouped[at->second];
    };
    // Running the controllers first fixes their place at the front. With controllers A and B and
    // boards from B, C and B, the result is A with none, B with two and C with one.
    for (const Controller &controller : controllers)
        entryOf(controller.controllerUserId);
    for (const BoardEntityPtr &board : boards) {
        if (board && board->remoteCounterpartUserId)
            entryOf(*board->remoteCounterpartUserId).boards.push_back(board);
    }
    return grouped;
}

std::map<QString, QString> receivedControllerEmails(const ReceivedBoardsByController &received,
                                                    const std::vector<Controller> &controllers)
{
    std::map<QString, QString> emails;
    for (const ControllerBoards &entry : received) {
        for (const BoardEntityPtr &board : entry.boards) {
            if (board && board->remoteCounterpartEmail && !board->remoteCounterpartEmail->isEmpty()) {
                // The boards keep the repository's order, so stopping at the first e-mail found
                // makes the choice depend on that order.
                emails[entry.controllerUserId] = *board->remoteCounterpartEmail;
                break;
            }
        }
    }
    // Runs second so that its e-mails win, and it also adds controllers that sent no board. An
    // empty e-mail here leaves the one found on a board in place.
    for (const Controller &controller : controllers) {
        if (!controller.controllerEmail.isEmpty())
            emails[controller.controllerUserId] = controller.controllerEmail;
    }
    return emails;
}

} // namespace kivoru
