#include "data/providers/service_providers.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace kivoru {
namespace {

// Knows which boards' histories are being listened to.
class ListenedUndoRedoService : public UndoRedoService {
public:
    Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) override
    {
        return Stream<UndoRedoState>([this, boardId](const StreamSink<UndoRedoState> &sink) {
            listened.insert(boardId.toStdString());
            sink.onCancel([this, boardId] { listened.erase(boardId.toStdString()); });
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
    test::processPendingEvents();
    EXPECT_EQ(container.read(undoRedoStateProvider(first)).value(), (UndoRedoState{false, true}));
    EXPECT_EQ(service->listened, (std::set<std::string>{"b-1", "b-2"}));

    firstSub.close();
    test::processPendingEvents();
    EXPECT_FALSE(container.exists(undoRedoStateProvider(first)));
    EXPECT_TRUE(container.exists(undoRedoStateProvider(second)));
    EXPECT_EQ(service->listened, std::set<std::string>{"b-2"});
}

} // namespace
} // namespace kivoru
