/*
 * Tests the per-board undo and redo state provider in two ways. With a fake service it checks that
 * closing the last subscription to one board releases that board's provider and stream while
 * another board stays live. With the real service over a temporary database it records a step,
 * undoes it and waits for the watched state to follow.
 */
#include "data/providers/service_providers.h"

#include "data/database/database_test_helpers.h"
#include "data/providers/database_providers.h"
#include "support/bounded_task.h"
#include "support/event_loop.h"
#include "support/idle_undo_redo_service.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace kivoru {
namespace {

// Knows which boards' histories are being listened to; records and steps nothing.
class ListenedUndoRedoService : public test::IdleUndoRedoService {
public:
    // The stream's start function adds the board and the cancel handler removes it, so the set
    // mirrors the live streams. The id is captured by value because the reference parameter ends
    // with this call; this is captured as a raw pointer, so the service has to outlive its
    // streams.
    Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) override
    {
        return Stream<UndoRedoState>([this, boardId](const StreamSink<UndoRedoState> &sink) {
            listened.insert(boardId.toStdString());
            sink.onCancel([this, boardId] { listened.erase(boardId.toStdString()); });
            // The fields are in the order canRedo, canUndo, so this state means undo is possible
            // and redo is not.
            sink.add(UndoRedoState{false, true});
        });
    }
    std::set<std::string> listened;
};

TEST(UndoRedoStateProviderTest, ABoardNobodyWatchesAnyMoreIsReleased)
{
    auto service = std::make_shared<ListenedUndoRedoService>();
    ProviderContainer container{{undoRedoServiceProvider.overrideWithValue(service)}};
    const QString first = QStringLiteral("b-1");
    const QString second = QStringLiteral("b-2");
    ProviderSubscription firstSub = container.listen(undoRedoStateProvider(first), [](const auto &, const auto &) {});
    ProviderSubscription secondSub = container.listen(undoRedoStateProvider(second), [](const auto &, const auto &) {});
    // The stream's first state may arrive through the event loop, so pending events run before the
    // value is read.
    test::processPendingEvents();
    EXPECT_EQ(container.read(undoRedoStateProvider(first)).value(), (UndoRedoState{false, true}));
    EXPECT_EQ(service->listened, (std::set<std::string>{"b-1", "b-2"}));

    firstSub.close();
    test::processPendingEvents();
    // Asks with exists because reading the provider would create it again.
    EXPECT_FALSE(container.exists(undoRedoStateProvider(first)));
    EXPECT_TRUE(container.exists(undoRedoStateProvider(second)));
    EXPECT_EQ(service->listened, std::set<std::string>{"b-2"});
}

TEST(UndoRedoStateProviderTest, FollowsTheHistoryStoredThroughTheService)
{
    const test::ScopedDataDirectory dataDirectory;
    ProviderContainer container;
    const std::shared_ptr<AppDatabase> database = container.read(databaseProvider);
    test::await(database->execute(QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) "
                                                 "VALUES ('b-1', 'B', 1, 1)")));
    const std::shared_ptr<UndoRedoService> service = container.read(undoRedoServiceProvider);
    std::vector<UndoRedoState> seen;
    ProviderSubscription subscription =
        container.listen(undoRedoStateProvider(QStringLiteral("b-1")), [&seen](const auto &, const auto &next) {
            // States without a value, such as loading, are skipped because requireValue needs one.
            if (next.hasValue())
                seen.push_back(next.requireValue());
        });
    const TileEntity tile{
        .id = QStringLiteral("t-1"), .boardId = QStringLiteral("b-1"), .wordHebrew = QStringLiteral("w")};
    test::runWithin(service->recordCreateTile(QStringLiteral("b-1"), tile));
    // The new state arrives asynchronously. The emptiness check protects back() until the first
    // value is in.
    ASSERT_TRUE(test::waitUntil([&seen] { return !seen.empty() && seen.back().canUndo; }));
    EXPECT_TRUE(test::valueWithin(service->undo(QStringLiteral("b-1"))));
    // No emptiness check is needed now: the previous wait proved there is an entry, and the list
    // only grows.
    ASSERT_TRUE(test::waitUntil([&seen] { return seen.back().canRedo; }));
    // One step was recorded and undone, which leaves nothing to undo and one step to redo.
    EXPECT_EQ(container.read(undoRedoStateProvider(QStringLiteral("b-1"))).value(),
              (UndoRedoState{.canRedo = true, .canUndo = false}));
}

} // namespace
} // namespace kivoru
