/*
 * Supplies the home screen with its board lists, its search results and the small values it keeps
 * between visits. A list provider watches the repository, and mostly the account too, so a change
 * of either builds a new stream; its lists are filtered, sorted and, outside allBoardsProvider,
 * compared with the previous list before a listener sees them. Search builds on allBoardsProvider:
 * the query text picks an entry of a per-text family, whose coroutine matches names first and then
 * tile words. Null entries are dropped before each sort, because the comparators dereference both
 * sides unchecked.
 */
#include "presentation/home/home_providers.h"

#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/session_providers.h"

#include <QCoroFuture>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kivoru {

namespace {

const QString kPackDescription = QStringLiteral("kivoru_pack");

bool sameEntities(const BoardList &a, const BoardList &b)
{
    return a == b; // shared pointers: the same entity objects in the same order
}

BoardList keptBoards(const BoardList &boards, const std::function<bool(const BoardEntity &)> &keep)
{
    BoardList kept;
    kept.reserve(boards.size());
    for (const BoardEntityPtr &board : boards) {
        if (board && keep(*board))
            kept.push_back(board);
    }
    return kept;
}

// The repository's list, filtered and ordered, passed on only when it changed.
Stream<BoardList> orderedBoards(Stream<BoardList> source, std::function<bool(const BoardEntity &)> keep)
{
    // `distinct` comes last so that it compares what listeners would see: a change that touches
    // only boards `keep` rejects ends here. It must follow the sort, since sameEntities is
    // sensitive to order.
    return source
        .map([keep = std::move(keep)](const BoardList &boards) {
            BoardList kept = keptBoards(boards, keep);
            // The lambda's deduced return type drops the reference that sortByOrder hands back, so
            // the list leaves as a value and not as a reference to this local.
            return sortByOrder(kept);
        })
        .distinct(sameEntities);
}

// The pack's boards with the managed ones, a managed board replacing a pack board of its id.
BoardList mergedPackBoards(const BoardList &pack, const BoardList &managed)
{
    std::map<QString, std::size_t> positions;
    BoardList merged;
    merged.reserve(pack.size() + managed.size());
    for (const BoardList *list : {&pack, &managed}) {
        for (const BoardEntityPtr &board : *list) {
            if (!board)
                continue;
            // The index is read before the push, so it equals the slot the board will get. Pack
            // [a, b] and managed [b2 with b's id, c] give a slot 0 and b slot 1; b2 is not added
            // but replaces slot 1, and c follows: [a, b2, c]. The pack must therefore be walked
            // first.
            const auto [at, added] = positions.emplace(board->id, merged.size());
            if (added)
                merged.push_back(board);
            else
                merged[at->second] = board;
        }
    }
    return sortByOrder(merged);
}

// The latest lists of both streams merged, from the moment both have delivered one.
Stream<BoardList> packWithManaged(Stream<BoardList> pack, Stream<BoardList> managed)
{
    return Stream<BoardList>([pack, managed](const StreamSink<BoardList> &sink) {
        struct Latest {
            // Optionals tell "no list yet" from an empty list: an empty managed list must still
            // let the pack through.
            std::optional<BoardList> pack;
            std::optional<BoardList> managed;
            Subscription packSubscription;
            Subscription managedSubscription;
        };
        auto latest = std::make_shared<Latest>();
        // The callbacks hold `latest` weakly because it owns the subscriptions they belong to; a
        // strong pointer could close a ring that keeps itself alive. The owning references sit in
        // the pause, resume and cancel handlers below.
        const auto send = [sink, weak = std::weak_ptr<Latest>(latest)] {
            const std::shared_ptr<Latest> held = weak.lock();
            if (!held || !held->pack || !held->managed)
                return;
            try {
                sink.add(mergedPackBoards(*held->pack, *held->managed));
            } catch (...) {
                sink.addError(std::current_exception());
            }
        };
        // An error leaves both held lists in place, so the next list from either side is merged
        // with them again.
        const auto fail = [sink](std::exception_ptr error) { sink.addError(std::move(error)); };
        latest->packSubscription = pack.listen(
            [weak = std::weak_ptr<Latest>(latest), send](const BoardList &boards) {
                if (const std::shared_ptr<Latest> held = weak.lock()) {
                    held->pack = boards;
                    send();
                }
            },
            fail);
        latest->managedSubscription = managed.listen(
            [weak = std::weak_ptr<Latest>(latest), send](const BoardList &boards) {
                if (const std::shared_ptr<Latest> held = weak.lock()) {
                    held->managed = boards;
                    send();
                }
            },
            fail);
        sink.onPause([latest] {
            latest->packSubscription.pause();
            latest->managedSubscription.pause();
        });
        sink.onResume([latest] {
            latest->packSubscription.resume();
            latest->managedSubscription.resume();
        });
        sink.onCancel([latest] {
            latest->packSubscription.cancel();
            latest->managedSubscription.cancel();
        });
    });
}

// Takes its parameters by value, since the coroutine frame must own them beyond the first
// suspension. `pending` is set only while the board list was still loading; otherwise the list
// comes from `current`.
QCoro::Task<BoardList> searchBoardsByText(AsyncValue<BoardList> current, std::optional<QCoro::Task<BoardList>> pending,
                                          std::shared_ptr<TileDao> tiles, QString text)
{
    BoardList boards;
    if (pending)
        boards = co_await std::move(*pending);
    else
        boards = current.requireValue();
    const QString folded = text.toLower();
    BoardList byName;
    BoardList rest;
    // The two groups are disjoint, which is what keeps a board from being found twice: only boards
    // whose name did not match are checked against the tile hits.
    for (const BoardEntityPtr &board : boards) {
        if (!board || board->isFolder)
            continue;
        (board->name.toLower().contains(folded) ? byName : rest).push_back(board);
    }
    const QSet<QString> ids = co_await tiles->searchBoardIdsByTileWord(text);
    BoardList byTile;
    for (const BoardEntityPtr &board : rest)
        if (ids.contains(board->id))
            byTile.push_back(board);
    // The returned reference is `byName` itself, so the move takes over its storage. Each group is
    // sorted on its own before joining: name matches created at 1 and 3 and a tile match created
    // at 5 give 3, 1, 5.
    BoardList found = std::move(sortNewestFirst(byName));
    sortNewestFirst(byTile);
    found.insert(found.end(), byTile.begin(), byTile.end());
    co_return found;
}

} // namespace

