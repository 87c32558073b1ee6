/*
 * Defines the providers that board screens share and keeps the streams of stacked boards open. An
 * entry of the four families reports itself to StackedBoardEntries when its stream is created and
 * again when its value is disposed. The navigation stack's change hook passes the new ids to
 * keep(), which listens to entries that are both open and stacked, so they outlast the idle time
 * after which they would be disposed. The functions at the end choose between the user's own store
 * and the inspected one by mode.
 */
#include "presentation/board/board_providers.h"

#include "data/providers/inspect_providers.h"
#include "data/providers/repository_providers.h"

#include <array>
#include <map>
#include <set>
#include <utility>

namespace kivoru {

namespace {

// The four per-board families.
enum class EntryKind { board, tiles, inspectBoard, inspectTiles };
// The loop in keep() walks this list, so a new kind has to be added here and in listen(), or its
// entries are not kept.
constexpr std::array<EntryKind, 4> allEntryKinds{EntryKind::board, EntryKind::tiles, EntryKind::inspectBoard,
                                                 EntryKind::inspectTiles};

// Keeps the open entries of the boards on the navigation stack open: it listens to them while
// their id is on the stack. It knows which entries hold an open stream (their create functions
// tell it), and keeps only those: it never opens one, so the stack of an inspected board never
// reaches the user's store.
class StackedBoardEntries {
public:
    explicit StackedBoardEntries(ProviderContainer &container) : m_container(container) {}

    // Only records that the stream is open. Listening is decided in keep(), which runs when the
    // stack changes.
    void opened(EntryKind kind, const QString &boardId) { m_open.insert({kind, boardId}); }
    void closed(EntryKind kind, const QString &boardId) { m_open.erase({kind, boardId}); }

    void keep(const std::vector<QString> &stack)
    {
        // A board can be on the stack twice, and one subscription per entry is enough: [A, B, A]
        // gives the ids A and B.
        const std::set<QString> ids(stack.begin(), stack.end());
        // Erasing an entry destroys its subscription, which lets go of boards that have left the
        // stack.
        std::erase_if(m_kept, [&ids](const auto &entry) { return !ids.contains(entry.first.second); });
        for (const QString &id : ids) {
            for (const EntryKind kind : allEntryKinds) {
                const Key key{kind, id};
                // Listening to an entry that is not open would create it and start its stream.
                // With A stacked and only its two inspect entries open, exactly those two are
                // kept; entries kept earlier are not subscribed to again.
                if (m_open.contains(key) && !m_kept.contains(key))
                    m_kept.emplace(key, listen(kind, id));
            }
        }
    }

    void release() { m_kept.clear(); }

private:
    using Key = std::pair<EntryKind, QString>;

    ProviderSubscription listen(EntryKind kind, const QString &boardId)
    {
        // The values are of no interest here; holding the subscription is what keeps the entry.
        const auto ignore = [](const auto &, const auto &) {};
        switch (kind) {
        case EntryKind::board:
            return m_container.listen(boardProvider(boardId), ignore);
        case EntryKind::tiles:
            return m_container.listen(boardTilesProvider(boardId), ignore);
        case EntryKind::inspectBoard:
            return m_container.listen(inspectBoardProvider(boardId), ignore);
        case EntryKind::inspectTiles:
            return m_container.listen(inspectBoardTilesProvider(boardId), ignore);
        }
        // Each kind returns above, so this only gives the function a result for a value outside
        // the enum.
        return {};
    }

