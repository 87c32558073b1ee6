#include "presentation/home/home_providers.h"

#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"

#include <algorithm>
#include <functional>

namespace kivoru {

namespace {

const QString kPackDescription = QStringLiteral("kivoru_pack");

bool sameEntities(const BoardList &a, const BoardList &b)
{
    return a == b; // shared pointers: the same entity objects in the same order
}

// The repository's list, filtered and ordered, passed on only when it changed.
Stream<BoardList> orderedBoards(Stream<BoardList> source, std::function<bool(const BoardEntity &)> keep)
{
    return source
        .map([keep = std::move(keep)](const BoardList &boards) {
            BoardList kept;
            kept.reserve(boards.size());
            for (const BoardEntityPtr &board : boards) {
                if (board && keep(*board))
                    kept.push_back(board);
            }
            return sortByOrder(kept);
        })
        .distinct(sameEntities);
}

} // namespace

BoardList &sortByOrder(BoardList &boards)
{
    std::stable_sort(boards.begin(), boards.end(), [](const BoardEntityPtr &a, const BoardEntityPtr &b) {
        if (a->sortOrder != b->sortOrder)
            return a->sortOrder > b->sortOrder;
        return b->createdAt.microsecondsSinceEpoch() < a->createdAt.microsecondsSinceEpoch();
    });
    return boards;
}

const StateProvider<QString> boardSearchQueryProvider(QStringLiteral("boardSearchQueryProvider"),
                                                      [](Ref &) { return QString(); });

const StateProvider<double> homeScrollOffsetProvider(QStringLiteral("homeScrollOffsetProvider"),
                                                     [](Ref &) { return 0.0; });

const StateProvider<bool> homeLockProvider(QStringLiteral("homeLockProvider"), [](Ref &) { return true; });

const StateProvider<std::vector<QString>> homeSelectedBoardIdsProvider(QStringLiteral("homeSelectedBoardIdsProvider"),
                                                                       [](Ref &) { return std::vector<QString>(); });

const StateProvider<bool> homeSelectionModeProvider(QStringLiteral("homeSelectionModeProvider"),
                                                    [](Ref &) { return false; });

const StateProvider<std::optional<QString>> homeBoardSettingsProvider(QStringLiteral("homeBoardSettingsProvider"),
                                                                      [](Ref &) { return std::optional<QString>(); });

const StateProvider<bool> devModeProvider(QStringLiteral("devModeProvider"), [](Ref &) { return false; });

const Provider<std::optional<QString>> activeAccountIdProvider(QStringLiteral("activeAccountIdProvider"), [](Ref &ref) {
    const AsyncValue<std::optional<AuthSession>> session = ref.watch(authSessionProvider);
    if (!session.hasValue())
        return std::optional<QString>();
    const std::optional<AuthSession> current = *session.value();
    return current ? current->userId : std::optional<QString>();
});

const StreamProvider<BoardList> userBoardsProvider(QStringLiteral("userBoardsProvider"), [](Ref &ref) {
    const std::optional<QString> accountId = ref.watch(activeAccountIdProvider);
    const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
    return orderedBoards(repository->watchUserBoards(accountId),
                         [](const BoardEntity &board) { return board.description != kPackDescription; });
});

const StreamProvider<BoardList> templateBoardsProvider(QStringLiteral("templateBoardsProvider"), [](Ref &ref) {
    const std::optional<QString> accountId = ref.watch(activeAccountIdProvider);
    const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
    return orderedBoards(repository->watchTemplateBoards(accountId),
                         [](const BoardEntity &board) { return !board.isLocked; });
});

const StreamProvider<BoardList> allBoardsProvider(QStringLiteral("allBoardsProvider"), [](Ref &ref) {
    const std::optional<QString> accountId = ref.watch(activeAccountIdProvider);
    const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
    return repository->watchAllBoards(accountId);
});

} // namespace kivoru