BoardList &sortNewestFirst(BoardList &boards)
{
    // Stable, so boards with the same creation time keep their incoming order and an unchanged
    // input gives an unchanged list, which the `distinct` comparisons build on.
    std::stable_sort(boards.begin(), boards.end(), [](const BoardEntityPtr &a, const BoardEntityPtr &b) {
        return b->createdAt.microsecondsSinceEpoch() < a->createdAt.microsecondsSinceEpoch();
    });
    return boards;
}

BoardList &sortByOrder(BoardList &boards)
{
    // Boards as (sort order, creation time): (1, 9), (2, 3), (2, 7) become (2, 7), (2, 3), (1, 9).
    // Time decides only between equal sort orders.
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
    // The outer optional is the loaded value; the inner one is empty when nobody is signed in.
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

const StreamProvider<BoardList> specialBoardsProvider(QStringLiteral("specialBoardsProvider"), [](Ref &ref) {
    // The account is neither watched nor passed on, so signing in or out does not rebuild this
    // stream.
    const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
    return repository->watchTemplateBoards(std::nullopt)
        .map([](const BoardList &boards) {
            BoardList locked = keptBoards(boards, [](const BoardEntity &board) { return board.isLocked; });
            return sortNewestFirst(locked);
        })
        .distinct(sameEntities);
});

const StreamProvider<BoardList> kivoruPackBoardsProvider(QStringLiteral("kivoruPackBoardsProvider"), [](Ref &ref) {
    const std::shared_ptr<BoardRepository> repository = ref.watch(boardRepositoryProvider);
    const std::vector<Patient> patients = ref.watch(patientsProvider).valueOr({});
    const auto builtin =
        std::find_if(patients.begin(), patients.end(), [](const Patient &patient) { return patient.isBuiltin; });
    const auto unlocked = [](const BoardEntity &board) { return !board.isLocked; };
    // The account is watched only below this return, so without a built-in patient an account
    // change does not rebuild the pack. The patient list is watched above, so the arrival of such
    // a patient runs this choice again.
    if (builtin == patients.end())
        return orderedBoards(repository->watchBuiltinPackBoards(), unlocked);
    const std::optional<QString> accountId = ref.watch(activeAccountIdProvider);
    // Left unsorted, as mergedPackBoards sorts the joined list. The lock filter applies to the
    // pack alone; managed boards enter as the repository delivers them.
    Stream<BoardList> pack = repository->watchBuiltinPackBoards().map(
        [unlocked](const BoardList &boards) { return keptBoards(boards, unlocked); });
    return packWithManaged(std::move(pack), repository->watchManagedBoardsForRecipient(builtin->recipientId, accountId))
        .distinct(sameEntities);
});

const FutureProviderFamily<BoardList, QString> boardSearchResultsByQueryProvider(
    QStringLiteral("boardSearchResultsByQueryProvider"), [](Ref &ref, const QString &text) -> QCoro::Task<BoardList> {
        if (text.size() < 2)
            return detail::readyTask(BoardList{});
        // Watched, so that a change of any board drops this text's result; a committed write to
        // the tiles (a word may have changed) drops it as well.
        const AsyncValue<BoardList> current = ref.watch(allBoardsProvider);
        const std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
        // Captures the container and the text, not `ref`, because it runs long after this build
        // has returned. invalidate() drops just this text's entry.
        const QMetaObject::Connection tileWrites =
            QObject::connect(database.get(), &AppDatabase::tablesUpdated, database.get(),
                             [container = &ref.container(), text](const QSet<QString> &tables) {
                                 if (tables.contains(QStringLiteral("tiles")))
                                     container->invalidate(boardSearchResultsByQueryProvider(text));
                             });
        // Without this the connection would outlive the entry and go on invalidating its text for
        // as long as the database lives.
        ref.onDispose([tileWrites] { QObject::disconnect(tileWrites); });
        std::optional<QCoro::Task<BoardList>> pending;
        if (current.isLoading())
            pending.emplace(ref.watch(allBoardsProvider.future()));
        // Every use of `ref` happens here, before the coroutine's first suspension; the coroutine
        // receives only values it can own.
        return searchBoardsByText(current, std::move(pending), ref.watch(tileDaoProvider), text);
    });

const FutureProvider<BoardList> boardSearchResultsProvider(QStringLiteral("boardSearchResultsProvider"), [](Ref &ref) {
    const QString text = ref.watch(boardSearchQueryProvider);
    // Hands on the entry's future rather than its value, so waiting and failure carry over
    // unchanged. A new query text switches to another entry.
    return ref.watch(boardSearchResultsByQueryProvider(text).future());
});

} // namespace kivoru