    ProviderContainer &m_container;
    std::set<Key> m_open;
    std::map<Key, ProviderSubscription> m_kept;
};

// One keeper per container, shared by the families and the navigation stack. Its disposal gives up
// the subscriptions it still holds.
const Provider<std::shared_ptr<StackedBoardEntries>>
    stackedBoardEntriesProvider(QStringLiteral("stackedBoardEntriesProvider"), [](Ref &ref) {
        auto entries = std::make_shared<StackedBoardEntries>(ref.container());
        ref.onDispose([entries] { entries->release(); });
        return entries;
    });

// Tells the stack keeper that this entry's stream is open until its value is disposed.
void noteOpen(Ref &ref, EntryKind kind, const QString &boardId)
{
    const std::shared_ptr<StackedBoardEntries> entries = ref.read(stackedBoardEntriesProvider);
    entries->opened(kind, boardId);
    // The hook owns a share of the keeper, so the keeper still exists when an entry closes late.
    ref.onDispose([entries, kind, boardId] { entries->closed(kind, boardId); });
}

} // namespace

const StreamProviderFamily<BoardEntityPtr, QString> boardProvider =
    StreamProviderFamily<BoardEntityPtr, QString>(QStringLiteral("boardProvider"), [](Ref &ref,
                                                                                      const QString &boardId) {
        // Watched and not just read, so that a replaced repository gives the entry a new stream.
        auto repository = ref.watch(boardRepositoryProvider);
        noteOpen(ref, EntryKind::board, boardId);
        return repository->watchBoardById(boardId);
    }).autoDispose(kBoardEntriesKeptIdle);

const StreamProviderFamily<BoardTiles, QString> boardTilesProvider =
    StreamProviderFamily<BoardTiles, QString>(QStringLiteral("boardTilesProvider"), [](Ref &ref,
                                                                                       const QString &boardId) {
        auto repository = ref.watch(tileRepositoryProvider);
        noteOpen(ref, EntryKind::tiles, boardId);
        return repository->watchTilesForBoard(boardId);
    }).autoDispose(kBoardEntriesKeptIdle);

// The same board id can be open here and in boardProvider at once. The separate kind keeps the two
// records apart, so closing one does not mark the other as closed.
const StreamProviderFamily<BoardEntityPtr, QString> inspectBoardProvider =
    StreamProviderFamily<BoardEntityPtr, QString>(QStringLiteral("inspectBoardProvider"), [](Ref &ref,
                                                                                             const QString &boardId) {
        auto repository = ref.watch(inspectBoardRepositoryProvider);
        noteOpen(ref, EntryKind::inspectBoard, boardId);
        return repository->watchBoardById(boardId);
    }).autoDispose(kBoardEntriesKeptIdle);

const StreamProviderFamily<BoardTiles, QString> inspectBoardTilesProvider =
    StreamProviderFamily<BoardTiles, QString>(QStringLiteral("inspectBoardTilesProvider"), [](Ref &ref,
                                                                                              const QString &boardId) {
        auto repository = ref.watch(inspectTileRepositoryProvider);
        noteOpen(ref, EntryKind::inspectTiles, boardId);
        return repository->watchTilesForBoard(boardId);
    }).autoDispose(kBoardEntriesKeptIdle);

const StateNotifierProvider<ReadingLineNotifier> readingLineProvider(QStringLiteral("readingLineProvider"));

const StateProvider<std::optional<int>>
    selectedReadingLineIndexProvider(QStringLiteral("selectedReadingLineIndexProvider"),
                                     [](Ref &) { return std::optional<int>(); });

const StateNotifierProvider<BoardNavigationStackNotifier>
    boardNavigationStackProvider(QStringLiteral("boardNavigationStackProvider"), [](Ref &ref) {
        const std::shared_ptr<StackedBoardEntries> entries = ref.read(stackedBoardEntriesProvider);
        // A new notifier begins with an empty stack and its constructor does not call the hook, so
        // subscriptions left from an earlier notifier are dropped here.
        entries->keep({});
        // The hook receives the whole stack after each change. Opening B from A pushes A, so A's
        // open entries are kept while B shows; going back pops A and drops those subscriptions,
        // leaving the entries to A's own screen.
        return std::make_shared<BoardNavigationStackNotifier>(
            [entries](const std::vector<QString> &stack) { entries->keep(stack); });
    });

// Empty means that no return is due. A link with return sets it, and a returning tap, a plain
// link, the keyboard, back and home clear it.
const StateProvider<std::optional<QString>> pendingReturnBoardIdProvider(QStringLiteral("pendingReturnBoardIdProvider"),
                                                                         [](Ref &) {
                                                                             return std::optional<QString>();
                                                                         });

const StateNotifierProvider<DynamicRowNotifier> dynamicRowProvider(QStringLiteral("dynamicRowProvider"));

// Both stores are addressed by plain board ids, so the mode has to be the screen's own: with the
// wrong one the id would be looked up in the other store.
StreamProvider<BoardEntityPtr> boardProviderFor(BoardMode mode, const QString &boardId)
{
    return mode == BoardMode::inspect ? inspectBoardProvider(boardId) : boardProvider(boardId);
}

StreamProvider<BoardTiles> boardTilesProviderFor(BoardMode mode, const QString &boardId)
{
    return mode == BoardMode::inspect ? inspectBoardTilesProvider(boardId) : boardTilesProvider(boardId);
}

const Provider<std::shared_ptr<BoardRepository>> &boardRepositoryProviderFor(BoardMode mode)
{
    return mode == BoardMode::inspect ? inspectBoardRepositoryProvider : boardRepositoryProvider;
}

const Provider<std::shared_ptr<TileRepository>> &tileRepositoryProviderFor(BoardMode mode)
{
    return mode == BoardMode::inspect ? inspectTileRepositoryProvider : tileRepositoryProvider;
}

} // namespace kivoru
